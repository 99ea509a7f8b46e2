/*
 * Turns one collision into at most one dent: the collision's total impulse decides whether
 * anything happens, and the first contact alone sets the place, direction and depth.
 */
#include "game/props/demomeshdeformer.hpp"

#include "game/props/deformablemesh.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Collision.hpp"

namespace game {

namespace {
constexpr float kMinDirection = 0.00001f;
}

void demomeshdeformer::Reflect(engine::TypeBuilder<demomeshdeformer>& t) {
    t.Field("_minImpulse", &demomeshdeformer::_minImpulse)
        .Field("_radius", &demomeshdeformer::_radius)
        .Field("_impulseRadiusMulitplier", &demomeshdeformer::_impulseRadiusMulitplier)
        .Field("_deformationMultiplier", &demomeshdeformer::_deformationMultiplier);
}

void demomeshdeformer::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.impulse.Length() < _minImpulse) return;
    if (collision.gameObject && !collision.contacts.empty())
        if (auto* prop = collision.gameObject->GetComponent<deformablemesh>()) {
            const engine::ContactPoint& contact = collision.contacts.front();
            // An impulse of 50 gives a depth of 0.5 and, with the default fields, a radius of 0.25
            // + 0.5 * 0.2 = 0.35.
            const float amount = contact.impulse.Length() * _deformationMultiplier;
            const engine::Vec3 reversed = -contact.impulse;
            // A near-zero impulse has no direction to normalize; with the zero vector Deform moves
            // no vertex.
            const engine::Vec3 direction = reversed.Length() > kMinDirection ? reversed.Normalized() : engine::Vec3{};
            prop->Deform(contact.point, direction, amount, _radius + amount * _impulseRadiusMulitplier);
        }
    world().Destroy(&gameObject());
}

} // namespace game
