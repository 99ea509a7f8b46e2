#pragma once
// The collision trees of still triangle meshes, shared by every collider whose triangles are the
// same, bit for bit, at the same scale: a level that places one prop mesh several times builds
// its tree (Bullet's quantized BVH) once and holds its triangles once, where each collider used
// to keep a scaled copy of the triangles and a tree of its own.
//
// Each collider still has a triangle mesh shape of its own over the shared tree, so the contact
// callbacks find its collider through the shape as before. A tree never changes once built: a
// collider whose triangles change (a prop that dents) asks for the tree of its new triangles,
// which are its alone, and every other collider keeps the one it had.

#include "platform/physics/PhysicsTypes.hpp"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::physics_detail {

class SharedTriangleMesh {
public:
    // The tree over `mesh`'s triangles (its indices taken three at a time) at `scale`. The mesh
    // must have been checked: every index names a vertex.
    SharedTriangleMesh(CollisionMeshPtr mesh, Vec3 scale);
    SharedTriangleMesh(const SharedTriangleMesh&) = delete;
    SharedTriangleMesh& operator=(const SharedTriangleMesh&) = delete;

    // A shape of the caller's own over this tree; it must be destroyed before this is. Its
    // scale is the tree's: setLocalScaling would rescale the arrays every sharer reads, so a
    // collider of another scale asks for another tree.
    std::unique_ptr<btBvhTriangleMeshShape> MakeShape();
    // Whether this is the tree of `mesh` at `scale`.
    bool Matches(const CollisionMesh& mesh, Vec3 scale) const;

private:
    CollisionMeshPtr source_; // at scale one Bullet reads its vertices and indices in place
    Vec3 scale_;
    std::vector<btScalar> scaledVertices_; // the vertices Bullet reads at any other scale
    std::unique_ptr<btTriangleIndexVertexArray> arrays_;
    std::unique_ptr<btBvhTriangleMeshShape> owner_; // builds and owns the tree; no object uses it
};

class TriangleMeshCache {
public:
    // The shared tree of `mesh` at `scale`, made on first use; it lives while anyone holds it.
    std::shared_ptr<SharedTriangleMesh> Get(const CollisionMeshPtr& mesh, Vec3 scale);
    // Trees someone still holds.
    size_t liveCount() const;

private:
    void PruneExpired();

    std::unordered_multimap<uint64_t, std::weak_ptr<SharedTriangleMesh>> entries_; // by Fingerprint
    size_t pruneAt_ = 64; // expired entries are swept when the map reaches this size
};

} // namespace engine::physics_detail
