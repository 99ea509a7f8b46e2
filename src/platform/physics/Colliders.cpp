/*
 * Implements the box, sphere, capsule and mesh colliders as holders of shape fields on top of
 * Collider. A setter stores its value and calls the base's ShapeChanged, which reaches the physics
 * system only while the collider has a proxy there. Shape() packs the current fields into a fresh
 * ColliderShape, whose kind tells the reader which of them count.
 */
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/SphereCollider.hpp"

#include <cmath>
#include <cstring>

namespace engine {

// --- BoxCollider ------------------------------------------------------------------------------

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Inherit<Collider>();
    t.Field("size", &BoxCollider::size_);
}

void BoxCollider::SetSize(Vec3 s) {
    if (!s.IsFinite() || s == size_) return;
    size_ = s;
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    // Fields of the other kinds keep their defaults, such as radius 0.5, and mean nothing for a
    // box.
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center_;
    s.size = size_;
    return s;
}

// --- SphereCollider ---------------------------------------------------------------------------

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>();
    t.Field("radius", &SphereCollider::radius_);
}

void SphereCollider::SetRadius(float r) {
    // NaN compares unequal even to itself, so the equality test alone would let it through.
    if (!std::isfinite(r) || r == radius_) return;
    radius_ = r;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center_;
    s.radius = radius_;
    return s;
}

// --- CapsuleCollider --------------------------------------------------------------------------

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>();
    t.Field("radius", &CapsuleCollider::radius_);
    t.Field("height", &CapsuleCollider::height_);
    t.Field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::SetRadius(float r) {
    if (!std::isfinite(r) || r == radius_) return;
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    // Not compared with radius_, so radius and height can be set in either order.
    if (!std::isfinite(h) || h == height_) return;
    height_ = h;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // An axis outside 0 to 2 is ignored, not clamped: passing 3 leaves the capsule on its current
    // axis.
    if (axis < 0 || axis > 2 || axis == direction_) return;
    direction_ = axis;
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center_;
    s.radius = radius_;
    s.height = height_;
    s.direction = direction_;
    return s;
}

// --- MeshCollider -----------------------------------------------------------------------------

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Inherit<Collider>();
    t.Field("mesh", &MeshCollider::mesh_);
    t.Field("convex", &MeshCollider::convex_);
}

void MeshCollider::SetSharedMesh(CollisionMeshPtr mesh) {
    // There is no early return here, so passing the same pointer again still asks for a rebuild.
    mesh_ = std::move(mesh);
    ShapeChanged();
}

namespace {
// Compares raw bytes, so 0.0 and -0.0 count as different. T must be a plain type without padding.
// The empty test keeps memcmp away from a data() pointer that may be null.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
} // namespace

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles) {
    // The triangles it already has (a prop handing its collider its own, still undented copy)
    // keep the mesh they equal, which copies of this collider may share, instead of one more
    // copy of it; the shape is rebuilt all the same.
    if (mesh_ && SameBits(mesh_->vertices, vertices) && SameBits(mesh_->triangles, triangles)) {
        ShapeChanged();
        return;
    }
    // Fills a new mesh object and leaves the old one untouched, because other colliders may still
    // hold it.
    auto m = std::make_shared<CollisionMesh>();
    m->vertices = std::move(vertices);
    m->triangles = std::move(triangles);
    SetSharedMesh(std::move(m));
}

void MeshCollider::SetConvex(bool convex) {
    if (convex == convex_) return;
    convex_ = convex;
    ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.center = center_;
    // Shares the mesh by pointer; the vertices are not copied.
    s.mesh = mesh_;
    s.convex = convex_;
    return s;
}

} // namespace engine
