/*
 * Turns one collision into prop reactions on the struck object and sizes the wall mark by
 * distance. ReactToProp tests its conditions one after another, not as alternatives, so a single
 * hit can break an object, trigger it and set off its charge. The charge helpers look for an
 * ExplosiveBarrel on the object they are given, which may be the target or the projectile itself.
 */
#include "game/attacks/ProjectileImpact.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/math/Quat.hpp"
#include "platform/physics/Collision.hpp"

#include <algorithm>

namespace game {

float ImpactMarkScale::At(float distance) const {
    float t = 0;
    // With the defaults, a hit 5.5 units away gives t = (5.5 - 10) / (1 - 10) = 0.5 and a scale of
    // 0.2. Equal distances would divide by zero, so t stays 0 and the result is minScale.
    if (maxDistance != minDistance) t = std::clamp((distance - minDistance) / (maxDistance - minDistance), 0.0f, 1.0f);
    return minScale + (maxScale - minScale) * t;
}

bool CarriesExplosive(engine::GameObject& object) { return object.GetComponent<ExplosiveBarrel>() != nullptr; }

void SetOffExplosive(engine::GameObject& object) {
    if (auto* charge = object.GetComponent<ExplosiveBarrel>()) charge->Explode();
}

void ReactToProp(engine::GameObject& projectile, const engine::Collision& collision, bool isRocket,
                 const engine::GameObject* impactMark, const ImpactMarkScale& scale) {
    if (!collision.transform) return;
    engine::GameObject& target = collision.transform->gameObject();

    if (auto* breakable = target.GetComponent<BreakableObjectHandler>()) {
        if (isRocket) SetOffExplosive(projectile);
        breakable->BreakObject();
    }
    if (auto* prop = target.GetComponent<EffectingObjectsHandler>()) prop->OnHitBullet();
    if (target.CompareTag("Barrel")) SetOffExplosive(target);
    if (!target.CompareTag("wall")) return;
    if (isRocket) SetOffExplosive(projectile);

    // The mark needs a contact for its point and normal; without one, a rocket's charge has still
    // gone off.
    if (!impactMark || collision.contacts.empty()) return;
    const engine::ContactPoint& contact = collision.contacts.front();
    const engine::Quat rotation =
        engine::Quat::LookRotation(contact.normal, engine::Vec3::Up()) * impactMark->transform().rotation();
    engine::Vec3 from;
    if (AttackHost* session = AttackHost::Of(projectile.world())) from = session->PlayerPosition();
    const float s = scale.At(engine::Vec3::Distance(from, contact.point));

    engine::GameObject* mark = projectile.world().Instantiate(*impactMark, contact.point, rotation);
    if (!mark) return;
    if (engine::Transform* child = mark->transform().GetChild(0)) child->SetLocalScale({s, s, s});
    // Parenting makes the mark move along with the struck object.
    mark->transform().SetParent(collision.transform, true);
}

} // namespace game
