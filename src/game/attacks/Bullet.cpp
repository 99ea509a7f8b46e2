/*
 * Gives a projectile its start velocity and passes its collisions and its end of life on to shared
 * projectile functions, together with its own settings.
 */
#include "game/attacks/Bullet.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

void Bullet::Reflect(engine::TypeBuilder<Bullet>& t) {
    t.Field("_hitImpactPrefab", &Bullet::_hitImpactPrefab)
        .Field("isRocket", &Bullet::isRocket)
        .Field("isKnife", &Bullet::isKnife);
    t.Method("EndOfLife", &Bullet::EndOfLife);
}

void Bullet::Awake() { _rb = GetComponent<engine::Rigidbody>(); }

void Bullet::Init(engine::Vec3 vel) {
    // A given speed of 50 becomes 20 for a rocket and 300 for a rocket blade; without isRocket,
    // isKnife changes nothing here.
    if (isRocket) vel = isKnife ? vel * kThrownBladeSpeedup : vel / kRocketSlowdown;
    // Covers a call made before Awake has found the body.
    if (!_rb) _rb = GetComponent<engine::Rigidbody>();
    if (_rb) _rb->SetVelocity(vel);
}

void Bullet::EndOfLife() { SetOffExplosive(gameObject()); }

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
    ReactToProp(gameObject(), collision, isRocket, _hitImpactPrefab.get(), markScale());
}

} // namespace game
