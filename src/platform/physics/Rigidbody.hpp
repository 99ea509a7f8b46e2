#pragma once
// A simulated body. Colliders on its object and on child objects (down to the next body) form
// its shape; its transform follows the simulation after every physics step, and a transform set
// by game code moves the body (a dynamic body is teleported, a kinematic one is driven there).

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/physics/PhysicsTypes.hpp"

namespace engine {

class PhysicsSystem;
namespace physics_detail {
struct BodyProxy;
}

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    // --- settings (designer fields) -------------------------------------------------------
    float mass() const { return mass_; }
    void SetMass(float mass);            // clamped to at least 1e-4
    float drag() const { return drag_; } // linear: v *= 1 / (1 + drag * dt) per step
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    // A kinematic body is moved only by its transform and pushes dynamic bodies; switching back
    // to dynamic starts it at rest.
    void SetIsKinematic(bool kinematic);
    CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);
    float maxAngularVelocity() const { return maxAngularVelocity_; } // rad/s
    void SetMaxAngularVelocity(float v);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);

    // --- state ----------------------------------------------------------------------------
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const; // rad/s, world axes
    void SetAngularVelocity(Vec3 w);
    Vec3 position() const; // the body's pose as last simulated
    Quat rotation() const;
    Vec3 centerOfMass() const; // relative to the object, in its rotated frame
    Vec3 worldCenterOfMass() const;
    Vec3 GetPointVelocity(Vec3 worldPoint) const;
    // Moves the body to a pose for the next step: a kinematic body sweeps there and pushes what
    // is in the way, a dynamic one is placed there.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // --- forces (ignored by kinematic and inactive bodies; they wake sleeping ones) --------
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
    // Pushes away from `position`, falling off linearly from full `force` at the centre to zero
    // at `radius` (distance to the centre of mass; radius 0 means no fall-off). The direction
    // runs from the point `upwardsModifier` below `position` (along -Y) to the centre of mass,
    // which lifts bodies when the modifier is positive.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // For the physics system.
    physics_detail::BodyProxy* proxy() const { return proxy_; }

    static void Reflect(TypeBuilder<Rigidbody>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    void ApplySettings();

    // The record first: with the component's own flags it makes the one cache line that the
    // per-step reads and pushes of game code touch here.
    physics_detail::BodyProxy* proxy_ = nullptr;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
    float maxAngularVelocity_ = 7.0f;
    bool freezeRotation_ = false;

    // Kept while the body is not in the simulation (inactive object).
    Vec3 velocity_;
    Vec3 angularVelocity_;

    PhysicsSystem* system_ = nullptr;
};

} // namespace engine
