#pragma once
// Primitive shapes (boxes, spheres, capsules) of equal size, shared by every collision object
// that uses one directly. A level of identical ragdolls then steps over a handful of shapes
// instead of one per limb: the broadphase and narrowphase read a body's shape every step, and
// thousands of copies of the same few cost that many cache misses.
//
// Shared shapes carry no user pointer: the object they sit on names its collider. A collider
// keeps a shape of its own for compound bodies, whose children Bullet reports by shape alone.

#include <btBulletCollisionCommon.h>

#include <map>
#include <memory>
#include <tuple>

namespace engine::physics_detail {

// What a primitive shape is, exactly as the collider's settings made it.
struct PrimitiveShape {
    enum class Kind { Box, Sphere, CapsuleX, CapsuleY, CapsuleZ };
    Kind kind = Kind::Sphere;
    btVector3 size{0, 0, 0}; // box: half extents; sphere: (radius, 0, 0); capsule: (radius, cylinder height, 0)
    float margin = 0;        // boxes only: the others' margin is their radius

    std::unique_ptr<btConvexShape> Make() const;
    bool operator<(const PrimitiveShape& o) const {
        return std::tuple(kind, size.x(), size.y(), size.z(), margin) <
               std::tuple(o.kind, o.size.x(), o.size.y(), o.size.z(), o.margin);
    }
};

class ShapeCache {
public:
    // The shared shape equal to `p`, made on first use; it lives while anyone holds it.
    std::shared_ptr<btCollisionShape> Get(const PrimitiveShape& p);
    size_t entryCount() const { return entries_.size(); }

private:
    void PruneExpired();

    std::map<PrimitiveShape, std::weak_ptr<btCollisionShape>> entries_;
    // Expired entries are swept when the map reaches this size (shapes that grow every frame
    // would otherwise leave one entry per size they passed through).
    size_t pruneAt_ = 64;
};

} // namespace engine::physics_detail
