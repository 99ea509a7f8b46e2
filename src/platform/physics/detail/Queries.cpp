// Queries: ray casts and sphere overlaps against the world, filtered by layer and by whether
// triggers count.

#include "platform/core/GameObject.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Helpers.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

struct QueryFilter {
    const PhysicsSystem::Impl* impl;
    uint32_t mask;
    bool hitTriggers;

    // A cheap test before Bullet's exact one. A body passes when layerBits shares a bit with the
    // mask, so one of its parts may still be rejected: triggers and the layer of the part really
    // hit are left to Accept.
    bool ObjectMayMatch(const btCollisionObject* o) const {
        if (o->getUserIndex() == kBodyObject) return (static_cast<const BodyProxy*>(o->getUserPointer())->layerBits & mask) != 0;
        if (o->getUserIndex() == kColliderObject) return Accept(static_cast<const ColliderProxy*>(o->getUserPointer()));
        return false;
    }
    bool Accept(const ColliderProxy* c) const {
        // The shift needs a layer from 0 to 31; layer 3 tests mask bit 8. A null collider is
        // refused here, so callers may pass a failed lookup straight in.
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
    std::vector<Hit>& hits;

    // The scratch vector still holds the previous ray's hits, so it is emptied here while its
    // capacity stays.
    RayCallback(QueryFilter f, bool a, std::vector<Hit>& scratch) : filter(f), all(a), hits(scratch) { hits.clear(); }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    // The collider a ray hit on `o`: the object's own, the body's only part, the compound child
    // Bullet names, or the body's mesh part for a triangle.
    static ColliderProxy* HitCollider(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* shapeInfo) {
        if (o->getUserIndex() == kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
        if (o->getUserIndex() != kBodyObject) return nullptr;
        auto* b = static_cast<BodyProxy*>(o->getUserPointer());
        if (b->solids.size() == 1) return b->solids[0];
        // For a compound child Bullet sets the shape part to -1 and puts the child's index where a
        // triangle index would go. A mesh hit carries its own part number instead, and its index
        // must not be used to pick from solids.
        if (shapeInfo && shapeInfo->m_shapePart == -1) {
            int i = shapeInfo->m_triangleIndex; // the compound child
            return i >= 0 && i < static_cast<int>(b->solids.size()) ? b->solids[static_cast<size_t>(i)] : nullptr;
        }
        for (ColliderProxy* s : b->solids)
            if (s->concave) return s;
        return nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        ColliderProxy* c = HitCollider(o, r.m_localShapeInfo);
        // Handing back the unchanged fraction leaves the ray's reach as it was, so a rejected
        // trigger does not hide what lies behind it. Past this line c is not null.
        if (!filter.Accept(c)) return m_closestHitFraction;
        btVector3 normal = r.m_hitNormalLocal;
        // A local normal is relative to the shape hit. For a compound child, the child's rotation
        // has to apply first and the body's after it, hence the order of the product.
        if (!normalInWorldSpace) {
            btMatrix3x3 basis = o->getWorldTransform().getBasis();
            if (c->body && c->childIndex >= 0 && c->body->compound && c->childIndex < c->body->compound->getNumChildShapes())
                basis = basis * c->body->compound->getChildTransform(c->childIndex).getBasis();
            normal = basis * normal;
        }
        // Only concave colliders report a triangle. For a convex compound child the same field
        // holds the child index, so -1 is stored instead.
        int tri = c->concave && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        m_collisionObject = o;
        // Keeps one hit per collider, the nearest: a mesh crossed at 0.6 and then 0.4 ends with
        // 0.4. The closest fraction is never lowered in this mode, as that would make Bullet drop
        // the colliders farther along.
        if (all) {
            for (Hit& h : hits)
                if (h.collider == c) {
                    if (r.m_hitFraction < h.fraction) h = {r.m_hitFraction, normal, c, tri};
                    return m_closestHitFraction;
                }
            hits.push_back({r.m_hitFraction, normal, c, tri});
            return m_closestHitFraction;
        }
        // Lowering the closest fraction lets Bullet skip whatever lies beyond this hit.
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
        // Bullet also reports points where the shapes are still apart, with a positive distance.
        // Gaps above this small tolerance do not count as overlap.
        if (cp.getDistance() > 1e-4f) return 0;
        // The probe can arrive as either of the two wrappers, so the other one is found by
        // comparison.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        ColliderProxy* c = ProxyOfWrapper(other);
        if (!c && other->getCollisionObject()->getUserIndex() == kColliderObject)
            c = static_cast<ColliderProxy*>(other->getCollisionObject()->getUserPointer());
        // Several contact points can name the same collider; it is listed once.
        if (filter.Accept(c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

} // namespace

namespace {

// How far a ray of at most `maxDistance` goes: just past the farthest thing in the world (an
// endless ray keeps its precision that way).
float RayLength(btBroadphaseInterface& broadphase, Vec3 origin, float maxDistance) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float reach = 1;
    // Each bit of i picks the low or high side of one axis, so i = 5 gives high x, low y, high z.
    for (int i = 0; i < 8; ++i) {
        btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        reach = std::max(reach, (corner - ToBt(origin)).length() + 1);
    }
    // With the farthest corner 40 away, reach is 41: an infinite maxDistance becomes 41, while one
    // of 10 stays 10.
    return std::min(maxDistance, reach);
}

// The fraction is relative to the ray as cast, so `length` must be the one given to Bullet and
// `dir` must be unit length.
RaycastHit ToRaycastHit(const RayCallback::Hit& h, Vec3 origin, Vec3 dir, float length) {
    RaycastHit hit;
    hit.distance = h.fraction * length;
    hit.point = origin + dir * hit.distance;
    Vec3 nrm = FromBt(h.normal).Normalized();
    // Turns the normal against the ray, which matters when a triangle is struck from behind.
    if (Vec3::Dot(nrm, dir) > 0) nrm = -nrm;
    hit.normal = nrm;
    hit.triangleIndex = h.triangle;
    hit.collider = h.collider->collider;
    hit.rigidbody = h.collider->body ? h.collider->body->rb : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
    hit.gameObject = &hit.transform->gameObject();
    return hit;
}

} // namespace

bool PhysicsSystem::Impl::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers,
                                  std::vector<RaycastHit>& out, bool all) {
    out.clear();
    // Infinity is a valid maxDistance, but NaN needs its own test because `NaN <= 0` is false.
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance) || maxDistance <= 0) return false;
    Vec3 dir = direction.Normalized();
    // A unit vector has squared length 1, so anything under 0.5 was not normalized and gives no
    // usable ray.
    if (dir.LengthSquared() < 0.5f) return false;
    // Game code's moves go in first, then stale bounds are refreshed. RayLength reads those
    // bounds, so it has to come after both.
    Sync();
    RefreshAabbs();
    float length = RayLength(*broadphase, origin, maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    // Rays are cast from the main thread, one at a time: the hits' room is kept from ray to ray.
    static thread_local std::vector<RayCallback::Hit> scratch;
    RayCallback cb({this, mask.value, hitTriggers}, all, scratch);
    // Selects Bullet's GJK convex cast for convex shapes in place of its default subsimplex cast.
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    dynamics->rayTest(from, to, cb);
    if (cb.hits.empty()) return false;
    // With `all` set, hits arrive in Bullet's traversal order, not by distance.
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits) out.push_back(ToRaycastHit(h, origin, dir, length));
    return true;
}

std::vector<Collider*> PhysicsSystem::Impl::OverlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) {
    std::vector<Collider*> out;
    if (!center.IsFinite() || !std::isfinite(radius) || radius < 0) return out;
    Sync();
    RefreshAabbs();
    // A radius of 0 is accepted and becomes a tiny sphere, which makes it a point query.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world; it and its shape only need to outlive contactTest.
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
