/*
 * Ties a collider component to its proxy, the physics system's record of it. Enabling looks up the
 * system and adds the collider; disabling or destroying takes it out. Setters store the value
 * first and pass it on only while a proxy exists: trigger and center through ShapeChanged,
 * friction and bounciness written straight into the proxy.
 */
#include "platform/physics/Collider.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <cmath>

namespace engine {

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger_);
    t.Field("center", &Collider::center_);
    t.Field("friction", &Collider::friction_);
    t.Field("bounciness", &Collider::bounciness_);
}

Collider::~Collider() {
    // A collider that was never enabled has no system_ and so nothing to undo.
    if (!system_) return;
    if (proxy_) system_->impl().RemoveCollider(*this);
    system_->impl().ForgetCollider(this);
}

void Collider::OnEnable() {
    system_ = &world().System<PhysicsSystem>();
    system_->impl().AddCollider(*this);
}

void Collider::OnDisable() {
    if (system_) system_->impl().RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (system_ && proxy_) system_->impl().ColliderShapeChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetCenter(Vec3 c) {
    if (!c.IsFinite() || c == center_) return;
    center_ = c;
    ShapeChanged();
}

// The system copies the surface into its record for new contact points.
void Collider::SetFriction(float f) {
    if (!std::isfinite(f)) return;
    // Only the lower end is bounded: -0.2 is stored as 0, while 1.5 stays 1.5.
    friction_ = std::max(0.0f, f);
    if (proxy_) proxy_->friction = friction_;
}

void Collider::SetBounciness(float b) {
    if (!std::isfinite(b)) return;
    bounciness_ = std::clamp(b, 0.0f, 1.0f);
    if (proxy_) proxy_->bounciness = bounciness_;
}

bool Collider::isSimulated() const { return proxy_ && proxy_->shape; }

Rigidbody* Collider::attachedRigidbody() const { return proxy_ && proxy_->body ? proxy_->body->rb : nullptr; }

} // namespace engine
