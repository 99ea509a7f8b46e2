/*
 * Connects the Rigidbody component to a Bullet body that the physics system owns through a
 * BodyProxy record. The record exists from OnEnable to OnDisable, and proxy_ being set is what the
 * methods test to know it. Setters store the value in the component first, then pass it to the
 * record or the system. State is read from the Bullet body while there is a record, otherwise from
 * the kept velocities and the transform. Pushes pass through PushedBody, so without a record or on
 * a kinematic body they do nothing.
 */
#include "platform/physics/Rigidbody.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// Components come from the arena, whose blocks of whole cache lines each start on one: the
// record pointer beside the component's flags is then on the same line as they are.
static_assert(sizeof(Rigidbody) % arena::kCacheLine == 0, "keep Rigidbody a whole number of cache lines");

namespace {
bool Finite(Vec3 v) { return v.IsFinite(); }
// The simulated body that forces and torques act on, or null (not simulated, or kinematic).
// It reads the record's copy of the kinematic switch, next to the body pointer.
btRigidBody* PushedBody(const BodyProxy* proxy) { return proxy && !proxy->kinematic ? proxy->body.get() : nullptr; }
} // namespace

// Fields are bound to the members themselves, not to the setters, so the setters' clamps can't be
// relied on for values that arrive this way.
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass_);
    t.Field("drag", &Rigidbody::drag_);
    t.Field("angularDrag", &Rigidbody::angularDrag_);
    t.Field("useGravity", &Rigidbody::useGravity_);
    t.Field("isKinematic", &Rigidbody::isKinematic_);
    t.Field("collisionDetectionMode", &Rigidbody::collisionDetectionMode_);
    t.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_);
    t.Field("freezeRotation", &Rigidbody::freezeRotation_);
    t.Method("WakeUp", &Rigidbody::WakeUp);
    t.Method("Sleep", &Rigidbody::Sleep);
}

// RemoveBody clears proxy_, so a body that was already disabled is not removed a second time.
Rigidbody::~Rigidbody() {
    if (system_ && proxy_) system_->impl().RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    system_ = &world().System<PhysicsSystem>();
    // Repeats SetMass's lower limit for a mass that was set through the reflected field; it must
    // precede AddBody, which builds the Bullet body from this value.
    mass_ = std::max(mass_, 1e-4f);
    system_->impl().AddBody(*this);
}

// RemoveBody copies the current velocities back into the component before it drops the record, so
// a dynamic body that is enabled again goes on with the motion it had.
void Rigidbody::OnDisable() {
    if (system_) system_->impl().RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
    if (!std::isfinite(mass)) return;
    mass_ = std::max(mass, 1e-4f);
    // The system scales the stored inertia for mass 1 by the new mass, so the shape need not be
    // rebuilt.
    if (proxy_) system_->impl().BodyMassChanged(*proxy_);
}

// The system keeps copies of the settings its step reads (see BodyProxy).
void Rigidbody::SetDrag(float drag) {
    if (!std::isfinite(drag)) return;
    drag_ = std::max(0.0f, drag);
    if (!proxy_) return;
    // Flush before changing the record's copy, the same order ApplyMotion keeps.
    system_->impl().FlushBodySteps();
    proxy_->drag = drag_;
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!std::isfinite(drag)) return;
    angularDrag_ = std::max(0.0f, drag);
    if (!proxy_) return;
    system_->impl().FlushBodySteps();
    proxy_->angularDrag = angularDrag_;
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    // This also wakes the body, so one that sleeps in mid-air starts to fall when gravity is
    // turned on.
    if (proxy_) system_->impl().BodySettingsChanged(*proxy_);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    // Clears the kept velocities too, so a body switched while inactive is at rest when it is
    // enabled; the system zeroes the live Bullet body itself.
    velocity_ = {};
    angularVelocity_ = {};
    if (proxy_) system_->impl().BodyMotionChanged(*proxy_);
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    if (collisionDetectionMode_ == mode) return;
    collisionDetectionMode_ = mode;
    if (proxy_) system_->impl().BodySettingsChanged(*proxy_);
}

void Rigidbody::SetMaxAngularVelocity(float v) {
    if (!std::isfinite(v)) return;
    maxAngularVelocity_ = std::max(0.0f, v);
    if (!proxy_) return;
    system_->impl().FlushBodySteps();
    proxy_->maxAngularVelocity = maxAngularVelocity_;
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    if (freezeRotation_ == freeze) return;
    freezeRotation_ = freeze;
    if (proxy_) system_->impl().BodySettingsChanged(*proxy_);
}

Vec3 Rigidbody::velocity() const { return proxy_ ? FromBt(proxy_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(Vec3 v) {
    if (!Finite(v)) return;
    if (!proxy_) {
        // Kept until AddBody hands it to the new Bullet body, which it does only for a dynamic
        // one.
        velocity_ = v;
        return;
    }
    if (isKinematic_) return;
    proxy_->body->setLinearVelocity(ToBt(v));
    proxy_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const { return proxy_ ? FromBt(proxy_->body->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (!Finite(w)) return;
    if (!proxy_) {
        angularVelocity_ = w;
        return;
    }
    if (isKinematic_) return;
    proxy_->body->setAngularVelocity(ToBt(w));
    proxy_->body->activate(true);
}

Vec3 Rigidbody::position() const {
    if (!proxy_) return transform().position();
    // The basis turns the centre-of-mass offset as well as a quaternion would, without building one.
    const btTransform& w = proxy_->body->getWorldTransform();
    // Bullet's origin is the centre of mass, so the turned offset is taken off to get the object's
    // position: origin (0,3,0) with com (0,1,0) and no rotation gives (0,2,0).
    return FromBt(w.getOrigin() - w.getBasis() * ToBt(proxy_->com));
}

Quat Rigidbody::rotation() const {
    if (!proxy_) return transform().rotation();
    return FromBt(proxy_->body->getWorldTransform().getRotation()).Normalized();
}

Vec3 Rigidbody::centerOfMass() const { return proxy_ ? proxy_->com : Vec3{}; }

Vec3 Rigidbody::worldCenterOfMass() const {
    if (!proxy_) return transform().position();
    return FromBt(proxy_->body->getWorldTransform().getOrigin());
}

// Linear velocity plus spin crossed with the arm: a spin of (0,2,0) adds (0,0,-6) at a point 3
// along +X. The arm starts at the centre of mass, or at the transform's position when there is no
// record.
Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
    if (!proxy_) return velocity_ + Vec3::Cross(angularVelocity_, worldPoint - transform().position());
    btVector3 rel = ToBt(worldPoint) - proxy_->body->getWorldTransform().getOrigin();
    return FromBt(proxy_->body->getVelocityInLocalPoint(rel));
}

void Rigidbody::MovePosition(Vec3 p) {
    if (p.IsFinite()) transform().SetPosition(p);
}

void Rigidbody::MoveRotation(Quat q) {
    if (q.IsFinite()) transform().SetRotation(q);
}

bool Rigidbody::IsSleeping() const { return proxy_ && proxy_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    // ApplyMotion keeps kinematic bodies from ever deactivating, so they have nothing to wake
    // from.
    if (proxy_ && !isKinematic_) proxy_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!proxy_ || isKinematic_) return;
    // Both velocities are zeroed first, so a later wake-up does not resume the old motion.
    proxy_->body->setLinearVelocity(btVector3(0, 0, 0));
    proxy_->body->setAngularVelocity(btVector3(0, 0, 0));
    proxy_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody* pushed = PushedBody(proxy_);
    if (!pushed || !Finite(force)) return;
    btRigidBody& b = *pushed;
    b.activate(true);
    switch (mode) {
    case ForceMode::Force: b.applyCentralForce(ToBt(force)); break;
    // Multiplying by mass cancels Bullet's division by it: acceleration 5 on mass 2 is applied as
    // force 10, which accelerates the body by 5.
    case ForceMode::Acceleration: b.applyCentralForce(ToBt(force * mass_)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: AddVelocityChange(b, ToBt(force)); break;
    }
}

void Rigidbody::AddRelativeForce(Vec3 localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    btRigidBody* pushed = PushedBody(proxy_);
    if (!pushed || !Finite(torque)) return;
    btRigidBody& b = *pushed;
    b.activate(true);
    btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    // Inverting the inverse inertia tensor gives the world inertia, which turns the wanted angular
    // acceleration into a torque.
    case ForceMode::Acceleration: b.applyTorque(b.getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: AddSpinChange(b, t); break;
    }
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
    btRigidBody* pushed = PushedBody(proxy_);
    if (!pushed || !Finite(force) || !Finite(worldPosition)) return;
    btRigidBody& b = *pushed;
    b.activate(true);
    // Bullet expects the arm from the centre of mass in world axes, not a world position.
    btVector3 rel = ToBt(worldPosition) - b.getWorldTransform().getOrigin();
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * mass_, rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    // An impulse of mass times f changes the centre's velocity by exactly f and also adds spin
    // from the arm. As inertia scales with mass too, that spin does not depend on the mass.
    case ForceMode::VelocityChange: b.applyImpulse(f * mass_, rel); break;
    }
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    if (!PushedBody(proxy_) || !std::isfinite(force) || !Finite(position)) return;
    Vec3 com = worldCenterOfMass();
    float distance = Vec3::Distance(com, position);
    float falloff = 1;
    if (radius > 0) {
        if (distance >= radius) return;
        // With radius 10 and distance 4 the fall-off is 0.6, so a force of 100 pushes with 60.
        // Distance is measured from the real position; upwardsModifier only tilts the direction.
        falloff = 1 - distance / radius;
    }
    Vec3 origin = position - Vec3(0, upwardsModifier, 0);
    Vec3 dir = (com - origin).Normalized();
    // A unit vector has squared length 1, so 0.5 clearly separates a usable direction from a zero
    // one.
    if (dir.LengthSquared() < 0.5f) return; // at the very point: no direction to push in
    AddForce(dir * (force * falloff), mode);
}

} // namespace engine
