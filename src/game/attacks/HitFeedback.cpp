/*
 * Turns one hit into a limb flash, pooled particles and a camera shake, leaving out the particles
 * or the shake when no pool manager or session exists, and readies the flashes of a whole ragdoll
 * ahead of time.
 */
#include "game/attacks/HitFeedback.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/effects/LimbFlash.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

void ShowHit(engine::World& world, engine::Transform& part, engine::Vec3 point, HitLook look) {
    LimbFlash::On(part.gameObject()).Flash(look.strength);
    if (ParticleEffectManager* pools = ParticleEffectManager::Instance.get()) {
        pools->SpawnParticle(kHitMarkPool, point, engine::Quat::Identity());
        if (look.dust) pools->SpawnParticle(kHitDustPool, point, engine::Quat::Identity());
    }
    if (look.shake)
        if (AttackHost* session = AttackHost::Of(world)) session->ShakeCamera();
}

void PrepareHitFeedback(engine::GameObject& ragdoll) {
    // Parts are found by their Rigidbody, so a child without one is not prepared here.
    ragdoll.ForEachComponentInChildren<engine::Rigidbody>([](engine::Rigidbody* body) { LimbFlash::On(body->gameObject()).Prepare(); },
                                                          true);
}

} // namespace game
