#pragma once
// Ready-made, switched-off copies of particle effects in named pools: showing an effect switches a
// copy on instead of creating one. A spawned copy goes back to its pool by itself once its longest
// particle system is over; a pool that runs dry grows by one copy per request, so each pool ends up
// as large as the most copies ever shown at once.

#include "game/effects/ParticlePool.hpp"

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <deque>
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

    // How long a copy stays out: its longest system (duration plus the longest start lifetime),
    // switched-off ones included, and never less than kMinReturnSeconds.
    static float ReturnDelay(engine::GameObject& copy);

    // Copies waiting in the pool `tag` (0 for an unknown tag).
    size_t AvailableCount(const std::string& tag) const;

    void Awake() override;
    void Start() override;

private:
    engine::Routine ReturnToPoolAfterNestedDuration(std::string tag, engine::Ref<engine::GameObject> copy);

    // Oldest first; only switched-off copies wait here.
    std::unordered_map<std::string, std::deque<engine::Ref<engine::GameObject>>> poolDictionary;
};

} // namespace game
