#pragma once
#include "platform/physics/Collider.hpp"

namespace engine {

// Triangles for static and kinematic objects. On a dynamic body, or with `convex` set, the
// mesh's convex hull is used instead (a dynamic body cannot carry a concave triangle mesh).
class MeshCollider : public Collider {
public:
    const CollisionMeshPtr& sharedMesh() const { return mesh_; }
    void SetSharedMesh(CollisionMeshPtr mesh);
    void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);
    ColliderShape Shape() const override;
    static void Reflect(TypeBuilder<MeshCollider>& t);

private:
    CollisionMeshPtr mesh_;
    bool convex_ = false;
};

} // namespace engine
