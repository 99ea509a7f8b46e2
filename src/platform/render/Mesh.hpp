#pragma once
// Triangle meshes: vertex positions, normals, texture coordinates and colours with an index list
// split into sub-meshes (one per material). Game code may edit a mesh (dents on impact); every
// edit bumps `version()` so a renderer knows to upload it again.
//
// Triangles are clockwise seen from their front side (left-handed, Y up), so
// Cross(b - a, c - a) points out of the front face.
//
// The primitives follow the usual unit sizes: cube 1 m, sphere diameter 1, capsule and cylinder
// radius 0.5 and height 2 along Y, plane 10 x 10 facing +Y, quad 1 x 1 facing -Z.

#include "platform/core/FieldCodec.hpp"
#include "platform/math/Color.hpp"
#include "platform/math/Mat4.hpp"
#include "platform/math/Vec.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

template <>
struct EnumNames<PrimitiveType> {
    static constexpr std::pair<PrimitiveType, std::string_view> values[] = {
        {PrimitiveType::Cube, "Cube"},         {PrimitiveType::Sphere, "Sphere"}, {PrimitiveType::Capsule, "Capsule"},
        {PrimitiveType::Cylinder, "Cylinder"}, {PrimitiveType::Plane, "Plane"},   {PrimitiveType::Quad, "Quad"}};
};

// Axis-aligned box by centre and half size.
struct Bounds {
    Vec3 center;
    Vec3 extents;

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(Vec3 p) const {
        Vec3 d = p - center;
        return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y && std::fabs(d.z) <= extents.z;
    }
};

struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// Up to three bones a vertex follows and how much (the weights sum to one; unused slots 0, 0).
// Three cover a joint and a crotch or shoulder where three meet; each slot costs the skinning
// one more matrix blended per vertex.
struct BoneWeight {
    static constexpr int kSlots = 3;
    uint8_t bone[kSlots] = {0, 0, 0};
    float weight[kSlots] = {1, 0, 0};
};

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string meshName) : Mesh() { name = std::move(meshName); }

    std::string name;
    // False for meshes whose data stays on the graphics side; game code may not edit them.
    bool isReadable = true;

    // A new mesh with the same data (and a new identity), for per-object editable copies.
    std::shared_ptr<Mesh> Clone() const;
    // Takes `other`'s data (not its name or identity), as one edit.
    void CopyDataFrom(const Mesh& other);

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& triangles() const { return indices_; }
    // Skinning: one weight set per vertex, and per bone the inverse of its transform in the
    // mesh's space at the pose the mesh was made in. Both empty for meshes that do not bend.
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    const std::vector<Mat4>& bindposes() const { return bindposes_; }
    bool isSkinned() const { return !boneWeights_.empty() && !bindposes_.empty(); }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    const SubMesh& subMesh(int i) const { return subMeshes_.at(static_cast<size_t>(i)); }
    std::vector<uint32_t> GetTriangles(int subMesh) const;

    // Each setter bumps the version. Normals, uvs and colours are either empty or one per vertex.
    void SetVertices(std::vector<Vec3> v);
    void SetNormals(std::vector<Vec3> n);
    void SetUVs(std::vector<Vec2> uv);
    void SetColors(std::vector<Color> c);
    void SetBoneWeights(std::vector<BoneWeight> w);
    void SetBindposes(std::vector<Mat4> b);
    // One sub-mesh with all triangles. Returns false (and logs, leaving the mesh unchanged)
    // when the count is not a multiple of 3 or an index is outside the vertices.
    bool SetTriangles(std::vector<uint32_t> indices);
    // Several sub-meshes, one index list each; same checks as SetTriangles.
    bool SetSubMeshes(const std::vector<std::vector<uint32_t>>& lists);
    void Clear();

    // Smooth normals from the triangles (area-weighted); SmoothNormals leaves the mesh as it is.
    std::vector<Vec3> SmoothNormals() const;
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Hint that the mesh changes often (the renderer keeps it in a streaming buffer).
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // Tell renderers the data changed after edits made through the setters' vectors.
    void MarkModified() { ++version_; }

    // Unique for the life of the process (unlike the address), and the edit counter.
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    // Data a renderer can draw: every index inside the vertices, attribute sizes matching, every
    // weighted bone among the bind poses.
    bool IsDrawable() const;

    // --- primitives ----------------------------------------------------------------------
    static std::shared_ptr<Mesh> Box(Vec3 size = Vec3::One());
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitudeSegments = 20, int latitudeSegments = 12);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 4);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 20);
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 10);
    static std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);
    static std::shared_ptr<Mesh> Make(PrimitiveType type);
    // The one shared mesh of each primitive in its unit size, made on first use.
    static std::shared_ptr<Mesh> GetPrimitive(PrimitiveType type);

private:
    bool CheckDrawable() const;

    uint64_t id_;
    uint64_t version_ = 1;
    mutable uint64_t drawableVersion_ = 0; // the version IsDrawable last checked
    mutable bool drawable_ = false;
    bool dynamic_ = false;
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uv_;
    std::vector<Color> colors_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Mat4> bindposes_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
};

// Content describes a mesh as a primitive name ("Cube"), a sized primitive
// ({"primitive": "Capsule", "radius": 0.2, "height": 1.1} / {"primitive": "Cube", "size": [1,2,1]}),
// or raw data ({"vertices": [[x,y,z], ...], "triangles": [0,1,2, ...]}). Raw data gets smooth
// normals unless it says "normals": false: then it keeps none, and a renderer shades whatever
// shape the vertices have when it draws them (a mesh that dents). Copies share the mesh.
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static bool Read(const nlohmann::json& j, std::shared_ptr<Mesh>& out, FieldReadContext& ctx);
    static void Copy(const std::shared_ptr<Mesh>& src, std::shared_ptr<Mesh>& dst, const CloneMap&) { dst = src; }
    static nlohmann::json Write(const std::shared_ptr<Mesh>& m);
};

} // namespace engine
