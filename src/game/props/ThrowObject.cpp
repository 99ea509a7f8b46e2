/*
 * Uses the held stone as a template. GetStone shows it; ThrowStone copies it, hides the original
 * and launches the copy, so the same stone can be picked up and thrown again.
 */
#include "game/props/ThrowObject.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace game {

namespace {
// An impulse mostly along negative z with a slight lift, used unless isTrash selects the
// designer's Projectile vector.
constexpr engine::Vec3 kStoneThrow{0, 3, -20};
}

void ThrowObject::Reflect(engine::TypeBuilder<ThrowObject>& t) {
    t.Field("Stone", &ThrowObject::Stone);
    t.Field("Projectile", &ThrowObject::Projectile);
    t.Field("isTrash", &ThrowObject::isTrash);
    t.Method("GetStone", &ThrowObject::GetStone);
    t.Method("ThrowStone", &ThrowObject::ThrowStone);
}

void ThrowObject::GetStone() {
    if (Stone) Stone->SetActive(true);
}

void ThrowObject::ThrowStone() {
    if (!Stone) {
        engine::Log::Warning("ThrowObject on ", gameObject().name, ": no stone to throw");
        return;
    }
    engine::Transform& held = Stone->transform();
    engine::GameObject* copy = world().Instantiate(*Stone, held.position(), held.localRotation());
    if (!copy) return;
    // A throw without a GetStone first still throws a stone the player can see.
    copy->SetActive(true);
    auto* body = copy->GetComponent<engine::Rigidbody>();
    // Released before the impulse below, since a kinematic body would not respond to it.
    if (body) body->SetIsKinematic(false);
    Stone->SetActive(false);
    if (body) body->AddForce(isTrash ? Projectile : kStoneThrow, engine::ForceMode::Impulse);
    // Switched on for the copy only; the held stone's own collider is left as it is.
    if (auto* sphere = copy->GetComponent<engine::SphereCollider>()) sphere->SetEnabled(true);
    // Timed removal keeps thrown copies from piling up in the level.
    world().Destroy(copy, kStoneLifetime);
    lastThrown_ = copy;
}

} // namespace game
