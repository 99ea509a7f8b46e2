// Bodies: a rigidbody's Bullet body, built from the solid colliders on and below its object
// (one compound, mass spread by volume), its motion settings, and membership of the world.

#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------
// World membership

void PhysicsSystem::Impl::WakeTouching(const btCollisionObject* o) {
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : m->getBody1() == o ? m->getBody0() : nullptr;
        if (other && other->getActivationState() == ISLAND_SLEEPING) const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void PhysicsSystem::Impl::AddToWorld(BodyProxy& b) {
    if (b.inWorld) return;
    dynamics->addRigidBody(b.body.get());
    b.inWorld = true;
    ApplyGravity(b);
}

void PhysicsSystem::Impl::RemoveFromWorld(BodyProxy& b) {
    if (!b.inWorld) return;
    WakeTouching(b.body.get()); // what rested on it must not hang in the air
    dynamics->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsSystem::Impl::AddToWorld(ColliderProxy& p) {
    if (p.inWorld || !p.object) return;
    dynamics->addCollisionObject(p.object.get());
    p.inWorld = true;
}

void PhysicsSystem::Impl::RemoveFromWorld(ColliderProxy& p) {
    if (!p.inWorld) return;
    WakeTouching(p.object.get());
    dynamics->removeCollisionObject(p.object.get());
    p.inWorld = false;
}

// ---------------------------------------------------------------------------------------------
// Shape, mass and motion

void PhysicsSystem::Impl::ApplyGravity(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (rb.useGravity() && !rb.isKinematic()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(settings.gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsSystem::Impl::UpdateLayerBits(BodyProxy& b) {
    b.layerBits = 0;
    b.collideMask = 0;
    for (ColliderProxy* c : b.solids) {
        b.layerBits |= 1u << c->layer;
        b.collideMask |= LayerMaskRow(c->layer);
    }
}

namespace {

// A solid part in the body object's rotated frame, with its share of the mass (by volume).
struct Part {
    Vec3 pos;
    Quat rot;
    float weight;
};

void PlaceParts(const BodyProxy& b, const Pose& o, std::vector<Part>& parts) {
    Quat inv = o.rotation.Inverse();
    parts.clear();
    parts.reserve(b.solids.size());
    float totalVolume = 0;
    for (const ColliderProxy* c : b.solids) totalVolume += c->volume;
    for (const ColliderProxy* c : b.solids) {
        Pose s = ShapePose(*c->collider, c->collider->Shape().center);
        float w = totalVolume > 1e-12f ? c->volume / totalVolume : 1.0f / static_cast<float>(b.solids.size());
        parts.push_back({inv * (s.position - o.position), (inv * s.rotation).Normalized(), w});
    }
}

// A part's inertia about the centre of mass, for its pose `local` there: the diagonal of
// R I R^T plus the parallel axes.
btVector3 PartInertia(const ColliderProxy& c, const btTransform& local, float mass) {
    btVector3 li(0, 0, 0);
    if (!c.concave) c.shape->calculateLocalInertia(mass, li);
    btMatrix3x3 r = local.getBasis();
    btMatrix3x3 rotated = r.scaled(li) * r.transpose();
    btVector3 d = local.getOrigin();
    return btVector3(rotated[0][0] + mass * (d.y() * d.y() + d.z() * d.z()),
                     rotated[1][1] + mass * (d.x() * d.x() + d.z() * d.z()),
                     rotated[2][2] + mass * (d.x() * d.x() + d.y() * d.y()));
}

// The compound of the body's solids around their centre of mass `com`, with each part's child
// index and pose on the body; the inertia of the whole for mass 1 goes to `inertia`.
std::unique_ptr<btCompoundShape> BuildCompound(BodyProxy& b, const std::vector<Part>& parts, Vec3 com, btVector3& inertia) {
    auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
    inertia.setValue(0, 0, 0);
    b.solidsOnOwnObject = true;
    b.soleSolid = b.solids.size() == 1 ? b.solids[0] : nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        ColliderProxy& c = *b.solids[i];
        b.solidsOnOwnObject &= c.transform == b.transform;
        btTransform local = ToBt(parts[i].pos - com, parts[i].rot);
        c.localPose = ToBt(parts[i].pos, parts[i].rot);
        compound->addChildShape(local, c.shape.get());
        c.childIndex = static_cast<int>(i);
        inertia += PartInertia(c, local, parts[i].weight);
    }
    return compound;
}

} // namespace

void PhysicsSystem::Impl::RebuildBody(BodyProxy& b) {
    FlushBodySteps();
    polledCollidersDirty = true;
    RemoveFromWorld(b);
    const Transform& t = b.rb->transform();
    Pose o = ObjectPose(t);
    // Kept between rebuilds: a body switched between kinematic and dynamic (a head turn at
    // every hit) is rebuilt without allocating its list of parts.
    thread_local std::vector<Part> parts;
    PlaceParts(b, o, parts);
    Vec3 com;
    for (const Part& p : parts) com += p.pos * p.weight;
    btVector3 inertia;
    std::unique_ptr<btCompoundShape> compound = BuildCompound(b, parts, com, inertia);
    if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
    if (parts.empty()) b.placeholder->calculateLocalInertia(1, inertia);
    // Guard against degenerate parts (points, flat meshes).
    inertia.setMax(btVector3(1e-6f, 1e-6f, 1e-6f));
    b.unitInertia = inertia;
    // A single part at the centre of mass is used as it is: Bullet sweeps only convex body
    // shapes for continuous detection, and the compound adds nothing there.
    btCollisionShape* shape = compound.get();
    if (parts.empty()) shape = b.placeholder.get();
    else if (parts.size() == 1 && !b.solids[0]->concave && SamePose(compound->getChildTransform(0), btTransform::getIdentity()))
        shape = DirectShape(*b.solids[0]);
    b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    b.com = com;
    btTransform world = ToBt(o.position + o.rotation * com, o.rotation);
    b.body->setWorldTransform(world);
    b.body->setInterpolationWorldTransform(world);
    b.version = t.changeVersion();
    UpdateLayerBits(b);
    ApplyMotion(b);
    for (JointProxy* j : b.joints) UpdateJointFrames(*j);
    AddToWorld(b);
}

void PhysicsSystem::Impl::ApplyMotion(BodyProxy& b) {
    FlushBodySteps();
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    b.kinematic = rb.isKinematic();
    b.drag = rb.drag();
    b.angularDrag = rb.angularDrag();
    b.maxAngularVelocity = std::max(0.0f, rb.maxAngularVelocity());
    int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb.isKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(rb.mass(), b.unitInertia * rb.mass());
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    body.setDamping(0, 0); // drag is applied by the system, in the engine's own terms
    body.setAngularFactor(rb.freezeRotation() ? 0.0f : 1.0f);
    body.setSleepingThresholds(settings.sleepLinearVelocity, settings.sleepAngularVelocity);
    body.setFriction(0.6f);
    ApplyContinuousDetection(b);
    ApplyGravity(b);
}

// Continuous detection: sweep a sphere a bit smaller than the body's thinnest extent.
void PhysicsSystem::Impl::ApplyContinuousDetection(BodyProxy& b) {
    btRigidBody& body = *b.body;
    if (b.rb->collisionDetectionMode() == CollisionDetectionMode::Discrete || b.solids.empty()) {
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
        return;
    }
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 e = (hi - lo) * 0.5f;
    float r = std::max(1e-3f, std::min({e.x(), e.y(), e.z()}));
    body.setCcdMotionThreshold(r * 0.5f);
    body.setCcdSweptSphereRadius(r * 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsSystem::Impl::AddBody(Rigidbody& rb) {
    if (rb.proxy_) return;
    auto owned = MakeInPool<BodyProxy>(bodyProxyPool);
    BodyProxy& b = *owned;
    b.rb = &rb;
    b.transform = &rb.transform();
    b.ref = &rb;
    b.placeholder = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b.placeholder.get(), btVector3(1, 1, 1));
    b.body = MakeInPool<btRigidBody>(bodyPool, info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    b.depth = Depth(rb.transform());
    depthOrderDirty = true;
    rb.proxy_ = &b;
    FlushBodySteps();
    bodies.push_back(std::move(owned));

    AdoptCollidersBelow(b);
    RebuildBody(b);
    if (!rb.isKinematic()) {
        b.body->setLinearVelocity(ToBt(rb.velocity_));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    jointsDirty = true;
    BuildJoints();
}

// The colliders below a new body whose nearest body is now this one move onto it. Its solid
// parts are only listed: the caller builds the body once with all of them.
void PhysicsSystem::Impl::AdoptCollidersBelow(BodyProxy& b) {
    const Transform& bt = b.rb->transform();
    for (auto& c : colliders) {
        if (!c->collider->transform().IsChildOf(bt)) continue;
        BodyProxy* nb = FindBody(c->collider->transform());
        if (nb == c->body) continue;
        Detach(*c);
        c->body = nb;
        if (!BuildShape(*c)) continue;
        if (c->trigger || nb != &b) Attach(*c);
        else b.solids.push_back(c.get());
    }
}

void PhysicsSystem::Impl::RemoveBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (!b) return;
    rb.velocity_ = FromBt(b->body->getLinearVelocity());
    rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
    std::vector<JointProxy*> js = b->joints;
    for (JointProxy* j : js) DestroyConstraint(*j);
    RemoveFromWorld(*b);
    rb.proxy_ = nullptr;
    RehomeParts(*b);
    auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& u) { return u.get() == b; });
    assert(it != bodies.end());
    FlushBodySteps();
    bodies.erase(it);
    polledCollidersDirty = true;
    jointsDirty = true;
}

// The colliders of a body that leaves go to the next body up, or become static.
void PhysicsSystem::Impl::RehomeParts(BodyProxy& b) {
    std::vector<ColliderProxy*> parts = b.solids;
    parts.insert(parts.end(), b.triggers.begin(), b.triggers.end());
    b.solids.clear();
    b.soleSolid = nullptr;
    for (ColliderProxy* c : b.triggers) {
        RemoveFromWorld(*c);
        c->object.reset();
    }
    b.triggers.clear();
    for (ColliderProxy* c : parts) {
        DropPairs(c->id);
        c->childIndex = -1;
        c->body = FindBody(c->collider->transform());
        if (BuildShape(*c)) Attach(*c);
    }
}

void PhysicsSystem::Impl::BodyMotionChanged(BodyProxy& b) {
    // Concave meshes are allowed only while kinematic: rebuild the parts' shapes too.
    bool anyMesh = false;
    for (ColliderProxy* c : b.solids) anyMesh |= c->collider->Shape().kind == ColliderShape::Kind::Mesh;
    if (anyMesh)
        for (ColliderProxy* c : b.solids) BuildShape(*c);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    RebuildBody(b);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->activate(true);
}

void PhysicsSystem::Impl::BodyMassChanged(BodyProxy& b) {
    if (b.rb->isKinematic()) return;
    b.body->setMassProps(b.rb->mass(), b.unitInertia * b.rb->mass());
    b.body->updateInertiaTensor();
    ApplyGravity(b);
}

void PhysicsSystem::Impl::BodySettingsChanged(BodyProxy& b) {
    ApplyMotion(b);
    b.body->activate(true);
}

} // namespace engine
