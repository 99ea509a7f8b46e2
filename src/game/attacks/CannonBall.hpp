#pragma once
// The cannon's ball: it acts on props as a bullet does, and if nothing removes it first it goes
// off after a minute of real time, in the pooled "Explosion" effect when it has one.

#include "game/attacks/ProjectileImpact.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class GameObject;
}

namespace game {

class CannonBall final : public engine::Component {
public:
    static constexpr float kLifetimeSeconds = 60; // real time

    engine::Ref<engine::GameObject> explosionEffect; // only its presence counts: show the pooled explosion
    engine::Ref<engine::GameObject> explosion;       // the effect shown on expiry, so at most once
    engine::Ref<engine::GameObject> _hitImpactPrefab;
    bool isRocket = false;
    float minScale = 0.1f;
    float maxScale = 0.3f;
    float minDistance = 10;
    float maxDistance = 1;

    static void Reflect(engine::TypeBuilder<CannonBall>& t);

    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    ImpactMarkScale markScale() const { return {minScale, maxScale, minDistance, maxDistance}; }

private:
    engine::Routine Expire();
};

} // namespace game
