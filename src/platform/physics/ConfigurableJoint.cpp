/*
 * Keeps a joint's settings in the component and tells the physics system when they change.
 * Enabling finds the system and adds the joint; disabling or destroying takes it out. Most setters
 * store the value and then call Changed, while target rotation and projection mode have narrower
 * calls of their own, and projection distance and angle are only stored. Before the joint has a
 * system and a proxy, a setter does no more than update its field.
 */
#include "platform/physics/ConfigurableJoint.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <cmath>

namespace engine {

void ConfigurableJoint::Reflect(TypeBuilder<ConfigurableJoint>& t) {
    t.Field("connectedBody", &ConfigurableJoint::connectedBody_);
    t.Field("anchor", &ConfigurableJoint::anchor_);
    t.Field("connectedAnchor", &ConfigurableJoint::connectedAnchor_);
    t.Field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor_);
    t.Field("axis", &ConfigurableJoint::axis_);
    t.Field("secondaryAxis", &ConfigurableJoint::secondaryAxis_);
    t.Field("enableCollision", &ConfigurableJoint::enableCollision_);
    t.Field("xMotion", &ConfigurableJoint::xMotion_);
    t.Field("yMotion", &ConfigurableJoint::yMotion_);
    t.Field("zMotion", &ConfigurableJoint::zMotion_);
    t.Field("linearLimit", &ConfigurableJoint::linearLimit_);
    t.Field("angularXMotion", &ConfigurableJoint::angularXMotion_);
    t.Field("angularYMotion", &ConfigurableJoint::angularYMotion_);
    t.Field("angularZMotion", &ConfigurableJoint::angularZMotion_);
    t.Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit_);
    t.Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit_);
    t.Field("angularYLimit", &ConfigurableJoint::angularYLimit_);
    t.Field("angularZLimit", &ConfigurableJoint::angularZLimit_);
    t.Field("rotationDriveMode", &ConfigurableJoint::rotationDriveMode_);
    t.Field("angularXDrive", &ConfigurableJoint::angularXDrive_);
    t.Field("angularYZDrive", &ConfigurableJoint::angularYZDrive_);
    t.Field("slerpDrive", &ConfigurableJoint::slerpDrive_);
    t.Field("targetRotation", &ConfigurableJoint::targetRotation_);
    t.Field("targetAngularVelocity", &ConfigurableJoint::targetAngularVelocity_);
    t.Field("projectionMode", &ConfigurableJoint::projectionMode_);
    t.Field("projectionDistance", &ConfigurableJoint::projectionDistance_);
    t.Field("projectionAngle", &ConfigurableJoint::projectionAngle_);
}

ConfigurableJoint::~ConfigurableJoint() {
    // A joint that was never enabled has no system_ to call.
    if (system_ && proxy_) system_->impl().RemoveJoint(*this);
}

void ConfigurableJoint::OnEnable() {
    system_ = &world().System<PhysicsSystem>();
    // A missing Rigidbody is only logged; the joint is still handed to the system below.
    if (!GetComponent<Rigidbody>())
        Log::Warning("ConfigurableJoint on '", gameObject().name, "' needs a Rigidbody on the same object");
    system_->impl().AddJoint(*this);
}

void ConfigurableJoint::OnDisable() {
    if (system_) system_->impl().RemoveJoint(*this);
}

// Callers pass true for what the joint connects and where (body, anchors, axes, collision between
// the two) and false for motions, limits, drives and target velocity.
void ConfigurableJoint::Changed(bool rebuild) {
    if (system_ && proxy_) system_->impl().JointChanged(*this, rebuild);
}

// A proxy can exist without a constraint, so an enabled joint may still be inactive.
bool ConfigurableJoint::isActive() const { return proxy_ && proxy_->constraint; }

// Without a proxy this returns zero angles, the same as a joint that has not turned; isActive
// tells the two apart.
Vec3 ConfigurableJoint::currentAngles() const { return proxy_ ? system_->impl().JointAngles(*proxy_) : Vec3{}; }

void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
    // There is no equality test, so setting the same body again still asks for a rebuild.
    connectedBody_ = body;
    Changed(true);
}

void ConfigurableJoint::SetAnchor(Vec3 a) {
    if (!a.IsFinite()) return;
    anchor_ = a;
    Changed(true);
}

void ConfigurableJoint::SetConnectedAnchor(Vec3 a) {
    if (!a.IsFinite()) return;
    connectedAnchor_ = a;
    // With auto-configuration on, the anchor is stored but no rebuild follows; turning that option
    // off later issues one.
    if (!autoConfigureConnectedAnchor_) Changed(true);
}

void ConfigurableJoint::SetAutoConfigureConnectedAnchor(bool on) {
    autoConfigureConnectedAnchor_ = on;
    Changed(true);
}

void ConfigurableJoint::SetAxis(Vec3 a) {
    if (!a.IsFinite()) return;
    axis_ = a;
    Changed(true);
}

void ConfigurableJoint::SetSecondaryAxis(Vec3 a) {
    if (!a.IsFinite()) return;
    secondaryAxis_ = a;
    Changed(true);
}

void ConfigurableJoint::SetEnableCollision(bool on) {
    if (enableCollision_ == on) return;
    enableCollision_ = on;
    Changed(true);
}

// Takes all three axes at once, so the system is told once and not after each axis.
void ConfigurableJoint::SetLinearMotion(ConfigurableJointMotion x, ConfigurableJointMotion y, ConfigurableJointMotion z) {
    xMotion_ = x;
    yMotion_ = y;
    zMotion_ = z;
    Changed(false);
}

void ConfigurableJoint::SetLinearLimit(float metres) {
    if (!std::isfinite(metres)) return;
    // The sign is dropped: -0.05 gives a limit of 0.05 m.
    linearLimit_ = std::fabs(metres);
    Changed(false);
}

void ConfigurableJoint::SetAngularMotion(ConfigurableJointMotion x, ConfigurableJointMotion y, ConfigurableJointMotion z) {
    angularXMotion_ = x;
    angularYMotion_ = y;
    angularZMotion_ = z;
    Changed(false);
}

void ConfigurableJoint::SetAngularXLimits(float lowDeg, float highDeg) {
    // One non-finite value rejects both, so the pair is never left half updated. Each end is then
    // clamped on its own: (-200, 45) is stored as -180 and 45.
    if (!std::isfinite(lowDeg) || !std::isfinite(highDeg)) return;
    lowAngularXLimit_ = std::clamp(lowDeg, -180.0f, 180.0f);
    highAngularXLimit_ = std::clamp(highDeg, -180.0f, 180.0f);
    Changed(false);
}

void ConfigurableJoint::SetAngularYLimit(float deg) {
    if (!std::isfinite(deg)) return;
    // The limit is a magnitude: -30 is stored as 30, and 270 as 180.
    angularYLimit_ = std::clamp(std::fabs(deg), 0.0f, 180.0f);
    Changed(false);
}

void ConfigurableJoint::SetAngularZLimit(float deg) {
    if (!std::isfinite(deg)) return;
    angularZLimit_ = std::clamp(std::fabs(deg), 0.0f, 180.0f);
    Changed(false);
}

// Touches only the mode; the X, YZ and slerp drives keep their stored values when it switches.
void ConfigurableJoint::SetRotationDriveMode(RotationDriveMode mode) {
    rotationDriveMode_ = mode;
    Changed(false);
}

void ConfigurableJoint::SetAngularXDrive(const JointDrive& d) {
    angularXDrive_ = d;
    Changed(false);
}

void ConfigurableJoint::SetAngularYZDrive(const JointDrive& d) {
    angularYZDrive_ = d;
    Changed(false);
}

void ConfigurableJoint::SetSlerpDrive(const JointDrive& d) {
    slerpDrive_ = d;
    Changed(false);
}

void ConfigurableJoint::SetTargetRotation(Quat q) {
    // Tested before normalizing, so a NaN or infinite component leaves the previous target in
    // place.
    if (!q.IsFinite()) return;
    targetRotation_ = q.Normalized();
    // Muscles move this every step: only the drive's rest angles change.
    if (system_ && proxy_) system_->impl().JointTargetChanged(*this);
}

void ConfigurableJoint::SetTargetAngularVelocity(Vec3 w) {
    if (!w.IsFinite()) return;
    targetAngularVelocity_ = w;
    Changed(false);
}

void ConfigurableJoint::SetProjectionMode(JointProjectionMode mode) {
    projectionMode_ = mode;
    // Only PositionAndRotation switches projection on; another mode sends false. The flag goes
    // straight to the proxy, without the joint-wide update that Changed would ask for.
    if (system_ && proxy_) system_->impl().SetProjects(*proxy_, mode == JointProjectionMode::PositionAndRotation);
}

void ConfigurableJoint::SetProjectionDistance(float d) {
    // Negative distances are stored as 0. The system is not notified here, unlike for the mode.
    if (std::isfinite(d)) projectionDistance_ = std::max(0.0f, d);
}

void ConfigurableJoint::SetProjectionAngle(float deg) {
    // Non-finite input keeps the old angle; -10 is stored as 0 and 200 as 180.
    if (std::isfinite(deg)) projectionAngle_ = std::clamp(deg, 0.0f, 180.0f);
}

} // namespace engine
