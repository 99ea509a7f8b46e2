#pragma once
// Ready-made, switched-off copies of particle effects in pools: showing an effect switches a
// copy on instead of creating one. A spawned copy goes back to its pool by itself once its longest
// particle system is over; a pool that runs dry grows by one copy per request, so each pool ends up
// as large as the most copies ever shown at once.
//
// Named pools come from content (particlePools) and log each spawn. Effects named by their
// template (a controller's hit effects) get a pool of their own for each template, made when the
// first copy is asked for or warmed ahead with WarmEffect; their copies keep no self-destruct
// timer (DestroyAfterTime), since the pool takes them back.
//
//   pools.SpawnParticle("Explosion", at, Quat::Identity());
//   pools.WarmEffect(*hitImpact, 4);                        // when the level is built
//   pools.ShowEffect(*hitImpact, at, hitImpact->transform().rotation());

#include "game/effects/ParticlePool.hpp"

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace game {

class ParticleEffectManager final : public engine::Component {
public:
    // The scene's manager; a second one destroys its own object.
    static inline engine::Ref<ParticleEffectManager> Instance;

    // A copy stays out at least this long, however short its systems are.
    static constexpr float kMinReturnSeconds = 2.0f;

    std::vector<ParticlePool> particlePools;

    static void Reflect(engine::TypeBuilder<ParticleEffectManager>& t);

    // Switches on a copy from the pool `tag` at the given pose; nullptr (and an error line) when
    // there is no such pool.
    engine::GameObject* SpawnParticle(const std::string& tag, engine::Vec3 position, engine::Quat rotation);

    // Switches on a copy of `effect` from its pool at the given pose (the pool made now if this
    // is its first use).
    engine::GameObject* ShowEffect(const engine::GameObject& effect, engine::Vec3 position, engine::Quat rotation);
    // Fills the pool of `effect` up to `copies` waiting copies.
    void WarmEffect(const engine::GameObject& effect, int copies);

    // How long a copy stays out: its longest system (duration plus the longest start lifetime),
    // switched-off ones included, and never less than kMinReturnSeconds.
    static float ReturnDelay(engine::GameObject& copy);

    // Copies waiting in the pool `tag` (0 for an unknown tag), or in the pool of `effect`.
    size_t AvailableCount(const std::string& tag) const;
    size_t AvailableCount(const engine::GameObject& effect) const;

    void Awake() override;
    void Start() override;

private:
    // A pool's switched-off copies, oldest first, in storage that is kept as copies come and go.
    class Waiting {
    public:
        // The oldest copy still alive, taken out; nullptr when none is left.
        engine::GameObject* Take();
        void Put(engine::GameObject& copy);
        size_t Count() const;

    private:
        std::vector<engine::Ref<engine::GameObject>> copies_;
        size_t head_ = 0; // copies_ before it are taken
    };
    struct EffectPool {
        engine::Ref<engine::GameObject> effect;
        Waiting waiting;
    };

    engine::GameObject& Show(engine::GameObject& copy, Waiting& pool, engine::Vec3 position, engine::Quat rotation);
    EffectPool& PoolOf(const engine::GameObject& effect);
    engine::GameObject* MakeEffectCopy(const engine::GameObject& effect, engine::Vec3 position, engine::Quat rotation);
    // `pool` lives as long as the manager (map nodes never move), and so does the routine.
    engine::Routine ReturnToPoolAfterNestedDuration(Waiting* pool, engine::Ref<engine::GameObject> copy);

    std::unordered_map<std::string, Waiting> poolDictionary;
    std::unordered_map<const engine::GameObject*, EffectPool> effectPools_;
};

} // namespace game
