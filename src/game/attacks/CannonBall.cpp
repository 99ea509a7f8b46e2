/*
 * Removes a cannon ball 60 real seconds after Start, and passes each collision to ReactToProp
 * together with the rocket flag, the impact prefab and the mark scale.
 */
#include "game/attacks/CannonBall.hpp"

#include "game/effects/ParticleEffectManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Quat.hpp"

namespace game {

void CannonBall::Reflect(engine::TypeBuilder<CannonBall>& t) {
    t.Field("explosionEffect", &CannonBall::explosionEffect)
        .Field("_hitImpactPrefab", &CannonBall::_hitImpactPrefab)
        .Field("isRocket", &CannonBall::isRocket);
}

void CannonBall::Start() { StartRoutine(Expire()); }

engine::Routine CannonBall::Expire() {
    co_await engine::Wait::RealSeconds(kLifetimeSeconds);
    if (!explosion && explosionEffect)
        if (ParticleEffectManager* pools = ParticleEffectManager::Instance.get())
            explosion = pools->SpawnParticle("Explosion", transform().position(), engine::Quat::Identity());
    // The destroy stands outside both checks, so a ball with no explosionEffect, or with no
    // ParticleEffectManager instance, still goes away, just without the effect.
    world().Destroy(&gameObject());
}

void CannonBall::OnCollisionEnter(const engine::Collision& collision) {
    ReactToProp(gameObject(), collision, isRocket, _hitImpactPrefab.get(), markScale());
}

} // namespace game
