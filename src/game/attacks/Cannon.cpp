/*
 * Fires copies of a projectile prefab from muzzle transforms, either one from the first muzzle or
 * one from each of the first three. Both ways create the copy through Launch and then push its
 * Rigidbody along the muzzle's forward axis. Awake and OnDestroy maintain the shared Instance, and
 * unassigned content is logged as an error.
 */
#include "game/attacks/Cannon.hpp"

#include "game/effects/SoundsManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/ParticleSystem.hpp"

#include <string>

namespace game {

void Cannon::Reflect(engine::TypeBuilder<Cannon>& t) {
    t.Field("projectilePrefab", &Cannon::projectilePrefab)
        .Field("firePoint", &Cannon::firePoint)
        .Field("fireCannon", &Cannon::fireCannon)
        .Field("fireForce", &Cannon::fireForce);
    t.Method("FireCannon", &Cannon::FireCannon).Method("FireMultipleCannon", &Cannon::FireMultipleCannon);
}

void Cannon::Awake() {
    // The first cannon to wake holds Instance; later ones leave it alone while it is set.
    if (!Instance) Instance = this;
}

void Cannon::OnDestroy() {
    // Only the holder clears it, so destroying another cannon does not unset it.
    if (Instance.get() == this) Instance = nullptr;
}

// Dereferences the prefab unchecked; both callers test it first.
engine::GameObject* Cannon::Launch(engine::Transform& muzzle) {
    return world().Instantiate(*projectilePrefab, muzzle.position(), muzzle.rotation());
}

void Cannon::FireCannon() {
    if (!projectilePrefab || firePoint.empty() || !firePoint[0]) {
        engine::Log::Error("Projectile prefab or fire point is not assigned!");
        return;
    }
    engine::GameObject* ball = Launch(*firePoint[0]);
    auto* rb = ball ? ball->GetComponent<engine::Rigidbody>() : nullptr;
    // Returning here skips the effect and the sound, but the copy already made stays in the world.
    if (!rb) {
        engine::Log::Error("Projectile prefab is missing a Rigidbody component!");
        return;
    }
    rb->AddForce(firePoint[0]->forward() * fireForce, engine::ForceMode::Force);
    if (fireCannon) fireCannon->Play();
    if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayCannonGunSound();
}

void Cannon::FireMultipleCannon() {
    if (!projectilePrefab || firePoint.empty()) {
        engine::Log::Error("Projectile prefab or fire point is not assigned!");
        return;
    }
    // One sound for the whole salvo, played before the single muzzles are checked.
    if (SoundsManager* sounds = SoundsManager::Instance.get()) sounds->PlayCannonGunSound();
    for (int i = 0; i < kTripleShot; ++i) {
        // Content must give three muzzles; a missing one fires nothing and says which.
        if (static_cast<size_t>(i) >= firePoint.size() || !firePoint[static_cast<size_t>(i)]) {
            engine::Log::Error("Fire point ", i, " is not assigned!");
            // Goes on with the other muzzles: with only two assigned, two balls fly and index 2 is
            // logged.
            continue;
        }
        engine::Transform& muzzle = *firePoint[static_cast<size_t>(i)];
        engine::GameObject* ball = Launch(muzzle);
        if (auto* rb = ball ? ball->GetComponent<engine::Rigidbody>() : nullptr)
            rb->AddForce(muzzle.forward() * fireForce, engine::ForceMode::Force);
        else engine::Log::Error("Projectile prefab is missing a Rigidbody component! (Projectile " + std::to_string(i) + ")");
    }
}

} // namespace game
