// Joints: configurable joints as Bullet 6-dof spring constraints, their limits and drives, and
// the projection that pulls a joint that drifted past its limits back into them.

#include "platform/core/GameObject.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// The 6-dof joint measures its angles on the transposed relative rotation: Bullet's angles
// (x', y', z') satisfy R^T = Rx(x') Ry(y') Rz(z'). Ours are their negatives, so a positive
// angle turns this body positively about the joint axis: R = Rz(z) Ry(y) Rx(x).
btVector3 BulletAngles(const btMatrix3x3& relative) {
    btVector3 xyz(0, 0, 0);
    // The result flag is ignored: at the singular Y of +-90 degrees the angles are still filled
    // in, but X and Z are no longer unique.
    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(relative, xyz);
    return xyz;
}

// Undoes BulletAngles: the product rebuilds the transposed rotation, so its inverse is the
// relative rotation itself.
Quat FromBulletAngles(const btVector3& xyz) {
    btQuaternion qx(btVector3(1, 0, 0), xyz.x());
    btQuaternion qy(btVector3(0, 1, 0), xyz.y());
    btQuaternion qz(btVector3(0, 0, 1), xyz.z());
    return FromBt((qx * qy * qz).inverse());
}

// Y is held inside +-90 degrees: the X-Y-Z decomposition is singular there.
constexpr float kMaxAngularY = 89.0f;

} // namespace

// The angular limits as the joint's settings give them.
AngularLimits PhysicsSystem::Impl::LimitsOf(const ConfigurableJoint& cj) {
    // The sign of a Y or Z limit does not matter, and Y is capped: -30 gives -30..30, while 120
    // gives -89..89.
    float y = std::min(std::fabs(cj.angularYLimit_), kMaxAngularY);
    float z = std::fabs(cj.angularZLimit_);
    // The X limits may come in either order: a low of 40 with a high of -10 still gives -10..40.
    return {{std::min(cj.lowAngularXLimit_, cj.highAngularXLimit_), -y, -z},
            {std::max(cj.lowAngularXLimit_, cj.highAngularXLimit_), y, z}};
}

void PhysicsSystem::Impl::ApplyLimits(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c) {
    const ConfigurableJointMotion linear[3] = {cj.xMotion_, cj.yMotion_, cj.zMotion_};
    for (int axis = 0; axis < 3; ++axis) {
        switch (linear[axis]) {
        case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
        case ConfigurableJointMotion::Limited: c.setLimit(axis, -cj.linearLimit_, cj.linearLimit_); break;
        case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break; // lower above upper: free
        }
    }
    const ConfigurableJointMotion angular[3] = {cj.angularXMotion_, cj.angularYMotion_, cj.angularZMotion_};
    const AngularLimits limits = LimitsOf(cj);
    for (int axis = 0; axis < 3; ++axis) {
        switch (angular[axis]) {
        case ConfigurableJointMotion::Locked: c.setLimit(3 + axis, 0, 0); break;
        case ConfigurableJointMotion::Limited: // in Bullet's mirrored angles
            // Negating a range also swaps its ends: -10..40 degrees here becomes -40..10 for
            // Bullet.
            c.setLimit(3 + axis, -limits.hi[axis] * Mathf::Deg2Rad, -limits.lo[axis] * Mathf::Deg2Rad);
            break;
        case ConfigurableJointMotion::Free: c.setLimit(3 + axis, 1, -1); break;
        }
    }
}

// Springs toward the target rotation and motors toward the target angular velocity.
void PhysicsSystem::Impl::ApplyDrives(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c) {
    // These are the angles Bullet measures when the relative rotation equals the target, so they
    // go in as they are, without the sign change the velocity below needs.
    btVector3 eq = BulletAngles(btMatrix3x3(ToBt(cj.targetRotation_.Normalized())));
    for (int i = 0; i < 3; ++i) {
        // Slerp mode uses one drive for all three axes; otherwise X has its own and Y and Z share
        // one.
        const JointDrive& d = cj.rotationDriveMode_ == RotationDriveMode::Slerp ? cj.slerpDrive_
                              : i == 0                                          ? cj.angularXDrive_
                                                                                : cj.angularYZDrive_;
        int dof = 3 + i;
        // Damping works through Bullet's spring, so a damper alone also enables it, with zero
        // stiffness.
        bool spring = d.positionSpring > 0 || d.positionDamper > 0;
        c.enableSpring(dof, spring);
        if (spring) {
            // The last argument lets Bullet limit stiffness and damping that are too high for the
            // time step to stay stable.
            c.setStiffness(dof, std::max(0.0f, d.positionSpring), true);
            c.setDamping(dof, std::max(0.0f, d.positionDamper), true);
            c.setEquilibriumPoint(dof, eq[i]);
        }
        float tv = cj.targetAngularVelocity_[i];
        // A motor with a target velocity of zero would act as a brake, so zero switches it off.
        bool motor = tv != 0 && d.maximumForce > 0;
        c.enableMotor(dof, motor);
        if (motor) {
            // Bullet's angles run opposite to ours: a target of 2 is set as -2.
            c.setTargetVelocity(dof, -tv);
            c.setMaxMotorForce(dof, std::min(d.maximumForce, 1e6f));
        }
    }
}

// Projection of the anchor: the part of its error (`b` from `a`) that the linear freedoms do not
// allow moves the body back, when it is over the projection distance. True if it moved.
bool PhysicsSystem::Impl::ProjectAnchor(const ConfigurableJoint& cj, const btTransform& a, const btTransform& frameB,
                                        btTransform& bWorld, btTransform& b) {
    // The error is taken in the joint's own axes, so each component matches one linear freedom.
    btVector3 errLocal = a.getBasis().transpose() * (b.getOrigin() - a.getOrigin());
    // Starts as the whole error, so a Free axis is never corrected. With a limit of 0.1, an X
    // error of 0.25 on a Limited axis leaves 0.1 allowed and 0.15 to correct.
    btVector3 allowed = errLocal;
    const ConfigurableJointMotion lin[3] = {cj.xMotion_, cj.yMotion_, cj.zMotion_};
    for (int i = 0; i < 3; ++i) {
        if (lin[i] == ConfigurableJointMotion::Locked) allowed[i] = 0;
        if (lin[i] == ConfigurableJointMotion::Limited) allowed[i] = std::clamp(allowed[i], -cj.linearLimit_, cj.linearLimit_);
    }
    btVector3 correction = a.getBasis() * (errLocal - allowed);
    // The projection distance only decides whether to act. Once it is exceeded the whole
    // correction is applied, not just the part beyond the distance.
    if (correction.length() <= std::max(0.0f, cj.projectionDistance_)) return false;
    bWorld.setOrigin(bWorld.getOrigin() - correction);
    // ProjectTurn pivots on this frame's origin, so it has to follow the body's move.
    b = bWorld * frameB;
    return true;
}

// Projection of the rotation: a body turned past the limits by more than the projection angle
// is turned back onto them about its anchor. True if it turned.
bool PhysicsSystem::Impl::ProjectTurn(const ConfigurableJoint& cj, const btTransform& a, const btTransform& frameB,
                                      btTransform& bWorld, const btTransform& b) {
    btMatrix3x3 rel = a.getBasis().transpose() * b.getBasis();
    btVector3 clamped = -BulletAngles(rel); // our angles, as currentAngles() reports them
    const ConfigurableJointMotion ang[3] = {cj.angularXMotion_, cj.angularYMotion_, cj.angularZMotion_};
    const AngularLimits limits = LimitsOf(cj);
    for (int i = 0; i < 3; ++i) {
        if (ang[i] == ConfigurableJointMotion::Locked) clamped[i] = 0;
        if (ang[i] == ConfigurableJointMotion::Limited)
            clamped[i] = std::clamp(clamped[i], limits.lo[i] * Mathf::Deg2Rad, limits.hi[i] * Mathf::Deg2Rad);
    }
    btQuaternion relBt;
    rel.getRotation(relBt);
    Quat clampedQ = FromBulletAngles(-clamped);
    // The slack of 0.001 keeps rounding in the trip through angles from counting as an error when
    // the projection angle is zero.
    if (Quat::Angle(FromBt(relBt), clampedQ) <= std::max(0.0f, cj.projectionAngle_) + 1e-3f) return false;
    btMatrix3x3 newB = a.getBasis() * btMatrix3x3(ToBt(clampedQ));
    // The joint frame's basis is the body's basis times frameB's, so the body's basis follows by
    // multiplying with the transpose, which is the inverse of a rotation.
    btMatrix3x3 bodyBasis = newB * frameB.getBasis().transpose();
    btVector3 anchor = b.getOrigin();
    bWorld.setBasis(bodyBasis);
    // Places the origin so that frameB's origin lands on the same anchor again; without this the
    // turn would swing the anchor away.
    bWorld.setOrigin(anchor - bodyBasis * frameB.getOrigin());
    return true;
}

// Adding a joint twice does nothing. If its bodies are not registered yet, the joint stays listed
// without a constraint, and a later BuildJoints tries again.
void PhysicsSystem::Impl::AddJoint(ConfigurableJoint& j) {
    if (j.proxy_) return;
    auto owned = MakeInPool<JointProxy>(jointProxyPool);
    owned->joint = &j;
    owned->ref = &j;
    j.proxy_ = owned.get();
    SetProjects(*owned, j.projectionMode_ == JointProjectionMode::PositionAndRotation);
    joints.push_back(std::move(owned));
    // BuildJoints returns at once unless this is set.
    jointsDirty = true;
    BuildJoints();
}

void PhysicsSystem::Impl::RemoveJoint(ConfigurableJoint& j) {
    JointProxy* p = j.proxy_;
    if (!p) return;
    // The constraint and the projection count are settled while the proxy still exists: the
    // bodies' lists hold raw pointers to it, and the erase below frees it.
    DestroyConstraint(*p);
    SetProjects(*p, false);
    j.proxy_ = nullptr;
    auto it = std::find_if(joints.begin(), joints.end(), [p](auto& u) { return u.get() == p; });
    assert(it != joints.end());
    joints.erase(it);
}

// With `rebuild` the joint takes the current pose as its new rest. Otherwise limits and drives
// change in place, and the bodies are woken because sleeping ones would not respond.
void PhysicsSystem::Impl::JointChanged(ConfigurableJoint& j, bool rebuild) {
    JointProxy* p = j.proxy_;
    if (!p) return;
    SetProjects(*p, j.projectionMode_ == JointProjectionMode::PositionAndRotation);
    if (rebuild) {
        DestroyConstraint(*p);
        p->captured = false;
        jointsDirty = true;
        BuildJoints();
    } else if (p->constraint) {
        ApplyJointSettings(*p);
        if (p->own) p->own->body->activate(true);
        if (p->connected) p->connected->body->activate(true);
    }
}

void PhysicsSystem::Impl::SetProjects(JointProxy& j, bool project) {
    // Setting the same value again must not count twice, as ProjectJoints relies on
    // projectingJoints to skip its work.
    if (j.project == project) return;
    j.project = project;
    projectingJoints += project ? 1 : -1;
}

void PhysicsSystem::Impl::JointTargetChanged(ConfigurableJoint& j) {
    JointProxy* p = j.proxy_;
    if (!p || !p->constraint) return;
    // As ApplyDrives sets them: the rest angles of the drives that have a spring.
    btGeneric6DofSpring2Constraint& c = *p->constraint;
    // Only SetTargetRotation calls this, with the rotation normalised already.
    btVector3 eq = BulletAngles(btMatrix3x3(ToBt(j.targetRotation_)));
    // A drive without a spring is skipped; ApplyDrives gives it the rest angle when it enables the
    // spring.
    for (int i = 0; i < 3; ++i)
        if (c.getRotationalLimitMotor(i)->m_enableSpring) c.setEquilibriumPoint(3 + i, eq[i]);
    if (p->own) p->own->body->activate(true);
    if (p->connected) p->connected->body->activate(true);
}

// Removes only the Bullet side. The proxy and its captured rest frames stay, so a constraint built
// again later keeps the same rest pose.
void PhysicsSystem::Impl::DestroyConstraint(JointProxy& j) {
    if (!j.constraint) return;
    // The world holds a plain pointer to the constraint, so it must let go before the reset below.
    dynamics->removeConstraint(j.constraint.get());
    if (j.own) std::erase(j.own->joints, &j);
    if (j.connected) std::erase(j.connected->joints, &j);
    j.constraint.reset();
    j.own = nullptr;
    j.connected = nullptr;
    jointsDirty = true;
}

void PhysicsSystem::Impl::BuildJoints() {
    if (!jointsDirty) return;
    // Cleared before the loop, so a joint that cannot be built waits until something marks the
    // list dirty again, rather than being retried on each call.
    jointsDirty = false;
    for (auto& j : joints)
        if (!j->constraint) TryBuildJoint(*j);
}

btTransform PhysicsSystem::Impl::FrameInA(const JointProxy& j) const {
    if (!j.connected) return j.frameConnected;
    btTransform f = j.frameConnected;
    // Stored frames start at the object's origin, but Bullet's body frame sits at the centre of
    // mass. An anchor at height 1 with the centre at 0.25 becomes 0.75.
    f.setOrigin(f.getOrigin() - ToBt(j.connected->com));
    return f;
}

// Needs `own` to be set, so it may be called only for a joint that is built or being built.
btTransform PhysicsSystem::Impl::FrameInB(const JointProxy& j) const {
    btTransform f = j.frameOwn;
    f.setOrigin(f.getOrigin() - ToBt(j.own->com));
    return f;
}

// Applies a changed centre of mass to a live constraint without taking the rest pose again.
void PhysicsSystem::Impl::UpdateJointFrames(JointProxy& j) {
    if (j.constraint) j.constraint->setFrames(FrameInA(j), FrameInB(j));
}

// The pose now is the joint's rest: its frame on its own body and on the connected one (or the
// world), with the connected anchor configured from it when the joint asks for that.
void PhysicsSystem::Impl::CaptureRestFrames(JointProxy& j, const BodyProxy& own, const BodyProxy* conn) {
    ConfigurableJoint& cj = *j.joint;
    const Transform& ot = own.rb->transform();
    Pose o = ObjectPose(ot);
    Vec3 x = cj.axis_.Normalized();
    // A normalised axis has squared length 1, so anything under 0.5 means there was no usable
    // direction.
    if (x.LengthSquared() < 0.5f) x = Vec3::Right();
    Vec3 y = Vec3::ProjectOnPlane(cj.secondaryAxis_, x).Normalized();
    // A secondary axis parallel to X projects to nothing. Up replaces it, or forward when X is
    // nearly vertical: for X = (0, 1, 0) up would vanish too.
    if (y.LengthSquared() < 0.5f) y = Vec3::ProjectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), x).Normalized();
    Quat jointLocal = Quat::FromBasis(x, y, Vec3::Cross(x, y));
    Quat jointWorld = o.rotation * jointLocal;
    Vec3 anchorWorld = ot.TransformPoint(cj.anchor_);
    j.frameOwn = ToBt(o.rotation.Inverse() * (anchorWorld - o.position), jointLocal);
    Vec3 connAnchorWorld = anchorWorld;
    if (conn) {
        const Transform& ct = conn->rb->transform();
        Pose c = ObjectPose(ct);
        // The computed anchor is written back to the component. A configured one may lie away from
        // this body's anchor, and the joint then starts with that offset as its linear error.
        if (cj.autoConfigureConnectedAnchor_) cj.connectedAnchor_ = ct.InverseTransformPoint(anchorWorld);
        else connAnchorWorld = ct.TransformPoint(cj.connectedAnchor_);
        // Both frames take their rotation from the same jointWorld, so the joint's angles are zero
        // in the captured pose.
        j.frameConnected = ToBt(c.rotation.Inverse() * (connAnchorWorld - c.position), c.rotation.Inverse() * jointWorld);
    } else {
        if (cj.autoConfigureConnectedAnchor_) cj.connectedAnchor_ = anchorWorld;
        else connAnchorWorld = cj.connectedAnchor_;
        j.frameConnected = ToBt(connAnchorWorld, jointWorld);
    }
    j.captured = true;
}

bool PhysicsSystem::Impl::TryBuildJoint(JointProxy& j) {
    ConfigurableJoint& cj = *j.joint;
    Rigidbody* ownRb = cj.GetComponent<Rigidbody>();
    // Failing here or below leaves the proxy untouched, so the joint can be tried again later.
    if (!ownRb || !ownRb->proxy_) return false;
    BodyProxy* own = ownRb->proxy_;
    BodyProxy* conn = nullptr;
    // A connected body that was set but is gone or not registered leaves the joint unbuilt; it
    // does not fall back to the world.
    if (cj.connectedBody_.Identity()) {
        Rigidbody* other = cj.connectedBody_.get();
        if (!other || !other->proxy_ || other->proxy_ == own) return false;
        conn = other->proxy_;
    }
    // Captured once, so a joint rebuilt after its body left and came back does not take a drifted
    // pose as its rest.
    if (!j.captured) CaptureRestFrames(j, *own, conn);
    // Both links must be set before FrameInA and FrameInB run below, as they read the centres of
    // mass through them.
    j.own = own;
    j.connected = conn;
    btRigidBody& rbA = conn ? *conn->body : btTypedConstraint::getFixedBody();
    // RO_XYZ is the rotation order that BulletAngles decomposes, so limits, targets and projection
    // agree on what each axis means.
    j.constraint = MakeInPool<btGeneric6DofSpring2Constraint>(constraintPool, rbA, *own->body, FrameInA(j), FrameInB(j), RO_XYZ);
    ApplyJointSettings(j);
    dynamics->addConstraint(j.constraint.get(), !cj.enableCollision_);
    // Back links from the bodies, which DestroyConstraint erases again.
    own->joints.push_back(&j);
    if (conn) conn->joints.push_back(&j);
    return true;
}

void PhysicsSystem::Impl::ApplyJointSettings(JointProxy& j) {
    ApplyLimits(*j.joint, *j.constraint);
    ApplyDrives(*j.joint, *j.constraint);
}

Vec3 PhysicsSystem::Impl::JointAngles(const JointProxy& j) const {
    if (!j.constraint) return {};
    // Bullet's stored angles date from its last update, so they are refreshed from the bodies'
    // present poses before being read.
    j.constraint->calculateTransforms();
    return {-j.constraint->getAngle(0) * Mathf::Rad2Deg, -j.constraint->getAngle(1) * Mathf::Rad2Deg,
            -j.constraint->getAngle(2) * Mathf::Rad2Deg};
}

void PhysicsSystem::Impl::ProjectJoints() {
    if (projectingJoints == 0) return;
    for (auto& jp : joints) {
        JointProxy& j = *jp;
        // Only the joint's own body is ever moved, so a kinematic one is left where it was put.
        if (!j.project || !j.constraint || !j.own || j.own->kinematic) continue;
        ConfigurableJoint& cj = *j.joint;
        btRigidBody& bodyB = *j.own->body;
        // Read afresh for each joint, so a joint later in the list sees bodies that earlier ones
        // have moved.
        btTransform a = j.connected ? j.connected->body->getWorldTransform() * FrameInA(j) : FrameInA(j);
        btTransform frameB = FrameInB(j);
        btTransform bWorld = bodyB.getWorldTransform();
        btTransform b = bWorld * frameB;
        // The anchor goes first, because the turn then pivots about its corrected place. Both work
        // on a copy of the body's pose.
        bool moved = ProjectAnchor(cj, a, frameB, bWorld, b);
        moved |= ProjectTurn(cj, a, frameB, bWorld, b);
        if (moved) {
            bodyB.setWorldTransform(bWorld);
            // The interpolation pose must follow, or motion smoothed between steps would still
            // start from the old place.
            bodyB.setInterpolationWorldTransform(bWorld);
        }
    }
}

} // namespace engine
