/*
 * Runs a blast from trigger to clean-up. Explode marks the charge as used, shows the effect, then
 * goes through the colliders in range and kills each living character it finds. After that it
 * hides the charge and schedules DestroyBarrel. The IsDead flag on the character is what keeps a
 * ragdoll with many colliders from being killed and counted more than once.
 */
#include "game/props/ExplosiveBarrel.hpp"

#include "game/progress/Counters.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/props/PropsSession.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

void ExplosiveBarrel::Reflect(engine::TypeBuilder<ExplosiveBarrel>& t) {
    t.Field("explosionForce", &ExplosiveBarrel::explosionForce);
    t.Field("explosionRadius", &ExplosiveBarrel::explosionRadius);
    t.Field("upwardsModifier", &ExplosiveBarrel::upwardsModifier);
    t.Field("explosionEffect", &ExplosiveBarrel::explosionEffect);
    t.Field("explosionLayers", &ExplosiveBarrel::explosionLayers);
    t.Field("hasExploded", &ExplosiveBarrel::hasExploded);
    t.Field("isRocket", &ExplosiveBarrel::isRocket);
    t.Field("explosionPool", &ExplosiveBarrel::explosionPool);
    t.Method("Explode", &ExplosiveBarrel::Explode);
    // Explode schedules this method by the same text, so the two strings must stay equal.
    t.Method("DestroyBarrel", &ExplosiveBarrel::DestroyBarrel);
}

void ExplosiveBarrel::ShowEffect() {
    const engine::Vec3 at = transform().position();
    ParticleEffectManager* pools = ParticleEffectManager::Instance.get();
    // A spawn that yields nothing falls through to the copy below, so a wrong pool name still
    // shows explosionEffect if one is set.
    if (!explosionPool.empty() && pools && pools->SpawnParticle(explosionPool, at, engine::Quat::Identity())) return;
    if (explosionEffect) world().Instantiate(*explosionEffect, at, engine::Quat::Identity());
}

void ExplosiveBarrel::Explode() {
    if (hasExploded) return;
    // Set before any other work, so a call that comes back here during the blast, for example
    // through a character's OnEnemyDeadTask, returns at once.
    hasExploded = true;
    engine::Log::Info("Explode func called...");
    ShowEffect();

    const engine::Vec3 centre = transform().position();
    const int enemyLayer = engine::LayerTable::Global().NameToLayer("Enemy");
    for (engine::Collider* collider : engine::Physics::OverlapSphere(world(), centre, explosionRadius, explosionLayers)) {
        if (!collider) continue;
        engine::GameObject& object = collider->gameObject();
        auto* body = object.GetComponent<engine::Rigidbody>();
        // The rigid body and the layer must be on the collider's own object; the character is then
        // looked up through its parents.
        if (!body || object.layer() != enemyLayer) continue;
        characterscript* character = object.GetComponentInParent<characterscript>();
        if (!character || character->IsDead) continue;

        // Marked dead before its body is pushed: one impulse per character, on its first body.
        props_session::DeathFeedback(world());
        character->IsDead = true;
        // Advances the shared kill total, while kills_ below counts for this charge alone.
        GlobalThread::SetKilledRagDolls(NextCount(GlobalThread::KilledRagDolls()));
        character->EnableRagdoll();
        character->OnEnemyDeadTask.Invoke();
        if (!isRocket) world().SetTimeScale(kSlowMotionScale);
        // Changes the session's list of living ragdolls, not the overlap results being looped
        // over.
        props_session::Unregister(*character);
        ++kills_;

        body->AddExplosionForce(explosionForce, centre, explosionRadius, upwardsModifier, engine::ForceMode::Impulse);
    }

    // The object itself stays until the delayed call; only its collider and first child go now, so
    // it no longer blocks or shows.
    if (auto* capsule = GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(false);
    if (engine::Transform* visible = transform().childCount() > 0 ? transform().GetChild(0) : nullptr)
        visible->gameObject().SetActive(false);
    // The delay is in game time, so at the 0.4 time scale 0.7 s lasts 0.7 / 0.4 = 1.75 s of real
    // time.
    Invoke("DestroyBarrel", kDestroyDelay);
}

void ExplosiveBarrel::DestroyBarrel() {
    world().Destroy(&gameObject());
    world().SetTimeScale(1);
}

} // namespace game
