// Colliders and their shapes: a collider's Bullet shape (a shared primitive, a convex hull or a
// triangle mesh), and where it lives: a part of its body's compound, or a collision object of
// its own (static colliders and triggers).

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Mathf.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kMinExtent = 1e-3f;

// A box, sphere or capsule of the collider's settings at `scale` (absolute), with its volume.
PrimitiveShape PrimitiveFor(const ColliderShape& s, Vec3 scale, float& volume) {
    using Kind = PrimitiveShape::Kind;
    float maxScale = std::max({scale.x, scale.y, scale.z});
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        Vec3 h = Vec3::Scale(Abs(s.size), scale) * 0.5f;
        h = Vec3::Max(h, Vec3(kMinExtent, kMinExtent, kMinExtent));
        volume = 8 * h.x * h.y * h.z;
        // The margin sits inside the box; keep it small for thin boxes.
        return {Kind::Box, ToBt(h), std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z}))};
    }
    case ColliderShape::Kind::Sphere: {
        float r = std::max(kMinExtent, std::fabs(s.radius) * maxScale);
        volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
        return {Kind::Sphere, btVector3(r, 0, 0)};
    }
    case ColliderShape::Kind::Capsule:
    case ColliderShape::Kind::Mesh: break;
    }
    int d = std::clamp(s.direction, 0, 2);
    float radial = d == 0 ? std::max(scale.y, scale.z) : (d == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y));
    float r = std::max(kMinExtent, std::fabs(s.radius) * radial);
    float h = std::fabs(s.height) * scale[d];
    float cylinder = std::max(0.0f, h - 2 * r);
    volume = Mathf::PI * r * r * cylinder + 4.0f / 3.0f * Mathf::PI * r * r * r;
    return {d == 0 ? Kind::CapsuleX : (d == 2 ? Kind::CapsuleZ : Kind::CapsuleY), btVector3(r, cylinder, 0)};
}

// A mesh the collider can use: enough vertices and triangles, every index in range.
bool CheckMesh(const Collider& c, const CollisionMesh* m) {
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
    return true;
}

// The convex hull of the mesh's scaled vertices; the volume is that of their bounds.
std::unique_ptr<btCollisionShape> HullShape(const CollisionMesh& m, Vec3 scale, float& volume) {
    auto hull = std::make_unique<btConvexHullShape>();
    Vec3 lo = Vec3::Scale(m.vertices[0], scale), hi = lo;
    for (const Vec3& v : m.vertices) {
        Vec3 sv = Vec3::Scale(v, scale);
        hull->addPoint(ToBt(sv), false);
        lo = Vec3::Min(lo, sv);
        hi = Vec3::Max(hi, sv);
    }
    hull->recalcLocalAabb();
    hull->setMargin(0.005f);
    Vec3 e = Vec3::Max(hi - lo, Vec3(kMinExtent, kMinExtent, kMinExtent));
    volume = e.x * e.y * e.z;
    return hull;
}

} // namespace

BodyProxy* PhysicsSystem::Impl::FindBody(const Transform& t) const {
    for (const Transform* x = &t; x; x = x->parent())
        if (Rigidbody* rb = x->gameObject().GetComponent<Rigidbody>(); rb && rb->proxy_) return rb->proxy_;
    return nullptr;
}

// A triangle mesh shape of the collider's own over the shared tree of its triangles at its scale.
void PhysicsSystem::Impl::BuildTriangleMesh(ColliderProxy& p, const CollisionMeshPtr& m, Vec3 scale) {
    p.meshTree = meshCache.Get(m, scale);
    p.shape = p.meshTree->MakeShape();
    p.concave = true;
}

bool PhysicsSystem::Impl::BuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    ColliderShape s = c.Shape();
    p.scale = c.transform().lossyScale();
    p.shape.reset();
    p.shared.reset();
    p.meshTree.reset();
    p.concave = false;
    p.volume = 0;
    if (s.kind != ColliderShape::Kind::Mesh) {
        PrimitiveShape primitive = PrimitiveFor(s, Abs(p.scale), p.volume);
        p.shape = primitive.Make();
        p.shared = shapeCache.Get(primitive);
    } else {
        const CollisionMesh* m = s.mesh.get();
        if (!CheckMesh(c, m)) return false;
        // Moving bodies and triggers need a convex shape; Bullet collides meshes only when still.
        bool dynamic = p.body && !p.body->rb->isKinematic();
        if (s.convex || dynamic || p.trigger) p.shape = HullShape(*m, p.scale, p.volume);
        else BuildTriangleMesh(p, s.mesh, p.scale);
    }
    p.shape->setUserPointer(&p);
    return true;
}

void PhysicsSystem::Impl::Attach(ColliderProxy& p) {
    FlushBodySteps(); // a body's parts change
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
    FlushBodySteps(); // a body's parts change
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
    LinkIgnoredPartners(&c);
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

// A collider whose transform changed: one that changed body or scale is rebuilt; a collision
// object of its own follows the transform; a part whose pose on its body changed puts the body
// on `rebuild`.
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

} // namespace engine
