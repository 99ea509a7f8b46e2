#pragma once
// A joint between this object's Rigidbody and `connectedBody` (or the world when none), with
// per-axis linear and angular freedom, angular limits, drives toward a target rotation and
// projection that pulls a separated joint back together.
//
// The joint frame: X along `axis`, Y along `secondaryAxis` (made orthogonal), Z = X × Y, at
// `anchor` in this object's local space. The relative rotation when the joint is first built
// is its rest: angles, limits and targetRotation are measured from there, as the rotation R of
// this body's joint frame relative to the connected body's, with R = Rz(z) * Ry(y) * Rx(x).
// A positive angle turns this body positively (right-hand rule) about that joint axis.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/physics/PhysicsTypes.hpp"

namespace engine {

class PhysicsSystem;
class Rigidbody;
namespace physics_detail {
struct JointProxy;
}

class ConfigurableJoint : public Component {
public:
    ConfigurableJoint() = default;
    ~ConfigurableJoint() override;

    // --- connection -----------------------------------------------------------------------
    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody* body);
    Vec3 anchor() const { return anchor_; }
    void SetAnchor(Vec3 a);
    // Where the joint sits on the connected body (its local space); computed from `anchor`
    // when the joint is built while autoConfigureConnectedAnchor is set.
    Vec3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(Vec3 a);
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void SetAutoConfigureConnectedAnchor(bool on);
    Vec3 axis() const { return axis_; }
    void SetAxis(Vec3 a);
    Vec3 secondaryAxis() const { return secondaryAxis_; }
    void SetSecondaryAxis(Vec3 a);
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);

    // --- freedom and limits (degrees, metres) --------------------------------------------
    ConfigurableJointMotion xMotion() const { return xMotion_; }
    ConfigurableJointMotion yMotion() const { return yMotion_; }
    ConfigurableJointMotion zMotion() const { return zMotion_; }
    void SetLinearMotion(ConfigurableJointMotion x, ConfigurableJointMotion y, ConfigurableJointMotion z);
    float linearLimit() const { return linearLimit_; }
    void SetLinearLimit(float metres);
    ConfigurableJointMotion angularXMotion() const { return angularXMotion_; }
    ConfigurableJointMotion angularYMotion() const { return angularYMotion_; }
    ConfigurableJointMotion angularZMotion() const { return angularZMotion_; }
    void SetAngularMotion(ConfigurableJointMotion x, ConfigurableJointMotion y, ConfigurableJointMotion z);
    float lowAngularXLimit() const { return lowAngularXLimit_; }
    float highAngularXLimit() const { return highAngularXLimit_; }
    void SetAngularXLimits(float lowDeg, float highDeg);
    float angularYLimit() const { return angularYLimit_; } // symmetric, below 90
    void SetAngularYLimit(float deg);
    float angularZLimit() const { return angularZLimit_; } // symmetric
    void SetAngularZLimit(float deg);

    // --- drives ---------------------------------------------------------------------------
    RotationDriveMode rotationDriveMode() const { return rotationDriveMode_; }
    void SetRotationDriveMode(RotationDriveMode mode);
    const JointDrive& angularXDrive() const { return angularXDrive_; }
    void SetAngularXDrive(const JointDrive& d);
    const JointDrive& angularYZDrive() const { return angularYZDrive_; }
    void SetAngularYZDrive(const JointDrive& d);
    const JointDrive& slerpDrive() const { return slerpDrive_; }
    void SetSlerpDrive(const JointDrive& d);
    // Rotation of this body's joint frame relative to its rest that the drives pull toward.
    Quat targetRotation() const { return targetRotation_; }
    void SetTargetRotation(Quat q);
    Vec3 targetAngularVelocity() const { return targetAngularVelocity_; } // rad/s, joint axes
    void SetTargetAngularVelocity(Vec3 w);

    // --- projection -------------------------------------------------------------------------
    // After each step, a joint separated by more than projectionDistance (metres) or turned
    // past its limits by more than projectionAngle (degrees) has this body moved back.
    JointProjectionMode projectionMode() const { return projectionMode_; }
    void SetProjectionMode(JointProjectionMode mode);
    float projectionDistance() const { return projectionDistance_; }
    void SetProjectionDistance(float d);
    float projectionAngle() const { return projectionAngle_; }
    void SetProjectionAngle(float deg);

    // --- state ------------------------------------------------------------------------------
    // Built into the simulation (both bodies present and in it).
    bool isActive() const;
    // Current angles (degrees) of the joint about its X, Y, Z axes, measured from rest.
    Vec3 currentAngles() const;

    physics_detail::JointProxy* proxy() const { return proxy_; }
    static void Reflect(TypeBuilder<ConfigurableJoint>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    void Changed(bool rebuild);

    Ref<Rigidbody> connectedBody_;
    Vec3 anchor_;
    Vec3 connectedAnchor_;
    bool autoConfigureConnectedAnchor_ = true;
    Vec3 axis_ = Vec3::Right();
    Vec3 secondaryAxis_ = Vec3::Up();
    bool enableCollision_ = false;

    ConfigurableJointMotion xMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion_ = ConfigurableJointMotion::Free;
    float linearLimit_ = 0;
    ConfigurableJointMotion angularXMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion_ = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion_ = ConfigurableJointMotion::Free;
    float lowAngularXLimit_ = 0;
    float highAngularXLimit_ = 0;
    float angularYLimit_ = 0;
    float angularZLimit_ = 0;

    RotationDriveMode rotationDriveMode_ = RotationDriveMode::XYAndZ;
    JointDrive angularXDrive_;
    JointDrive angularYZDrive_;
    JointDrive slerpDrive_;
    Quat targetRotation_;
    Vec3 targetAngularVelocity_;

    JointProjectionMode projectionMode_ = JointProjectionMode::None;
    float projectionDistance_ = 0.1f;
    float projectionAngle_ = 180;

    PhysicsSystem* system_ = nullptr;
    physics_detail::JointProxy* proxy_ = nullptr;
};

} // namespace engine
