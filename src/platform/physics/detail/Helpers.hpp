#pragma once
// Small helpers the physics implementation files share: poses of objects and shapes, the
// collider behind a Bullet object or shape, Bullet's joint angles.

#include "platform/core/Transform.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/detail/PhysicsInternal.hpp"

#include <cmath>
#include <cstddef>

namespace engine::physics_detail {

struct Pose {
    Vec3 position;
    Quat rotation;
};

inline Pose ObjectPose(const Transform& t) { return {t.position(), t.rotation()}; }

// World pose of a collider's shape: the object's pose moved by the (scaled) centre.
inline Pose ShapePose(const Collider& c, Vec3 center) {
    const Transform& t = c.transform();
    return {t.TransformPoint(center), t.rotation()};
}

inline int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(qa.dot(qb)) > 1.0f - 1e-7f;
}

// How many bodies ahead the per-step loops ask for the records they will read (see
// Prefetch.hpp): far enough for a record to arrive while the bodies in between are handled.
constexpr size_t kBodiesAhead = 8;

inline ColliderProxy* ProxyOfShape(const btCollisionShape* s) {
    return s ? static_cast<ColliderProxy*>(s->getUserPointer()) : nullptr;
}

// The collider of every contact point on `o` when it does not depend on the point: a collider's
// own object, or a body of one part. nullptr otherwise.
inline ColliderProxy* WholeObjectCollider(const btCollisionObject* o) {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyProxy*>(o->getUserPointer())->soleSolid;
    return nullptr;
}

// The collider behind a (possibly nested) collision wrapper: compound child, mesh triangle...
// A shared shape names none: then it is the whole shape of the object it sits on.
inline ColliderProxy* ProxyOfWrapper(const btCollisionObjectWrapper* w) {
    const btCollisionObjectWrapper* top = w;
    for (; w; w = w->m_parent) {
        if (ColliderProxy* p = ProxyOfShape(w->getCollisionShape())) return p;
        top = w;
    }
    return top ? WholeObjectCollider(top->getCollisionObject()) : nullptr;
}

} // namespace engine::physics_detail
