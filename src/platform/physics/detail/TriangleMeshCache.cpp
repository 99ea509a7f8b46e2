/*
 * Keeps one Bullet tree per distinct set of triangles and scale, found by hashing the content
 * rather than the mesh's address. Get fingerprints the mesh, confirms a candidate bit by bit
 * through Matches, and otherwise builds a new SharedTriangleMesh. Callers hold the shared pointer
 * and draw their own shapes from MakeShape; the cache holds only weak pointers, so it keeps no
 * tree alive, and it sweeps out dead entries as the map grows.
 */
#include "platform/physics/detail/TriangleMeshCache.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace engine::physics_detail {

namespace {

// Bullet reads a mesh's own arrays in place: three floats a vertex, three indices a triangle.
static_assert(std::is_same_v<btScalar, float> && sizeof(Vec3) == 3 * sizeof(float), "a vertex is three btScalars");
static_assert(sizeof(uint32_t) == sizeof(int), "an index is read as an int");

// Drops a trailing partial triangle: 8 indices give 8 / 3 * 3 = 6. Hashing, comparing and building
// all count through here, so they agree on which indices matter.
size_t TriangleIndexCount(const CollisionMesh& m) { return m.triangles.size() / 3 * 3; }

// An empty vector's data() may be null, which memcmp must not be given even for zero bytes.
bool SameBits(const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

bool IsOne(Vec3 s) {
    const Vec3 one = Vec3::One();
    return SameBits(&s, &one, sizeof s);
}

// Equal triangles at an equal scale give equal fingerprints (64-bit words mixed in order).
uint64_t Fingerprint(const CollisionMesh& m, Vec3 scale) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t w) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    };
    auto mixBytes = [&mix](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; bytes >= 8; p += 8, bytes -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        // The last 0 to 7 bytes go in padded with zeros; the 12-byte scale makes one full word and
        // a 4-byte tail.
        uint64_t tail = 0;
        std::memcpy(&tail, p, bytes);
        mix(tail);
    };
    mix(m.vertices.size());
    mix(TriangleIndexCount(m));
    mixBytes(&scale, sizeof scale);
    mixBytes(m.vertices.data(), m.vertices.size() * sizeof(Vec3));
    mixBytes(m.triangles.data(), TriangleIndexCount(m) * sizeof(uint32_t));
    return h;
}

} // namespace

SharedTriangleMesh::SharedTriangleMesh(CollisionMeshPtr mesh, Vec3 scale) : source_(std::move(mesh)), scale_(scale) {
    assert(source_);
    const CollisionMesh& m = *source_;
    const btScalar* vertices = reinterpret_cast<const btScalar*>(m.vertices.data());
    if (!IsOne(scale)) {
        scaledVertices_.reserve(m.vertices.size() * 3);
        for (const Vec3& v : m.vertices) {
            Vec3 sv = Vec3::Scale(v, scale);
            scaledVertices_.insert(scaledVertices_.end(), {sv.x, sv.y, sv.z});
        }
        vertices = scaledVertices_.data();
    }
    // Bullet's mesh interface takes writable arrays; it writes only when asked to refit a tree,
    // which nothing here does.
    arrays_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(TriangleIndexCount(m) / 3), reinterpret_cast<int*>(const_cast<uint32_t*>(m.triangles.data())),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(m.vertices.size()), const_cast<btScalar*>(vertices),
        static_cast<int>(3 * sizeof(btScalar)));
    // owner_ is declared after arrays_, so it is destroyed first, while the arrays it points to
    // still exist.
    owner_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true);
}

std::unique_ptr<btBvhTriangleMeshShape> SharedTriangleMesh::MakeShape() {
    // The same shape as one that builds its own tree (bounds, quantization, scale), over ours.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true, false);
    // setOptimizedBvh lends the tree without passing ownership, so destroying one collider's shape
    // leaves the tree for the rest.
    shape->setOptimizedBvh(owner_->getOptimizedBvh());
    return shape;
}

bool SharedTriangleMesh::Matches(const CollisionMesh& m, Vec3 scale) const {
    if (!SameBits(&scale, &scale_, sizeof scale)) return false;
    const CollisionMesh& s = *source_;
    if (&m == &s) return true;
    return m.vertices.size() == s.vertices.size() && TriangleIndexCount(m) == TriangleIndexCount(s) &&
           SameBits(m.vertices.data(), s.vertices.data(), m.vertices.size() * sizeof(Vec3)) &&
           SameBits(m.triangles.data(), s.triangles.data(), TriangleIndexCount(m) * sizeof(uint32_t));
}

std::shared_ptr<SharedTriangleMesh> TriangleMeshCache::Get(const CollisionMeshPtr& mesh, Vec3 scale) {
    assert(mesh);
    const uint64_t key = Fingerprint(*mesh, scale);
    // One key can hold several entries: different meshes whose hashes collide, or an expired entry
    // beside its rebuilt successor.
    auto [first, last] = entries_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (std::shared_ptr<SharedTriangleMesh> live = it->second.lock(); live && live->Matches(*mesh, scale)) return live;
    auto made = std::make_shared<SharedTriangleMesh>(mesh, scale);
    entries_.emplace(key, made);
    if (entries_.size() >= pruneAt_) PruneExpired();
    return made;
}

size_t TriangleMeshCache::liveCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.expired(); }));
}

void TriangleMeshCache::PruneExpired() {
    std::erase_if(entries_, [](const auto& e) { return e.second.expired(); });
    // Doubling from the survivors keeps sweeps rare: 100 live entries put the next at 200, while
    // 10 leave it at the floor of 64.
    pruneAt_ = std::max<size_t>(64, entries_.size() * 2);
}

} // namespace engine::physics_detail
