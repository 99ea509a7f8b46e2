#include "platform/physics/PhysicsSystem.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefetch.hpp"
#include "platform/core/World.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

// Broadphase pair filter: layers, static pairs, parts of one body, ignored collider pairs.
class OverlapFilter final : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(const PhysicsSystem::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return impl_.ObjectsMayCollide(*a, *b);
    }

private:
    const PhysicsSystem::Impl& impl_;
};

namespace {

ColliderProxy* ProxyOfShape(const btCollisionShape* s) { return s ? static_cast<ColliderProxy*>(s->getUserPointer()) : nullptr; }

// The collider of every contact point on `o` when it does not depend on the point: a collider's
// own object, or a body of one part. nullptr otherwise.
ColliderProxy* WholeObjectCollider(const btCollisionObject* o) {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyProxy*>(o->getUserPointer())->soleSolid;
    return nullptr;
}

// The collider behind a (possibly nested) collision wrapper: compound child, mesh triangle...
// A shared shape names none: then it is the whole shape of the object it sits on.
ColliderProxy* ProxyOfWrapper(const btCollisionObjectWrapper* w) {
    const btCollisionObjectWrapper* top = w;
    for (; w; w = w->m_parent) {
        if (ColliderProxy* p = ProxyOfShape(w->getCollisionShape())) return p;
        top = w;
    }
    return top ? WholeObjectCollider(top->getCollisionObject()) : nullptr;
}

// Compound children are filtered one by one; both shapes carry their collider.
bool ChildShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    ColliderProxy* pa = ProxyOfShape(a);
    ColliderProxy* pb = ProxyOfShape(b);
    if (!pa || !pb || pa->impl != pb->impl) return true;
    return pa->impl->CollidersMayCollide(*pa, *pb);
}

// Friction and bounce are the average of the two colliders'; the contact also remembers which
// collider each side was, so events name the exact parts of compound bodies. A proxy reached
// through a shape belongs to a live collider: removing the collider takes the shape away.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int,
                    int) {
    ColliderProxy* a = ProxyOfWrapper(w0);
    ColliderProxy* b = ProxyOfWrapper(w1);
    if (a && b) {
        assert(IsAlive(a->collider) && IsAlive(b->collider));
        cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
        cp.m_combinedRestitution = 0.5f * (a->bounciness + b->bounciness);
    }
    cp.m_partId0 = a ? a->id : 0;
    cp.m_partId1 = b ? b->id : 0;
    return true;
}

void InstallGlobalCallbacks() {
    gContactAddedCallback = &OnContactAdded;
    gCompoundChildShapePairCallback = &ChildShapePairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildShapePairAllowed;
}

// The 6-dof joint measures its angles on the transposed relative rotation: Bullet's angles
// (x', y', z') satisfy R^T = Rx(x') Ry(y') Rz(z'). Ours are their negatives, so a positive
// angle turns this body positively about the joint axis: R = Rz(z) Ry(y) Rx(x).
btVector3 BulletAngles(const btMatrix3x3& relative) {
    btVector3 xyz(0, 0, 0);
    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(relative, xyz);
    return xyz;
}

Quat FromBulletAngles(const btVector3& xyz) {
    btQuaternion qx(btVector3(1, 0, 0), xyz.x());
    btQuaternion qy(btVector3(0, 1, 0), xyz.y());
    btQuaternion qz(btVector3(0, 0, 1), xyz.z());
    return FromBt((qx * qy * qz).inverse());
}

struct Pose {
    Vec3 position;
    Quat rotation;
};

Pose ObjectPose(const Transform& t) { return {t.position(), t.rotation()}; }

// World pose of a collider's shape: the object's pose moved by the (scaled) centre.
Pose ShapePose(const Collider& c, Vec3 center) {
    const Transform& t = c.transform();
    return {t.TransformPoint(center), t.rotation()};
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// How many bodies ahead the per-step loops ask for the records they will read (see
// Prefetch.hpp): far enough for a record to arrive while the bodies in between are handled.
constexpr size_t kBodiesAhead = 8;

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(qa.dot(qb)) > 1.0f - 1e-7f;
}

} // namespace
} // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Set-up

PhysicsSystem::Impl::Impl(PhysicsSystem& o, World& w) : owner(o), world(w), settings(PhysicsSettings::Global()) {
    InstallGlobalCallbacks();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<OverlapFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    dynamics->setGravity(ToBt(settings.gravity));
    dynamics->getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
    dynamics->setForceUpdateAllAabbs(true);
}

PhysicsSystem::Impl::~Impl() {
    // Constraints first, then bodies and objects, then the world that held them.
    for (auto& j : joints) DestroyConstraint(*j);
    for (auto& b : bodies) RemoveFromWorld(*b);
    for (auto& c : colliders) RemoveFromWorld(*c);
    for (auto& j : joints)
        if (ConfigurableJoint* cj = j->ref.get()) cj->proxy_ = nullptr;
    for (auto& b : bodies)
        if (Rigidbody* rb = b->ref.get()) rb->proxy_ = nullptr;
    for (auto& c : colliders)
        if (Collider* col = c->ref.get()) col->proxy_ = nullptr;
    joints.clear();
    bodies.clear();
    polledColliders.clear();
    colliders.clear();
    dynamics.reset();
}

PhysicsSystem::PhysicsSystem(World& world) : world_(world), impl_(std::make_unique<Impl>(*this, world)) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnFixedStep(float dt) { impl_->Step(dt); }
const PhysicsSettings& PhysicsSystem::settings() const { return impl_->settings; }
Vec3 PhysicsSystem::gravity() const { return impl_->settings.gravity; }
void PhysicsSystem::SetGravity(Vec3 g) { impl_->SetGravity(g); }
bool PhysicsSystem::queriesHitTriggers() const { return impl_->settings.queriesHitTriggers; }
void PhysicsSystem::SetQueriesHitTriggers(bool hit) { impl_->settings.queriesHitTriggers = hit; }

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31, got ", a, " and ", b);
        return;
    }
    impl_->SetLayerCollision(a, b, !ignore);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (impl_->settings.layerCollisionMasks[static_cast<size_t>(a)] & (1u << b)) == 0;
}

void PhysicsSystem::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    impl_->SetIgnoreCollision(a, b, ignore);
}
bool PhysicsSystem::GetIgnoreCollision(const Collider& a, const Collider& b) const { return impl_->IsIgnored(&a, &b); }

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction triggers) {
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    std::vector<RaycastHit> hits;
    if (!impl_->Raycast(origin, direction, maxDistance, mask, hitTriggers, hits, false)) return false;
    if (hit) *hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                  QueryTriggerInteraction triggers) {
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    std::vector<RaycastHit> hits;
    impl_->Raycast(origin, direction, maxDistance, mask, hitTriggers, hits, true);
    return hits;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, LayerMask mask, QueryTriggerInteraction triggers) {
    bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? impl_->settings.queriesHitTriggers
                                                                      : triggers == QueryTriggerInteraction::Collide;
    return impl_->OverlapSphere(center, radius, mask, hitTriggers);
}

void PhysicsSystem::SyncTransforms() { impl_->Sync(); }
const PhysicsStepTimes& PhysicsSystem::stepTimes() const { return impl_->stepTimes; }
void PhysicsSystem::ResetStepTimes() { impl_->stepTimes = {}; }
int PhysicsSystem::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsSystem::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsSystem::jointCount() const {
    int n = 0;
    for (auto& j : impl_->joints) n += j->constraint ? 1 : 0;
    return n;
}
int PhysicsSystem::touchingPairCount() const { return static_cast<int>(impl_->touching.size()); }

// ---------------------------------------------------------------------------------------------
// Filters

bool PhysicsSystem::Impl::ObjectsMayCollide(const btCollisionObject& a, const btCollisionObject& b) const {
    struct Side {
        uint32_t bits = 0, mask = 0;
        const BodyProxy* body = nullptr;
        const ColliderProxy* single = nullptr;
        bool known = false;
    };
    auto describe = [this](const btCollisionObject& o) {
        Side s;
        if (o.getUserIndex() == kBodyObject) {
            auto* bp = static_cast<const BodyProxy*>(o.getUserPointer());
            s = {bp->layerBits, bp->collideMask, bp, bp->soleSolid, true};
        } else if (o.getUserIndex() == kColliderObject) {
            auto* c = static_cast<const ColliderProxy*>(o.getUserPointer());
            s = {1u << c->layer, LayerMaskRow(c->layer), c->body, c, true};
        }
        return s;
    };
    Side sa = describe(a), sb = describe(b);
    if (!sa.known || !sb.known) return true;
    if (!sa.body && !sb.body) return false;          // two static colliders never meet
    if (sa.body && sa.body == sb.body) return false; // parts of one body
    if (!(sa.bits & sb.mask) || !(sb.bits & sa.mask)) return false;
    if (sa.single && sb.single && IsIgnored(sa.single->collider, sb.single->collider)) return false;
    return true;
}

bool PhysicsSystem::Impl::CollidersMayCollide(const ColliderProxy& a, const ColliderProxy& b) const {
    if (a.body && a.body == b.body) return false;
    if (!(LayerMaskRow(a.layer) & (1u << b.layer))) return false;
    return !IsIgnored(a.collider, b.collider);
}

bool PhysicsSystem::Impl::IsIgnored(const Collider* a, const Collider* b) const {
    if (ignoredPairs.empty()) return false;
    // The broadphase asks this whenever bounds meet again. A collider's partners are few as a
    // rule (the other parts of its ragdoll): scan them rather than walk the ordered set.
    auto it = ignoredPartners.find(a);
    if (it == ignoredPartners.end()) return false;
    const std::vector<const Collider*>& partners = it->second;
    if (partners.size() <= 32) return std::find(partners.begin(), partners.end(), b) != partners.end();
    if (b < a) std::swap(a, b);
    return ignoredPairs.count({a, b}) != 0;
}

void PhysicsSystem::Impl::SetIgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    const Collider* x = &a;
    const Collider* y = &b;
    if (x == y) return;
    if (y < x) std::swap(x, y);
    auto unlink = [this](const Collider* from, const Collider* partner) {
        auto it = ignoredPartners.find(from);
        if (it == ignoredPartners.end()) return;
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), partner), v.end());
        if (v.empty()) ignoredPartners.erase(it);
    };
    if (ignore) {
        if (ignoredPairs.insert({x, y}).second) {
            ignoredPartners[x].push_back(y);
            ignoredPartners[y].push_back(x);
        }
    } else if (ignoredPairs.erase({x, y})) {
        unlink(x, y);
        unlink(y, x);
    }
    for (const Collider* c : {x, y}) {
        ColliderProxy* p = c->proxy();
        if (!p) continue;
        if (p->object) p->refilter = true;
        else if (p->body) p->body->refilter = true;
        refilterPending = true;
    }
}

void PhysicsSystem::Impl::ForgetCollider(const Collider* c) {
    auto it = ignoredPartners.find(c);
    if (it == ignoredPartners.end()) return;
    std::vector<const Collider*> partners = std::move(it->second);
    ignoredPartners.erase(it);
    for (const Collider* other : partners) {
        ignoredPairs.erase(c < other ? std::pair{c, other} : std::pair{other, c});
        auto o = ignoredPartners.find(other);
        if (o == ignoredPartners.end()) continue;
        auto& v = o->second;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
        if (v.empty()) ignoredPartners.erase(o);
    }
}

void PhysicsSystem::Impl::SetLayerCollision(int a, int b, bool collide) {
    auto& m = settings.layerCollisionMasks;
    if (collide) {
        m[static_cast<size_t>(a)] |= 1u << b;
        m[static_cast<size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<size_t>(a)] &= ~(1u << b);
        m[static_cast<size_t>(b)] &= ~(1u << a);
    }
    refilterAll = true;
}

void PhysicsSystem::Impl::SetGravity(Vec3 g) {
    settings.gravity = g;
    dynamics->setGravity(ToBt(g));
    for (auto& b : bodies) ApplyGravity(*b);
}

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

// ---------------------------------------------------------------------------------------------
// Colliders

BodyProxy* PhysicsSystem::Impl::FindBody(const Transform& t) const {
    for (const Transform* x = &t; x; x = x->parent())
        if (Rigidbody* rb = x->gameObject().GetComponent<Rigidbody>(); rb && rb->proxy_) return rb->proxy_;
    return nullptr;
}

bool PhysicsSystem::Impl::BuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    ColliderShape s = c.Shape();
    Vec3 scale = Abs(c.transform().lossyScale());
    p.scale = c.transform().lossyScale();
    p.shape.reset();
    p.shared.reset();
    p.meshArrays.reset();
    p.meshVertices.clear();
    p.meshIndices.clear();
    p.concave = false;
    p.volume = 0;
    constexpr float kMin = 1e-3f;
    float maxScale = std::max({scale.x, scale.y, scale.z});
    using Kind = PrimitiveShape::Kind;
    PrimitiveShape primitive;
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        Vec3 h = Vec3::Scale(Abs(s.size), scale) * 0.5f;
        h = Vec3::Max(h, Vec3(kMin, kMin, kMin));
        // The margin sits inside the box; keep it small for thin boxes.
        primitive = {Kind::Box, ToBt(h), std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z}))};
        p.volume = 8 * h.x * h.y * h.z;
        break;
    }
    case ColliderShape::Kind::Sphere: {
        float r = std::max(kMin, std::fabs(s.radius) * maxScale);
        primitive = {Kind::Sphere, btVector3(r, 0, 0)};
        p.volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
        break;
    }
    case ColliderShape::Kind::Capsule: {
        int d = std::clamp(s.direction, 0, 2);
        float radial = d == 0 ? std::max(scale.y, scale.z) : (d == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y));
        float r = std::max(kMin, std::fabs(s.radius) * radial);
        float h = std::fabs(s.height) * scale[d];
        float cylinder = std::max(0.0f, h - 2 * r);
        primitive = {d == 0 ? Kind::CapsuleX : (d == 2 ? Kind::CapsuleZ : Kind::CapsuleY), btVector3(r, cylinder, 0)};
        p.volume = Mathf::PI * r * r * cylinder + 4.0f / 3.0f * Mathf::PI * r * r * r;
        break;
    }
    case ColliderShape::Kind::Mesh: {
        const CollisionMesh* m = s.mesh.get();
        if (!m || m->vertices.size() < 3 || m->triangles.size() < 3) {
            Log::Warning("MeshCollider on '", c.gameObject().name, "' has no mesh; it does not collide");
            return false;
        }
        for (uint32_t i : m->triangles)
            if (i >= m->vertices.size()) {
                Log::Error("MeshCollider on '", c.gameObject().name, "': triangle index ", i, " is out of range (",
                           m->vertices.size(), " vertices)");
                return false;
            }
        bool dynamic = p.body && !p.body->rb->isKinematic();
        if (s.convex || dynamic || p.trigger) {
            auto hull = std::make_unique<btConvexHullShape>();
            Vec3 sc = c.transform().lossyScale();
            Vec3 lo = Vec3::Scale(m->vertices[0], sc), hi = lo;
            for (const Vec3& v : m->vertices) {
                Vec3 sv = Vec3::Scale(v, sc);
                hull->addPoint(ToBt(sv), false);
                lo = Vec3::Min(lo, sv);
                hi = Vec3::Max(hi, sv);
            }
            hull->recalcLocalAabb();
            hull->setMargin(0.005f);
            Vec3 e = Vec3::Max(hi - lo, Vec3(kMin, kMin, kMin));
            p.volume = e.x * e.y * e.z;
            p.shape = std::move(hull);
        } else {
            Vec3 sc = c.transform().lossyScale();
            p.meshVertices.reserve(m->vertices.size() * 3);
            for (const Vec3& v : m->vertices) {
                Vec3 sv = Vec3::Scale(v, sc);
                p.meshVertices.insert(p.meshVertices.end(), {sv.x, sv.y, sv.z});
            }
            p.meshIndices.assign(m->triangles.begin(), m->triangles.begin() + static_cast<long>(m->triangles.size() / 3 * 3));
            p.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(p.meshIndices.size() / 3), p.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
                static_cast<int>(m->vertices.size()), p.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
            p.shape = std::make_unique<btBvhTriangleMeshShape>(p.meshArrays.get(), true);
            p.concave = true;
        }
        break;
    }
    }
    if (s.kind != ColliderShape::Kind::Mesh) {
        p.shape = primitive.Make();
        p.shared = shapeCache.Get(primitive);
    }
    p.shape->setUserPointer(&p);
    return true;
}

void PhysicsSystem::Impl::Attach(ColliderProxy& p) {
    polledCollidersDirty = true;
    if (!p.shape) return;
    if (p.body && !p.trigger) {
        p.body->solids.push_back(&p);
        RebuildBody(*p.body);
        return;
    }
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(DirectShape(p));
    obj->setUserPointer(&p);
    obj->setUserIndex(kColliderObject);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger riding on a body moves every step; a static collider only when game code moves it.
    flags |= p.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    obj->setCollisionFlags(flags);
    if (p.body) obj->forceActivationState(DISABLE_DEACTIVATION);
    Pose pose = ShapePose(*p.collider, p.collider->Shape().center);
    obj->setWorldTransform(ToBt(pose.position, pose.rotation));
    obj->setFriction(p.collider->friction());
    obj->setRestitution(p.collider->bounciness());
    p.object = std::move(obj);
    if (p.body) p.body->triggers.push_back(&p);
    AddToWorld(p);
}

void PhysicsSystem::Impl::Detach(ColliderProxy& p) {
    polledCollidersDirty = true;
    if (p.object) {
        RemoveFromWorld(p);
        if (p.body) std::erase(p.body->triggers, &p);
        p.object.reset();
    } else if (p.body) {
        auto& s = p.body->solids;
        if (std::find(s.begin(), s.end(), &p) != s.end()) {
            std::erase(s, &p);
            // Rebuild now: the compound must not keep the shape that is about to go.
            RebuildBody(*p.body);
        }
    }
    p.childIndex = -1;
}

void PhysicsSystem::Impl::AddCollider(Collider& c) {
    if (c.proxy_) return;
    auto owned = MakeInPool<ColliderProxy>(colliderProxyPool);
    ColliderProxy& p = *owned;
    p.id = nextId++;
    p.impl = this;
    p.collider = &c;
    p.transform = &c.transform();
    p.ref = &c;
    p.layer = c.gameObject().layer();
    p.trigger = c.isTrigger();
    p.friction = c.friction();
    p.bounciness = c.bounciness();
    p.version = c.transform().changeVersion();
    p.body = FindBody(c.transform());
    c.proxy_ = &p;
    byId[p.id] = &p;
    colliders.push_back(std::move(owned));
    polledCollidersDirty = true;
    if (BuildShape(p)) Attach(p);
}

void PhysicsSystem::Impl::RemoveCollider(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    DropPairs(p->id);
    Detach(*p);
    p->body = nullptr;
    byId.erase(p->id);
    c.proxy_ = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(), [p](auto& u) { return u.get() == p; });
    assert(it != colliders.end());
    colliders.erase(it);
    polledCollidersDirty = true;
}

void PhysicsSystem::Impl::ColliderShapeChanged(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    bool wasTrigger = p->trigger;
    Detach(*p);
    p->trigger = c.isTrigger();
    p->friction = c.friction();
    p->bounciness = c.bounciness();
    if (wasTrigger != p->trigger) DropPairs(p->id);
    p->version = c.transform().changeVersion();
    if (BuildShape(*p)) Attach(*p);
}

void PhysicsSystem::Impl::DropPairs(int id) {
    RemoveTouchingIf([id](const TouchingPair& t) { return t.lowId == id || t.highId == id; });
}

// ---------------------------------------------------------------------------------------------
// Bodies

void PhysicsSystem::Impl::UpdateLayerBits(BodyProxy& b) {
    b.layerBits = 0;
    b.collideMask = 0;
    for (ColliderProxy* c : b.solids) {
        b.layerBits |= 1u << c->layer;
        b.collideMask |= LayerMaskRow(c->layer);
    }
}

void PhysicsSystem::Impl::RebuildBody(BodyProxy& b) {
    polledCollidersDirty = true;
    RemoveFromWorld(b);
    const Transform& t = b.rb->transform();
    Pose o = ObjectPose(t);
    Quat inv = o.rotation.Inverse();

    // Parts in the object's rotated frame; mass spread by volume.
    struct Part {
        Vec3 pos;
        Quat rot;
        float weight;
    };
    std::vector<Part> parts;
    parts.reserve(b.solids.size());
    float totalVolume = 0;
    for (ColliderProxy* c : b.solids) totalVolume += c->volume;
    for (ColliderProxy* c : b.solids) {
        Pose s = ShapePose(*c->collider, c->collider->Shape().center);
        float w = totalVolume > 1e-12f ? c->volume / totalVolume : 1.0f / static_cast<float>(b.solids.size());
        parts.push_back({inv * (s.position - o.position), (inv * s.rotation).Normalized(), w});
    }
    Vec3 com;
    for (const Part& p : parts) com += p.pos * p.weight;

    auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
    btVector3 inertia(0, 0, 0);
    b.solidsOnOwnObject = true;
    b.soleSolid = b.solids.size() == 1 ? b.solids[0] : nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        ColliderProxy& c = *b.solids[i];
        b.solidsOnOwnObject &= c.transform == b.transform;
        btTransform local = ToBt(parts[i].pos - com, parts[i].rot);
        c.localPose = ToBt(parts[i].pos, parts[i].rot);
        compound->addChildShape(local, c.shape.get());
        c.childIndex = static_cast<int>(i);
        // Each part's inertia about the centre of mass (diagonal of R I R^T plus parallel axes).
        btVector3 li(0, 0, 0);
        if (!c.concave) c.shape->calculateLocalInertia(parts[i].weight, li);
        btMatrix3x3 r = local.getBasis();
        btMatrix3x3 rotated = r.scaled(li) * r.transpose();
        btVector3 d = local.getOrigin();
        float m = parts[i].weight;
        inertia +=
            btVector3(rotated[0][0] + m * (d.y() * d.y() + d.z() * d.z()), rotated[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                      rotated[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
    }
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
    // Continuous detection: sweep a sphere a bit smaller than the body's thinnest extent.
    if (rb.collisionDetectionMode() != CollisionDetectionMode::Discrete && !b.solids.empty()) {
        btVector3 lo, hi;
        b.body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = (hi - lo) * 0.5f;
        float r = std::max(1e-3f, std::min({e.x(), e.y(), e.z()}));
        body.setCcdMotionThreshold(r * 0.5f);
        body.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    }
    ApplyGravity(b);
}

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
    bodies.push_back(std::move(owned));

    // Adopt the colliders below whose nearest body is now this one.
    for (auto& c : colliders) {
        if (!c->collider->transform().IsChildOf(rb.transform())) continue;
        BodyProxy* nb = FindBody(c->collider->transform());
        if (nb == c->body) continue;
        Detach(*c);
        c->body = nb;
        if (BuildShape(*c)) {
            // Solid parts are added below in one rebuild.
            if (c->trigger || nb != &b) Attach(*c);
            else b.solids.push_back(c.get());
        }
    }
    RebuildBody(b);
    if (!rb.isKinematic()) {
        b.body->setLinearVelocity(ToBt(rb.velocity_));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    jointsDirty = true;
    BuildJoints();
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
    std::vector<ColliderProxy*> parts = b->solids;
    parts.insert(parts.end(), b->triggers.begin(), b->triggers.end());
    b->solids.clear();
    b->soleSolid = nullptr;
    for (ColliderProxy* c : b->triggers) {
        RemoveFromWorld(*c);
        c->object.reset();
    }
    b->triggers.clear();
    // Its colliders go to the next body up, or become static.
    for (ColliderProxy* c : parts) {
        DropPairs(c->id);
        c->childIndex = -1;
        c->body = FindBody(c->collider->transform());
        if (BuildShape(*c)) Attach(*c);
    }
    auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& u) { return u.get() == b; });
    assert(it != bodies.end());
    bodies.erase(it);
    polledCollidersDirty = true;
    jointsDirty = true;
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

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsSystem::Impl::AddJoint(ConfigurableJoint& j) {
    if (j.proxy_) return;
    auto owned = MakeInPool<JointProxy>(jointProxyPool);
    owned->joint = &j;
    owned->ref = &j;
    j.proxy_ = owned.get();
    SetProjects(*owned, j.projectionMode_ == JointProjectionMode::PositionAndRotation);
    joints.push_back(std::move(owned));
    jointsDirty = true;
    BuildJoints();
}

void PhysicsSystem::Impl::RemoveJoint(ConfigurableJoint& j) {
    JointProxy* p = j.proxy_;
    if (!p) return;
    DestroyConstraint(*p);
    SetProjects(*p, false);
    j.proxy_ = nullptr;
    auto it = std::find_if(joints.begin(), joints.end(), [p](auto& u) { return u.get() == p; });
    assert(it != joints.end());
    joints.erase(it);
}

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
    if (j.project == project) return;
    j.project = project;
    projectingJoints += project ? 1 : -1;
}

void PhysicsSystem::Impl::JointTargetChanged(ConfigurableJoint& j) {
    JointProxy* p = j.proxy_;
    if (!p || !p->constraint) return;
    // As ApplyJointSettings sets them: the rest angles of the drives that have a spring.
    btGeneric6DofSpring2Constraint& c = *p->constraint;
    // Only SetTargetRotation calls this, with the rotation normalised already.
    btVector3 eq = BulletAngles(btMatrix3x3(ToBt(j.targetRotation_)));
    for (int i = 0; i < 3; ++i)
        if (c.getRotationalLimitMotor(i)->m_enableSpring) c.setEquilibriumPoint(3 + i, eq[i]);
    if (p->own) p->own->body->activate(true);
    if (p->connected) p->connected->body->activate(true);
}

void PhysicsSystem::Impl::DestroyConstraint(JointProxy& j) {
    if (!j.constraint) return;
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
    jointsDirty = false;
    for (auto& j : joints)
        if (!j->constraint) TryBuildJoint(*j);
}

btTransform PhysicsSystem::Impl::FrameInA(const JointProxy& j) const {
    if (!j.connected) return j.frameConnected;
    btTransform f = j.frameConnected;
    f.setOrigin(f.getOrigin() - ToBt(j.connected->com));
    return f;
}

btTransform PhysicsSystem::Impl::FrameInB(const JointProxy& j) const {
    btTransform f = j.frameOwn;
    f.setOrigin(f.getOrigin() - ToBt(j.own->com));
    return f;
}

void PhysicsSystem::Impl::UpdateJointFrames(JointProxy& j) {
    if (j.constraint) j.constraint->setFrames(FrameInA(j), FrameInB(j));
}

bool PhysicsSystem::Impl::TryBuildJoint(JointProxy& j) {
    ConfigurableJoint& cj = *j.joint;
    Rigidbody* ownRb = cj.GetComponent<Rigidbody>();
    if (!ownRb || !ownRb->proxy_) return false;
    BodyProxy* own = ownRb->proxy_;
    BodyProxy* conn = nullptr;
    if (cj.connectedBody_.Identity()) {
        Rigidbody* other = cj.connectedBody_.get();
        if (!other || !other->proxy_ || other->proxy_ == own) return false;
        conn = other->proxy_;
    }
    if (!j.captured) {
        // The pose now is the joint's rest.
        const Transform& ot = ownRb->transform();
        Pose o = ObjectPose(ot);
        Vec3 x = cj.axis_.Normalized();
        if (x.LengthSquared() < 0.5f) x = Vec3::Right();
        Vec3 y = Vec3::ProjectOnPlane(cj.secondaryAxis_, x).Normalized();
        if (y.LengthSquared() < 0.5f) {
            y = Vec3::ProjectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), x).Normalized();
        }
        Quat jointLocal = Quat::FromBasis(x, y, Vec3::Cross(x, y));
        Quat jointWorld = o.rotation * jointLocal;
        Vec3 anchorWorld = ot.TransformPoint(cj.anchor_);
        j.frameOwn = ToBt(o.rotation.Inverse() * (anchorWorld - o.position), jointLocal);
        if (conn) {
            const Transform& ct = conn->rb->transform();
            Pose c = ObjectPose(ct);
            Vec3 connAnchorWorld = anchorWorld;
            if (cj.autoConfigureConnectedAnchor_) cj.connectedAnchor_ = ct.InverseTransformPoint(anchorWorld);
            else connAnchorWorld = ct.TransformPoint(cj.connectedAnchor_);
            j.frameConnected = ToBt(c.rotation.Inverse() * (connAnchorWorld - c.position), c.rotation.Inverse() * jointWorld);
        } else {
            Vec3 connAnchorWorld = anchorWorld;
            if (cj.autoConfigureConnectedAnchor_) cj.connectedAnchor_ = anchorWorld;
            else connAnchorWorld = cj.connectedAnchor_;
            j.frameConnected = ToBt(connAnchorWorld, jointWorld);
        }
        j.captured = true;
    }
    j.own = own;
    j.connected = conn;
    btRigidBody& rbA = conn ? *conn->body : btTypedConstraint::getFixedBody();
    j.constraint = MakeInPool<btGeneric6DofSpring2Constraint>(constraintPool, rbA, *own->body, FrameInA(j), FrameInB(j), RO_XYZ);
    ApplyJointSettings(j);
    dynamics->addConstraint(j.constraint.get(), !cj.enableCollision_);
    own->joints.push_back(&j);
    if (conn) conn->joints.push_back(&j);
    return true;
}

void PhysicsSystem::Impl::ApplyJointSettings(JointProxy& j) {
    ConfigurableJoint& cj = *j.joint;
    btGeneric6DofSpring2Constraint& c = *j.constraint;
    auto linear = [&](int axis, ConfigurableJointMotion m) {
        switch (m) {
        case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
        case ConfigurableJointMotion::Limited: c.setLimit(axis, -cj.linearLimit_, cj.linearLimit_); break;
        case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break; // lower above upper: free
        }
    };
    linear(0, cj.xMotion_);
    linear(1, cj.yMotion_);
    linear(2, cj.zMotion_);
    // Y is held inside +-90 degrees: the X-Y-Z decomposition is singular there.
    const float kMaxY = 89.0f;
    auto angular = [&](int axis, ConfigurableJointMotion m, float lowDeg, float highDeg) {
        switch (m) {
        case ConfigurableJointMotion::Locked: c.setLimit(3 + axis, 0, 0); break;
        case ConfigurableJointMotion::Limited: // in Bullet's mirrored angles
            c.setLimit(3 + axis, -std::max(lowDeg, highDeg) * Mathf::Deg2Rad, -std::min(lowDeg, highDeg) * Mathf::Deg2Rad);
            break;
        case ConfigurableJointMotion::Free: c.setLimit(3 + axis, 1, -1); break;
        }
    };
    float y = std::min(std::fabs(cj.angularYLimit_), kMaxY);
    float z = std::fabs(cj.angularZLimit_);
    angular(0, cj.angularXMotion_, cj.lowAngularXLimit_, cj.highAngularXLimit_);
    angular(1, cj.angularYMotion_, -y, y);
    angular(2, cj.angularZMotion_, -z, z);

    btVector3 eq = BulletAngles(btMatrix3x3(ToBt(cj.targetRotation_.Normalized())));
    for (int i = 0; i < 3; ++i) {
        const JointDrive& d = cj.rotationDriveMode_ == RotationDriveMode::Slerp ? cj.slerpDrive_
                              : i == 0                                          ? cj.angularXDrive_
                                                                                : cj.angularYZDrive_;
        int dof = 3 + i;
        bool spring = d.positionSpring > 0 || d.positionDamper > 0;
        c.enableSpring(dof, spring);
        if (spring) {
            c.setStiffness(dof, std::max(0.0f, d.positionSpring), true);
            c.setDamping(dof, std::max(0.0f, d.positionDamper), true);
            c.setEquilibriumPoint(dof, eq[i]);
        }
        float tv = cj.targetAngularVelocity_[i];
        bool motor = tv != 0 && d.maximumForce > 0;
        c.enableMotor(dof, motor);
        if (motor) {
            c.setTargetVelocity(dof, -tv);
            c.setMaxMotorForce(dof, std::min(d.maximumForce, 1e6f));
        }
    }
}

Vec3 PhysicsSystem::Impl::JointAngles(const JointProxy& j) const {
    if (!j.constraint) return {};
    j.constraint->calculateTransforms();
    return {-j.constraint->getAngle(0) * Mathf::Rad2Deg, -j.constraint->getAngle(1) * Mathf::Rad2Deg,
            -j.constraint->getAngle(2) * Mathf::Rad2Deg};
}

void PhysicsSystem::Impl::ProjectJoints() {
    if (projectingJoints == 0) return;
    for (auto& jp : joints) {
        JointProxy& j = *jp;
        if (!j.project || !j.constraint || !j.own || j.own->kinematic) continue;
        ConfigurableJoint& cj = *j.joint;
        btRigidBody& bodyB = *j.own->body;
        btTransform a = j.connected ? j.connected->body->getWorldTransform() * FrameInA(j) : FrameInA(j);
        btTransform frameB = FrameInB(j);
        btTransform bWorld = bodyB.getWorldTransform();
        btTransform b = bWorld * frameB;
        bool moved = false;

        // Position: the part of the anchor error that the linear freedoms do not allow.
        btVector3 errLocal = a.getBasis().transpose() * (b.getOrigin() - a.getOrigin());
        btVector3 allowed = errLocal;
        const ConfigurableJointMotion lin[3] = {cj.xMotion_, cj.yMotion_, cj.zMotion_};
        for (int i = 0; i < 3; ++i) {
            if (lin[i] == ConfigurableJointMotion::Locked) allowed[i] = 0;
            if (lin[i] == ConfigurableJointMotion::Limited)
                allowed[i] = std::clamp(allowed[i], -cj.linearLimit_, cj.linearLimit_);
        }
        btVector3 correction = a.getBasis() * (errLocal - allowed);
        if (correction.length() > std::max(0.0f, cj.projectionDistance_)) {
            bWorld.setOrigin(bWorld.getOrigin() - correction);
            b = bWorld * frameB;
            moved = true;
        }

        // Rotation: turned past the limits by more than the projection angle.
        btMatrix3x3 rel = a.getBasis().transpose() * b.getBasis();
        btVector3 clamped = -BulletAngles(rel); // our angles, as currentAngles() reports them
        const ConfigurableJointMotion ang[3] = {cj.angularXMotion_, cj.angularYMotion_, cj.angularZMotion_};
        float yl = std::min(std::fabs(cj.angularYLimit_), 89.0f), zl = std::fabs(cj.angularZLimit_);
        const float lo[3] = {std::min(cj.lowAngularXLimit_, cj.highAngularXLimit_), -yl, -zl};
        const float hi[3] = {std::max(cj.lowAngularXLimit_, cj.highAngularXLimit_), yl, zl};
        for (int i = 0; i < 3; ++i) {
            if (ang[i] == ConfigurableJointMotion::Locked) clamped[i] = 0;
            if (ang[i] == ConfigurableJointMotion::Limited)
                clamped[i] = std::clamp(clamped[i], lo[i] * Mathf::Deg2Rad, hi[i] * Mathf::Deg2Rad);
        }
        Quat relQ = FromBt([&] {
            btQuaternion q;
            rel.getRotation(q);
            return q;
        }());
        Quat clampedQ = FromBulletAngles(-clamped);
        if (Quat::Angle(relQ, clampedQ) > std::max(0.0f, cj.projectionAngle_) + 1e-3f) {
            btMatrix3x3 newB = a.getBasis() * btMatrix3x3(ToBt(clampedQ));
            btMatrix3x3 bodyBasis = newB * frameB.getBasis().transpose();
            btVector3 anchor = b.getOrigin();
            bWorld.setBasis(bodyBasis);
            bWorld.setOrigin(anchor - bodyBasis * frameB.getOrigin());
            moved = true;
        }
        if (moved) {
            bodyB.setWorldTransform(bWorld);
            bodyB.setInterpolationWorldTransform(bWorld);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsSystem::Impl::Sync() {
    if (refilterAll) {
        refilterAll = false;
        for (auto& b : bodies) {
            UpdateLayerBits(*b);
            b->refilter = true;
        }
        for (auto& c : colliders)
            if (c->object) c->refilter = true;
        refilterPending = true;
    }
    // Layers are compared only in syncs after some object anywhere changed layer.
    const uint64_t layerChanges = GameObject::LayerChangeCount();
    const bool layersMayDiffer = layerChanges != layerChangesSeen;
    layerChangesSeen = layerChanges;
    std::vector<BodyProxy*> rebuild;

    // Colliders: layer changes, re-parenting, scale, moved parts and static colliders. Parts on
    // their body's own object are checked with the body below (their layers here, when some
    // layer changed).
    if (polledCollidersDirty) {
        polledCollidersDirty = false;
        polledColliders.clear();
        for (auto& c : colliders)
            if (!OnOwnBodyObject(*c)) polledColliders.push_back(c.get());
    }
    auto checkLayer = [&](ColliderProxy& c) {
        int layer = c.transform->gameObject().layer();
        if (layer == c.layer) return;
        c.layer = layer;
        if (c.object) c.refilter = true;
        if (c.body && !c.object) {
            UpdateLayerBits(*c.body);
            c.body->refilter = true;
        }
        refilterPending = true;
    };
    if (layersMayDiffer)
        for (auto& c : colliders)
            if (OnOwnBodyObject(*c)) checkLayer(*c);
    // A collider re-attached below only marks the list for the next sync; none is removed here.
    for (ColliderProxy* cp : polledColliders) {
        ColliderProxy& c = *cp;
        if (layersMayDiffer) checkLayer(c);
        uint32_t v = c.transform->changeVersion();
        if (v == c.version) continue;
        c.version = v;
        ColliderMoved(c, rebuild);
    }

    // Bodies moved by game code: dynamic ones are teleported, kinematic ones driven there.
    std::vector<ColliderProxy*> ownParts;
    // One version check per body: the transforms are asked for a few bodies ahead.
    const size_t count = bodies.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kBodiesAhead < count) Prefetch(bodies[i + kBodiesAhead]->transform);
        BodyProxy& b = *bodies[i];
        const Transform& t = *b.transform;
        uint32_t v = t.changeVersion();
        if (v == b.version) continue;
        b.version = v;
        if (int d = Depth(t); d != b.depth) {
            b.depth = d;
            depthOrderDirty = true;
        }
        // Its parts on its own object (a copy: re-attaching one changes the list).
        ownParts.clear();
        for (ColliderProxy* c : b.solids)
            if (OnOwnBodyObject(*c)) ownParts.push_back(c);
        for (ColliderProxy* c : ownParts) {
            c->version = v;
            ColliderMoved(*c, rebuild);
        }
        if (std::find(rebuild.begin(), rebuild.end(), &b) != rebuild.end()) continue;
        Pose o = ObjectPose(t);
        btTransform w = ToBt(o.position + o.rotation * b.com, o.rotation);
        b.body->setWorldTransform(w);
        if (!b.kinematic) {
            b.body->setInterpolationWorldTransform(w);
            b.body->activate(true);
        }
        if (b.inWorld) dynamics->updateSingleAabb(b.body.get());
    }
    for (BodyProxy* b : rebuild) RebuildBody(*b);

    // Pairs whose filtering changed are re-evaluated from scratch.
    if (refilterPending) {
        refilterPending = false;
        auto refilter = [this](auto& records) {
            for (auto& r : records)
                if (r->refilter) {
                    r->refilter = false;
                    if (r->inWorld) {
                        RemoveFromWorld(*r);
                        AddToWorld(*r);
                    }
                }
        };
        refilter(bodies);
        refilter(colliders);
    }
    BuildJoints();
}

void PhysicsSystem::Impl::ColliderMoved(ColliderProxy& c, std::vector<BodyProxy*>& rebuild) {
    const Transform& t = *c.transform;
    Collider& col = *c.collider;
    BodyProxy* nb = FindBody(t);
    Vec3 scale = t.lossyScale();
    if (nb != c.body || !(scale == c.scale)) {
        Detach(c);
        DropPairs(c.id);
        c.body = nb;
        if (BuildShape(c)) Attach(c);
        return;
    }
    if (c.object) {
        Pose s = ShapePose(col, col.Shape().center);
        c.object->setWorldTransform(ToBt(s.position, s.rotation));
        if (c.inWorld) {
            dynamics->updateSingleAabb(c.object.get());
            if (!c.body) WakeTouching(c.object.get());
        }
    } else if (c.body && c.shape) { // a part of its body's shape (one without a shape is no part)
        const Transform& bt = c.body->rb->transform();
        Pose o = ObjectPose(bt);
        Pose s = ShapePose(col, col.Shape().center);
        Quat inv = o.rotation.Inverse();
        btTransform local = ToBt(inv * (s.position - o.position), inv * s.rotation);
        if (!SamePose(local, c.localPose) && std::find(rebuild.begin(), rebuild.end(), c.body) == rebuild.end())
            rebuild.push_back(c.body);
    }
}

void PhysicsSystem::Impl::Step(float dt) {
    if (!(dt > 0)) return;
    inStep = true;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    const Clock::time_point start = Clock::now();
    Sync();
    // Bullet's velocities and activation, a few bodies ahead (the proxies are in from Sync).
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i + kBodiesAhead < bodies.size()) Prefetch(&bodies[i + kBodiesAhead]->body->getLinearVelocity());
        BodyProxy& b = *bodies[i];
        btRigidBody& body = *b.body;
        b.preStepVelocity = FromBt(body.getLinearVelocity());
        b.activeBeforeStep = body.isActive();
        if (b.kinematic || !b.activeBeforeStep) continue;
        // Drag is a no-op at zero; skip the velocity round trip then.
        if (b.drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + b.drag * dt)));
        if (b.angularDrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + b.angularDrag * dt)));
    }
    const Clock::time_point synced = Clock::now();
    dynamics->stepSimulation(dt, 0, dt);
    const Clock::time_point simulated = Clock::now();
    // Bullet sized the bounds before the solver ran; a query before the next step refreshes
    // them (the next step refreshes them anyway).
    aabbsStale = true;
    ProjectJoints();
    WriteBack();
    inStep = false;
    const Clock::time_point written = Clock::now();
    GatherAndDeliverContacts();
    stepTimes.sync += seconds(start, synced);
    stepTimes.simulate += seconds(synced, simulated);
    stepTimes.writeBack += seconds(simulated, written);
    stepTimes.events += seconds(written, Clock::now());
    ++stepTimes.steps;
}

void PhysicsSystem::Impl::RefreshAabbs() {
    if (!aabbsStale) return;
    aabbsStale = false;
    dynamics->updateAabbs();
}

void PhysicsSystem::Impl::WriteBack() {
    // Parents before children, so a child's world pose is set after its parent's. Depths
    // change only with the hierarchy, which Sync notices.
    if (depthOrderDirty) {
        depthOrderDirty = false;
        std::stable_sort(bodies.begin(), bodies.end(), [](auto& a, auto& b) { return a->depth < b->depth; });
    }
    // Each body's records lie apart and the work per body is short: ask for the records of the
    // bodies a few places ahead while this one is written (the proxy first, then, once it is
    // in, the transform and Bullet's pose and spin). Write-back about a fifth faster with 160
    // ragdolls here.
    constexpr size_t kProxyAhead = kBodiesAhead, kRecordsAhead = kBodiesAhead / 2;
    const size_t count = bodies.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kProxyAhead < count) Prefetch(bodies[i + kProxyAhead].get());
        if (i + kRecordsAhead < count) {
            const BodyProxy& ahead = *bodies[i + kRecordsAhead];
            PrefetchForWrite(ahead.transform, 2); // its hot part, see Transform
            Prefetch(&ahead.body->getWorldTransform(), 2);
            Prefetch(&ahead.body->getAngularVelocity());
        }
        BodyProxy& b = *bodies[i];
        if (!b.kinematic) {
            btRigidBody& body = *b.body;
            Transform& t = *b.transform;
            if (b.activeBeforeStep || body.isActive()) {
                btVector3 w = body.getAngularVelocity();
                float maxW = b.maxAngularVelocity;
                float w2 = w.length2();
                if (w2 > maxW * maxW && w2 > 0) body.setAngularVelocity(w * (maxW / std::sqrt(w2)));
                const btTransform& x = body.getWorldTransform();
                // Bullet keeps the basis orthonormal (it is rebuilt from a unit quaternion each
                // step), so the quaternion read from it is already unit length.
                Quat r = FromBt(x.getRotation());
                Vec3 p = FromBt(x.getOrigin()) - r * b.com;
                t.SetPositionAndRotation(p, r);
            }
            // Remember the versions we caused so they are not taken for game code's moves. Later
            // bodies are deeper, so they never move this one or its parts again. Kinematic bodies
            // are left out: one under a dynamic parent follows its new pose next step.
            b.version = t.changeVersion();
            // Parts on the body's own object are checked with it; those below it are polled.
            if (!b.solidsOnOwnObject)
                for (ColliderProxy* c : b.solids)
                    if (c->transform != &t) c->version = c->transform->changeVersion();
        }
        // Triggers ride along. Their poses depend only on this body and the ones above it,
        // which are all written by now.
        for (ColliderProxy* c : b.triggers) {
            Pose s = ShapePose(*c->collider, c->collider->Shape().center);
            c->object->setWorldTransform(ToBt(s.position, s.rotation));
            c->version = c->transform->changeVersion();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Contacts and events

// A point on a body of several parts names its part by collider id (see OnContactAdded); a
// body's manifolds go whenever its compound is rebuilt, so the id is one of its parts now.
PhysicsSystem::Impl::ColliderProxy* PhysicsSystem::Impl::ResolveContactCollider(const btCollisionObject* o, int partId,
                                                                                int index) const {
    if (ColliderProxy* whole = WholeObjectCollider(o)) return whole;
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodyProxy*>(o->getUserPointer());
    if (partId > 0) {
        for (ColliderProxy* s : b->solids)
            if (s->id == partId) return s;
        if (auto it = byId.find(partId); it != byId.end() && !it->second->object && it->second->body == b) return it->second;
    }
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(index)];
    return nullptr;
}

namespace {

uint64_t PairKey(int low, int high) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(low)) << 32) | static_cast<uint32_t>(high);
}

// One side of an event, prepared before any callback runs so callbacks may destroy anything.
struct SideEvent {
    Ref<Collider> self, other;
    Ref<Rigidbody> otherBody;
    Ref<GameObject> receivers[2];
    Collision collision;
};

struct Event {
    enum Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit } kind;
    SideEvent sides[2];
};

bool IsDynamic(const BodyProxy* b) { return b && !b->kinematic; }

// `contacts` is the pair's chain in `pool`, -1 for none (triggers, exits).
SideEvent MakeSide(const ColliderProxy& self, const ColliderProxy& other, const std::vector<RawContact>& pool, int contacts,
                   bool selfIsLow) {
    SideEvent s;
    s.self = self.collider;
    s.other = other.collider;
    Collision& c = s.collision;
    c.collider = other.collider;
    c.rigidbody = other.body ? other.body->rb : nullptr;
    s.otherBody = c.rigidbody;
    c.transform = c.rigidbody ? &c.rigidbody->transform() : &other.collider->transform();
    c.gameObject = &c.transform->gameObject();
    size_t count = 0;
    for (int i = contacts; i >= 0; i = pool[static_cast<size_t>(i)].next) ++count;
    c.contacts.reserve(count);
    for (int i = contacts; i >= 0; i = pool[static_cast<size_t>(i)].next) {
        const RawContact& r = pool[static_cast<size_t>(i)];
        ContactPoint p;
        p.normal = selfIsLow ? r.normalTowardLow : -r.normalTowardLow;
        // A point still apart (it pushed before touching) lies on the other collider's surface,
        // where this side strikes it, not in the gap between the two.
        p.point = r.separation > 0 ? r.point - p.normal * (0.5f * r.separation) : r.point;
        p.impulse = p.normal * r.impulse;
        p.separation = r.separation;
        p.thisCollider = self.collider;
        p.otherCollider = other.collider;
        c.impulse += p.impulse;
        c.contacts.push_back(p);
    }
    Vec3 vs = self.body ? self.body->preStepVelocity : Vec3{};
    Vec3 vo = other.body ? other.body->preStepVelocity : Vec3{};
    c.relativeVelocity = vs - vo;
    s.receivers[0] = &self.collider->gameObject();
    if (self.body && &self.body->rb->gameObject() != &self.collider->gameObject()) s.receivers[1] = &self.body->rb->gameObject();
    return s;
}

void Deliver(Event::Kind kind, SideEvent& s) {
    for (Ref<GameObject>& r : s.receivers) {
        GameObject* go = r.get();
        if (!go) continue;
        std::vector<Ref<Component>> comps;
        comps.reserve(go->components().size());
        for (auto& c : go->components()) comps.emplace_back(c.get());
        for (Ref<Component>& cr : comps) {
            // Anything may have been destroyed or switched off by an earlier callback.
            if (!s.self || !s.other) return;
            if (s.collision.rigidbody && !s.otherBody) return;
            if (!r || !go->activeInHierarchy()) break;
            Component* comp = cr.get();
            if (!comp) continue;
            switch (kind) {
            case Event::CollisionEnter: comp->OnCollisionEnter(s.collision); break;
            case Event::CollisionExit: comp->OnCollisionExit(s.collision); break;
            case Event::TriggerEnter: comp->OnTriggerEnter(*s.other.get()); break;
            case Event::TriggerExit: comp->OnTriggerExit(*s.other.get()); break;
            }
        }
    }
}

} // namespace

// Pairs found in this step's manifolds are marked in `touching`; only pairs new this step are
// added there and collect their contact points. Then entry events for the new pairs (in the order
// found) and exit events for the pairs no longer touching (in list order) are made, the list is
// settled, and only then are the events delivered.
void PhysicsSystem::Impl::GatherAndDeliverContacts() {
    const uint32_t pass = ++contactPass;
    newContacts.clear();
    const float offset = settings.contactOffset;
    // Consecutive points mostly belong to one pair: look a pair up only when it changes.
    const ColliderProxy* lastLow = nullptr;
    const ColliderProxy* lastHigh = nullptr;
    uint32_t lastSlot = 0;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        ColliderProxy* whole0 = WholeObjectCollider(o0);
        ColliderProxy* whole1 = WholeObjectCollider(o1);
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderProxy* c0 = whole0 ? whole0 : ResolveContactCollider(o0, pt.m_partId0, pt.m_index0);
            ColliderProxy* c1 = whole1 ? whole1 : ResolveContactCollider(o1, pt.m_partId1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->trigger || c1->trigger;
            // A point that pushed the bodies apart touched this step, however far it reads now:
            // a fast body under continuous detection is stopped by a predicted contact and
            // never comes within the offset.
            if (pt.getDistance() > (trigger ? 0.0f : offset) && (trigger || pt.getAppliedImpulse() <= 0)) continue;
            bool c0Low = c0->id < c1->id;
            ColliderProxy* low = c0Low ? c0 : c1;
            ColliderProxy* high = c0Low ? c1 : c0;
            if (low != lastLow || high != lastHigh) {
                uint64_t key = PairKey(low->id, high->id);
                auto [it, inserted] = touchingIndex.try_emplace(key, static_cast<uint32_t>(touching.size()));
                if (inserted) {
                    TouchingPair t;
                    t.key = key;
                    t.lowId = low->id;
                    t.highId = high->id;
                    t.low = low;
                    t.high = high;
                    t.fresh = true;
                    touching.push_back(t);
                }
                lastLow = low;
                lastHigh = high;
                lastSlot = it->second;
            }
            TouchingPair& t = touching[lastSlot];
            t.seen = pass;
            t.trigger = trigger;
            if (!t.fresh || trigger) continue;  // only entries carry contacts; triggers report none
            btVector3 nb = pt.m_normalWorldOnB; // points from body1 toward body0
            RawContact rc;
            rc.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            rc.normalTowardLow = FromBt(c0Low ? nb : -nb).Normalized();
            rc.impulse = pt.getAppliedImpulse();
            rc.separation = pt.getDistance();
            int at = static_cast<int>(newContacts.size());
            newContacts.push_back(rc);
            if (t.lastContact >= 0) newContacts[static_cast<size_t>(t.lastContact)].next = at;
            else t.firstContact = at;
            t.lastContact = at;
        }
    }

    std::vector<Event> events, exits;
    bool dropAny = false;
    for (TouchingPair& t : touching) {
        bool found = t.seen == pass;
        // Collisions need a dynamic body on one side; triggers need a body of any kind.
        bool counts = found && (t.trigger ? (t.low->body || t.high->body) : (IsDynamic(t.low->body) || IsDynamic(t.high->body)));
        if (!counts) {
            t.seen = pass - 1; // dropped below
            dropAny = true;
        }
        if (t.fresh) {
            t.fresh = false;
            if (!counts) continue;
            Event e;
            e.kind = t.trigger ? Event::TriggerEnter : Event::CollisionEnter;
            e.sides[0] = MakeSide(*t.low, *t.high, newContacts, t.firstContact, true);
            e.sides[1] = MakeSide(*t.high, *t.low, newContacts, t.firstContact, false);
            t.firstContact = t.lastContact = -1;
            events.push_back(std::move(e));
        } else if (!counts) {
            auto lo = byId.find(t.lowId);
            auto hi = byId.find(t.highId);
            if (lo == byId.end() || hi == byId.end()) continue; // one left the simulation: no exit
            Event e;
            e.kind = t.trigger ? Event::TriggerExit : Event::CollisionExit;
            e.sides[0] = MakeSide(*lo->second, *hi->second, newContacts, -1, true);
            e.sides[1] = MakeSide(*hi->second, *lo->second, newContacts, -1, false);
            exits.push_back(std::move(e));
        }
    }
    if (dropAny) RemoveTouchingIf([pass](const TouchingPair& t) { return t.seen != pass; });
    for (Event& e : exits) events.push_back(std::move(e));

    for (Event& e : events) {
        Deliver(e.kind, e.sides[0]);
        Deliver(e.kind, e.sides[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

struct QueryFilter {
    const PhysicsSystem::Impl* impl;
    uint32_t mask;
    bool hitTriggers;

    bool ObjectMayMatch(const btCollisionObject* o) const {
        if (o->getUserIndex() == kBodyObject) return (static_cast<const BodyProxy*>(o->getUserPointer())->layerBits & mask) != 0;
        if (o->getUserIndex() == kColliderObject) return Accept(static_cast<const ColliderProxy*>(o->getUserPointer()));
        return false;
    }
    bool Accept(const ColliderProxy* c) const {
        if (!c || !c->shape || !(mask & (1u << c->layer))) return false;
        return hitTriggers || !c->trigger;
    }
};

struct RayCallback final : btCollisionWorld::RayResultCallback {
    struct Hit {
        float fraction;
        btVector3 normal;
        ColliderProxy* collider;
        int triangle;
    };
    QueryFilter filter;
    bool all;
    std::vector<Hit> hits;

    RayCallback(QueryFilter f, bool a) : filter(f), all(a) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        ColliderProxy* c = nullptr;
        if (o->getUserIndex() == kColliderObject) {
            c = static_cast<ColliderProxy*>(o->getUserPointer());
        } else if (o->getUserIndex() == kBodyObject) {
            auto* b = static_cast<BodyProxy*>(o->getUserPointer());
            if (b->solids.size() == 1) {
                c = b->solids[0];
            } else if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1) {
                int i = r.m_localShapeInfo->m_triangleIndex; // the compound child
                if (i >= 0 && i < static_cast<int>(b->solids.size())) c = b->solids[static_cast<size_t>(i)];
            } else {
                for (ColliderProxy* s : b->solids)
                    if (s->concave) {
                        c = s;
                        break;
                    }
            }
        }
        if (!filter.Accept(c)) return m_closestHitFraction;
        btVector3 normal = r.m_hitNormalLocal;
        if (!normalInWorldSpace) {
            btMatrix3x3 basis = o->getWorldTransform().getBasis();
            if (c->body && c->childIndex >= 0 && c->body->compound && c->childIndex < c->body->compound->getNumChildShapes())
                basis = basis * c->body->compound->getChildTransform(c->childIndex).getBasis();
            normal = basis * normal;
        }
        int tri = c->concave && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        m_collisionObject = o;
        if (all) {
            for (Hit& h : hits)
                if (h.collider == c) {
                    if (r.m_hitFraction < h.fraction) h = {r.m_hitFraction, normal, c, tri};
                    return m_closestHitFraction;
                }
            hits.push_back({r.m_hitFraction, normal, c, tri});
            return m_closestHitFraction;
        }
        if (hits.empty() || r.m_hitFraction < hits[0].fraction) {
            hits.assign(1, {r.m_hitFraction, normal, c, tri});
            m_closestHitFraction = r.m_hitFraction;
        }
        return m_closestHitFraction;
    }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* query;
    std::vector<ColliderProxy*> found;

    OverlapCallback(QueryFilter f, const btCollisionObject* q) : filter(f), query(q) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 1e-4f) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        ColliderProxy* c = ProxyOfWrapper(other);
        if (!c && other->getCollisionObject()->getUserIndex() == kColliderObject)
            c = static_cast<ColliderProxy*>(other->getCollisionObject()->getUserPointer());
        if (filter.Accept(c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

} // namespace

bool PhysicsSystem::Impl::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers,
                                  std::vector<RaycastHit>& out, bool all) {
    out.clear();
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance) || maxDistance <= 0) return false;
    Vec3 dir = direction.Normalized();
    if (dir.LengthSquared() < 0.5f) return false;
    Sync();
    RefreshAabbs();
    // An endless ray stops just past the farthest thing in the world (keeps precision).
    btVector3 lo, hi;
    broadphase->getBroadphaseAabb(lo, hi);
    float reach = 1;
    for (int i = 0; i < 8; ++i) {
        btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        reach = std::max(reach, (corner - ToBt(origin)).length() + 1);
    }
    float length = std::min(maxDistance, reach);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback cb({this, mask.value, hitTriggers}, all);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    dynamics->rayTest(from, to, cb);
    if (cb.hits.empty()) return false;
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits) {
        RaycastHit hit;
        hit.distance = h.fraction * length;
        hit.point = origin + dir * hit.distance;
        Vec3 nrm = FromBt(h.normal).Normalized();
        if (Vec3::Dot(nrm, dir) > 0) nrm = -nrm;
        hit.normal = nrm;
        hit.triangleIndex = h.triangle;
        hit.collider = h.collider->collider;
        hit.rigidbody = h.collider->body ? h.collider->body->rb : nullptr;
        hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
        hit.gameObject = &hit.transform->gameObject();
        out.push_back(hit);
    }
    return true;
}

std::vector<Collider*> PhysicsSystem::Impl::OverlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) {
    std::vector<Collider*> out;
    if (!center.IsFinite() || !std::isfinite(radius) || radius < 0) return out;
    Sync();
    RefreshAabbs();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(center, Quat::Identity()));
    OverlapCallback cb({this, mask.value, hitTriggers}, &probe);
    dynamics->contactTest(&probe, cb);
    out.reserve(cb.found.size());
    for (ColliderProxy* c : cb.found) out.push_back(c->collider);
    return out;
}

} // namespace engine
