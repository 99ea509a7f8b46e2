/*
 * Stores triangle meshes, generates the primitive shapes and converts meshes to and from JSON.
 * Vertices must be set before triangles, because indices are checked against the current vertex
 * count; the other vertex arrays are not compared until IsDrawable asks. Data edits raise
 * version_, which is what makes that cached answer refresh. The generators gather corners in a
 * Builder, whose Finish fixes the winding and fills the Mesh. Content reading picks a cached
 * primitive, a library mesh, a primitive shared by its settings, or raw vertex data.
 */
#include "platform/render/Mesh.hpp"

#include "platform/core/Log.hpp"
#include "platform/render/MeshLibrary.hpp"
#include "platform/math/Mathf.hpp"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace engine {

namespace {

// Atomic, so meshes created on several threads get different ids; starting at 1 leaves 0 unused.
std::atomic<uint64_t> g_nextMeshId{1};

// Callers run this before changing anything, so a rejected list leaves the mesh as it was. An
// empty list passes.
bool CheckIndices(const std::vector<uint32_t>& indices, size_t vertexCount, std::string_view meshName) {
    if (indices.size() % 3 != 0) {
        Log::Error(Concat("Mesh '", meshName, "': triangle index count ", indices.size(), " is not a multiple of 3"));
        return false;
    }
    for (uint32_t i : indices)
        if (i >= vertexCount) {
            Log::Error(Concat("Mesh '", meshName, "': triangle index ", i, " is outside the ", vertexCount, " vertices"));
            return false;
        }
    return true;
}

// Puts every triangle in clockwise order seen from the side its vertex normals point to, so
// the generators below can list corners in whatever order is natural to them.
void OrientToNormals(const std::vector<Vec3>& v, const std::vector<Vec3>& n, std::vector<uint32_t>& idx) {
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        Vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
        Vec3 face = Vec3::Cross(b - a, c - a);
        Vec3 along = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
        // Corners (0,0,0), (1,0,0), (0,1,0) give a face vector of (0,0,1). With normals of
        // (0,0,-1) the dot product is negative, and swapping the last two corners reverses the
        // order.
        if (Vec3::Dot(face, along) < 0) std::swap(idx[t + 1], idx[t + 2]);
    }
}

// Collects the vertex arrays and indices of one shape. Finish moves them out, so a builder makes a
// single mesh.
struct Builder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;

    // Pushes to all three arrays together so they stay the same length, and returns the index that
    // Tri and QuadIdx take.
    uint32_t Add(Vec3 p, Vec3 normal, Vec2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    // The corners must run around the quad in either direction; it is split along a-c.
    void QuadIdx(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Rings of equal vertex count stacked along Y: ring k's vertex j is connected to ring k+1.
    // Rings of radius 0 (poles) emit one triangle per segment instead of a degenerate quad.
    void StitchRings(uint32_t first, int rings, int perRing, const std::vector<float>& radii) {
        for (int k = 0; k + 1 < rings; ++k)
            for (int j = 0; j + 1 < perRing; ++j) {
                // perRing counts the repeated seam vertex, so j stops one short of it. With
                // perRing 21, k = 1 and j = 2, the corners are first + 23, 24, 45 and 44.
                uint32_t a = first + static_cast<uint32_t>(k * perRing + j);
                uint32_t b = a + 1;
                uint32_t c = a + static_cast<uint32_t>(perRing) + 1;
                uint32_t d = a + static_cast<uint32_t>(perRing);
                // At a pole on ring k, a and b share a position, so the triangle a, b, c would
                // have no area and is left out. At a pole on ring k + 1 the same holds for c and
                // d.
                if (radii[static_cast<size_t>(k)] < 1e-6f) Tri(a, c, d);
                else if (radii[static_cast<size_t>(k + 1)] < 1e-6f) Tri(a, b, c);
                else QuadIdx(a, b, c, d);
            }
    }
    std::shared_ptr<Mesh> Finish(std::string name) {
        // Winding is fixed while the builder still owns the arrays. Vertices then go in before
        // triangles, or SetTriangles would reject the indices.
        OrientToNormals(v, n, idx);
        auto m = std::make_shared<Mesh>(std::move(name));
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(idx));
        return m;
    }
};

// One latitude ring of a surface of revolution around Y.
struct Ring {
    float y, radius;
    Vec3 normalAtAngle0; // normal at longitude 0 (the +X side); rotates with the longitude
    float v;             // texture coordinate along Y
};

void AddRevolution(Builder& b, const std::vector<Ring>& rings, int segments) {
    // The builder may already hold other parts, so stitching starts from this offset.
    uint32_t first = static_cast<uint32_t>(b.v.size());
    std::vector<float> radii;
    for (const Ring& r : rings) {
        radii.push_back(r.radius);
        // The last vertex repeats the position of the first but has u = 1 instead of 0, so the
        // texture does not run backwards across the final segment.
        for (int j = 0; j <= segments; ++j) {
            float u = static_cast<float>(j) / static_cast<float>(segments);
            float phi = u * 2.0f * Mathf::PI;
            float c = std::cos(phi), s = std::sin(phi);
            // Turns the normal around Y with the vertex; the z of normalAtAngle0 is not used.
            Vec3 nrm{r.normalAtAngle0.x * c, r.normalAtAngle0.y, r.normalAtAngle0.x * s};
            b.Add({r.radius * c, r.y, r.radius * s}, nrm.Normalized(), {u, r.v});
        }
    }
    b.StitchRings(first, static_cast<int>(rings.size()), segments + 1, radii);
}

// The disc has its own rim vertices, because its normals point along Y and sharing the side's
// vertices would round the edge.
void AddDisc(Builder& b, float y, float radius, int segments, bool up) {
    Vec3 nrm = up ? Vec3::Up() : Vec3::Down();
    uint32_t centre = b.Add({0, y, 0}, nrm, {0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
        float phi = static_cast<float>(j) / static_cast<float>(segments) * 2.0f * Mathf::PI;
        float c = std::cos(phi), s = std::sin(phi);
        b.Add({radius * c, y, radius * s}, nrm, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    // Corners are listed the same way for both facings, since Finish turns the triangles to match
    // the normals. The last one ends on the repeated rim vertex, centre + 1 + segments.
    for (int j = 0; j < segments; ++j)
        b.Tri(centre, centre + 1 + static_cast<uint32_t>(j), centre + 2 + static_cast<uint32_t>(j));
}

} // namespace

// There is at least one sub-mesh from the start, even if empty; SetSubMeshes and Clear keep to
// this.
Mesh::Mesh() : id_(g_nextMeshId++) { subMeshes_.push_back({}); }

// Copies the data and flags but not id_ or version_, so the copy can be edited without touching
// the source.
std::shared_ptr<Mesh> Mesh::Clone() const {
    auto m = std::make_shared<Mesh>(name);
    m->isReadable = isReadable;
    m->dynamic_ = dynamic_;
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->uv_ = uv_;
    m->colors_ = colors_;
    m->boneWeights_ = boneWeights_;
    m->bindposes_ = bindposes_;
    m->indices_ = indices_;
    m->subMeshes_ = subMeshes_;
    m->bounds_ = bounds_;
    return m;
}

// Replaces the geometry in place: this mesh keeps its id, name, isReadable and dynamic_, and the
// raised version marks the change.
void Mesh::CopyDataFrom(const Mesh& o) {
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uv_ = o.uv_;
    colors_ = o.colors_;
    boneWeights_ = o.boneWeights_;
    bindposes_ = o.bindposes_;
    indices_ = o.indices_;
    subMeshes_ = o.subMeshes_;
    bounds_ = o.bounds_;
    ++version_;
}

std::vector<uint32_t> Mesh::GetTriangles(int subMeshIndex) const {
    const SubMesh& s = subMesh(subMeshIndex);
    return {indices_.begin() + s.indexStart, indices_.begin() + s.indexStart + s.indexCount};
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    // Bounds follow the vertices here, but existing indices are not rechecked. If the new array is
    // shorter, CheckDrawable answers false until the triangles fit again.
    RecalculateBounds();
    ++version_;
}
void Mesh::SetNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    ++version_;
}
void Mesh::SetUVs(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    ++version_;
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    ++version_;
}
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) {
    boneWeights_ = std::move(w);
    ++version_;
}
void Mesh::SetBindposes(std::vector<Mat4> b) {
    bindposes_ = std::move(b);
    ++version_;
}

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
    if (!CheckIndices(indices, vertices_.size(), name)) return false;
    indices_ = std::move(indices);
    // Any earlier split is replaced by one sub-mesh covering the whole list.
    subMeshes_.assign(1, SubMesh{0, static_cast<uint32_t>(indices_.size())});
    ++version_;
    return true;
}

bool Mesh::SetSubMeshes(const std::vector<std::vector<uint32_t>>& lists) {
    // All lists are checked before the old data is cleared, so a bad one leaves the mesh intact.
    for (const auto& l : lists)
        if (!CheckIndices(l, vertices_.size(), name)) return false;
    indices_.clear();
    subMeshes_.clear();
    for (const auto& l : lists) {
        // Each start is the number of indices stored so far: lists of 6 and 3 give ranges {0, 6}
        // and {6, 3}.
        subMeshes_.push_back({static_cast<uint32_t>(indices_.size()), static_cast<uint32_t>(l.size())});
        indices_.insert(indices_.end(), l.begin(), l.end());
    }
    if (subMeshes_.empty()) subMeshes_.push_back({});
    ++version_;
    return true;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    boneWeights_.clear();
    bindposes_.clear();
    indices_.clear();
    subMeshes_.assign(1, SubMesh{});
    bounds_ = {};
    ++version_;
}

// Adds each triangle's face vector to its three corners, then normalises. Triangles that share a
// vertex blend smoothly, while vertices duplicated at an edge keep it hard. The direction follows
// the winding.
std::vector<Vec3> Mesh::SmoothNormals() const {
    std::vector<Vec3> n(vertices_.size());
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
        uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
        // Indices can be out of range after SetVertices has shortened the array.
        if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
        Vec3 face = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]); // length = 2 x area
        // The face vector is added without normalising, so a triangle of area 3 counts three times
        // as much as one of area 1.
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (Vec3& v : n) v = v.Normalized();
    return n;
}

void Mesh::RecalculateNormals() {
    normals_ = SmoothNormals();
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 lo = vertices_[0], hi = vertices_[0];
    for (const Vec3& v : vertices_) {
        lo = Vec3::Min(lo, v);
        hi = Vec3::Max(hi, v);
    }
    // Stored as centre and half size: x from -1 to 3 gives centre 1 and half size 2.
    bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// The cache is keyed on version_, so a new method that edits vertex data or indices must raise it
// or a stale answer is returned.
bool Mesh::IsDrawable() const {
    // Asked for every draw of every frame; the answer only changes with an edit.
    if (drawableVersion_ == version_) return drawable_;
    drawableVersion_ = version_;
    drawable_ = CheckDrawable();
    return drawable_;
}

// Optional arrays may be empty but otherwise need one entry per vertex. A mesh with no data at all
// passes.
bool Mesh::CheckDrawable() const {
    size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) return false;
    if (!uv_.empty() && uv_.size() != n) return false;
    if (!colors_.empty() && colors_.size() != n) return false;
    if (!boneWeights_.empty()) {
        if (boneWeights_.size() != n) return false;
        // Bone indices count just where the weight is above zero, so unused slots may hold any
        // number.
        for (const BoneWeight& w : boneWeights_)
            for (int k = 0; k < BoneWeight::kSlots; ++k)
                if (w.weight[k] > 0 && w.bone[k] >= bindposes_.size()) return false;
    }
    for (uint32_t i : indices_)
        if (i >= n) return false;
    return true;
}

// --- primitives ------------------------------------------------------------------------------

std::shared_ptr<Mesh> Mesh::Box(Vec3 size) {
    Builder b;
    Vec3 h = size * 0.5f;
    const Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    // Each face gets four vertices of its own so its normals stay flat, 24 in all.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n = axes[axis] * sign;
            Vec3 u = axes[(axis + 1) % 3], w = axes[(axis + 2) % 3];
            // The face centre, with du and dw reaching its edges. For size (2, 4, 6) the +X face
            // has centre (1, 0, 0), du (0, 2, 0) and dw (0, 0, 3).
            Vec3 c = Vec3::Scale(n, h);
            Vec3 du = Vec3::Scale(u, h), dw = Vec3::Scale(w, h);
            uint32_t i0 = b.Add(c - du - dw, n, {0, 0});
            uint32_t i1 = b.Add(c + du - dw, n, {1, 0});
            uint32_t i2 = b.Add(c + du + dw, n, {1, 1});
            uint32_t i3 = b.Add(c - du + dw, n, {0, 1});
            b.QuadIdx(i0, i1, i2, i3);
        }
    return b.Finish("Cube");
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int lon, int lat) {
    // Fewer than three segments or two bands would enclose no volume.
    lon = std::max(3, lon);
    lat = std::max(2, lat);
    std::vector<Ring> rings;
    for (int k = 0; k <= lat; ++k) {
        float theta = static_cast<float>(k) / static_cast<float>(lat) * Mathf::PI;
        float s = std::sin(theta), c = std::cos(theta);
        // The sine of a rounded pi is not exactly zero. Forcing it puts the pole on the axis,
        // where StitchRings recognises it.
        if (k == 0 || k == lat) s = 0;
        rings.push_back({radius * c, radius * s, {s, c, 0}, 1.0f - static_cast<float>(k) / static_cast<float>(lat)});
    }
    Builder b;
    AddRevolution(b, rings, lon);
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    radius = std::max(0.0f, radius);
    // The height includes both caps: radius 0.5 and height 2 give half = 0.5 and a wall from -0.5
    // to 0.5. A height below twice the radius gives half = 0, a sphere.
    float half = std::max(0.0f, height * 0.5f - radius); // centre of each cap's sphere
    float total = 2 * (half + radius);
    std::vector<Ring> rings;
    auto addRing = [&](float theta, float centreY) {
        float s = std::sin(theta), c = std::cos(theta);
        if (theta <= 0 || theta >= Mathf::PI) s = 0;
        float y = centreY + radius * c;
        // v runs from 0 at the bottom to 1 at the top by height; a capsule of no size takes 0.5 to
        // avoid dividing by zero.
        rings.push_back({y, radius * s, {s, c, 0}, total > 0 ? (y + half + radius) / total : 0.5f});
    };
    for (int k = 0; k <= capRings; ++k) addRing(static_cast<float>(k) / static_cast<float>(capRings) * Mathf::PI * 0.5f, half);
    // Both loops emit an equator ring, one at +half and one at -half. Stitching those two rings
    // forms the straight wall.
    for (int k = 0; k <= capRings; ++k)
        addRing(Mathf::PI * 0.5f + static_cast<float>(k) / static_cast<float>(capRings) * Mathf::PI * 0.5f, -half);
    Builder b;
    AddRevolution(b, rings, segments);
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    float h = height * 0.5f;
    Builder b;
    // Both rings have horizontal normals, so the wall shades round while the discs below stay
    // flat.
    AddRevolution(b, {{h, radius, {1, 0, 0}, 1}, {-h, radius, {1, 0, 0}, 0}}, segments);
    AddDisc(b, h, radius, segments, true);
    AddDisc(b, -h, radius, segments, false);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int subdivisions) {
    subdivisions = std::max(1, subdivisions);
    Builder b;
    // One more vertex than cells along a side: 10 subdivisions give 121 vertices and 200
    // triangles.
    int n = subdivisions + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(subdivisions);
            float v = static_cast<float>(z) / static_cast<float>(subdivisions);
            b.Add({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, Vec3::Up(), {u, v});
        }
    for (int z = 0; z < subdivisions; ++z)
        for (int x = 0; x < subdivisions; ++x) {
            // With 10 subdivisions, cell z = 2, x = 3 starts at 2 * 11 + 3 = 25, and its other
            // corners are 26, 37 and 36.
            uint32_t a = static_cast<uint32_t>(z * n + x);
            b.QuadIdx(a, a + 1, a + 1 + static_cast<uint32_t>(n), a + static_cast<uint32_t>(n));
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    Builder b;
    float w = width * 0.5f, h = height * 0.5f;
    Vec3 n = Vec3::Back();
    uint32_t a = b.Add({-w, -h, 0}, n, {0, 0});
    uint32_t c = b.Add({w, -h, 0}, n, {1, 0});
    uint32_t d = b.Add({w, h, 0}, n, {1, 1});
    uint32_t e = b.Add({-w, h, 0}, n, {0, 1});
    b.QuadIdx(a, c, d, e);
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Mesh::Make(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube: return Box();
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
    }
    // Reached if the value is not one of the named types.
    return Box();
}

// Builds each primitive on first request and then returns the same instance, which Write
// recognises by pointer. Editing it would change every holder, so clone it first.
std::shared_ptr<Mesh> Mesh::GetPrimitive(PrimitiveType type) {
    static std::mutex mutex;
    // Indexed by the enum's value, so a new primitive type needs a larger array.
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[static_cast<size_t>(type)];
    if (!slot) slot = Make(type);
    return slot;
}

// --- content ---------------------------------------------------------------------------------

namespace {

// A missing key or a value of the wrong type gives the fallback without an error.
float NumberOr(const nlohmann::json& j, const char* key, float fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}
int IntOr(const nlohmann::json& j, const char* key, int fallback) {
    auto it = j.find(key);
    // A number written as 20.0 is a float in JSON and gets the fallback too.
    return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool ReadRawMesh(const nlohmann::json& j, std::shared_ptr<Mesh>& out, FieldReadContext& ctx) {
    // The key must exist, because operator[] on a const object does not add it; the caller has
    // checked.
    const auto& jv = j["vertices"];
    if (!jv.is_array()) {
        ctx.error = "mesh \"vertices\" must be an array of [x, y, z]";
        return false;
    }
    std::vector<Vec3> verts(jv.size());
    for (size_t i = 0; i < jv.size(); ++i)
        if (!detail::ReadFloats(jv[i], &verts[i].x, 3, ctx)) {
            ctx.error = "mesh vertices[" + std::to_string(i) + "]: " + ctx.error;
            return false;
        }
    std::vector<uint32_t> tris;
    auto jt = j.find("triangles");
    if (jt == j.end() || !jt->is_array()) {
        ctx.error = "mesh \"triangles\" must be an array of vertex indices";
        return false;
    }
    for (const auto& t : *jt) {
        // Compared as signed 64-bit before narrowing, since -1 would otherwise turn into a large
        // unsigned index.
        if (!t.is_number_integer() || t.get<int64_t>() < 0 || t.get<int64_t>() >= static_cast<int64_t>(verts.size())) {
            ctx.error = "mesh triangle index " + t.dump() + " is not a vertex index";
            return false;
        }
        tris.push_back(t.get<uint32_t>());
    }
    if (tris.size() % 3 != 0) {
        ctx.error = "mesh triangle index count is not a multiple of 3";
        return false;
    }
    // Normals are computed unless content says false, which leaves the array empty.
    bool normals = true;
    if (auto jn = j.find("normals"); jn != j.end()) {
        if (!jn->is_boolean()) {
            ctx.error = "mesh \"normals\" must be true or false";
            return false;
        }
        normals = jn->get<bool>();
    }
    auto m = std::make_shared<Mesh>(j.value("name", std::string("Mesh")));
    m->SetVertices(std::move(verts));
    m->SetTriangles(std::move(tris));
    if (normals) m->RecalculateNormals();
    out = std::move(m);
    return true;
}

} // namespace

namespace {

// Meshes made from equal primitive objects in content ("Cube" of one size, say) are one mesh:
// a template of sixteen glass shards or every bullet of one calibre holds a single copy, and it
// goes when the last holder does. Users that change a mesh clone it first, as the deformable
// props do. Keyed by the object's text, so only exactly equal settings share.
std::shared_ptr<Mesh> SharedPrimitive(const nlohmann::json& j, const std::function<std::shared_ptr<Mesh>()>& make) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<Mesh>> meshes;
    // Objects dump with sorted keys, so their order in content does not matter. Spelling out a
    // default does: a Cube with size [1, 1, 1] and one without are two meshes.
    std::string key = j.dump();
    // Held while the mesh is built, so two threads asking for the same settings get one copy.
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = meshes[key];
    if (auto mesh = slot.lock()) return mesh;
    auto mesh = make();
    slot = mesh;
    // Entries outlive their meshes, so dead ones are swept once the table passes 256. The new
    // entry survives because `mesh` still holds it.
    if (meshes.size() > 256) std::erase_if(meshes, [](const auto& e) { return e.second.expired(); });
    return mesh;
}

} // namespace

bool FieldCodec<std::shared_ptr<Mesh>>::Read(const nlohmann::json& j, std::shared_ptr<Mesh>& out, FieldReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    PrimitiveType type{};
    if (j.is_string()) {
        const std::string& name = j.get_ref<const std::string&>();
        // Primitive names are tried first, so a library mesh called "Cube" cannot be reached from
        // content.
        if (EnumFromName(name, type)) {
            out = Mesh::GetPrimitive(type);
            return true;
        }
        if (auto named = MeshLibrary::Global().Find(name)) {
            out = std::move(named);
            return true;
        }
        ctx.error = "unknown mesh \"" + name + "\" (expected Cube, Sphere, Capsule, Cylinder, Plane, Quad or a mesh made in code)";
        return false;
    }
    if (!j.is_object()) {
        ctx.error = "expected a primitive name or a mesh object";
        return false;
    }
    // Raw vertices win over "primitive" if an object has both.
    if (j.contains("vertices")) return ReadRawMesh(j, out, ctx);
    auto p = j.find("primitive");
    if (p == j.end() || !p->is_string() || !EnumFromName(p->get<std::string>(), type)) {
        ctx.error = "mesh object needs \"primitive\" (Cube, Sphere, Capsule, Cylinder, Plane, Quad) or \"vertices\"";
        return false;
    }
    switch (type) {
    case PrimitiveType::Cube: {
        Vec3 size = Vec3::One();
        // A missing size means a unit cube, but a malformed one fails the read, unlike the numbers
        // below, which fall back to defaults.
        if (auto s = j.find("size"); s != j.end() && !detail::ReadFloats(*s, &size.x, 3, ctx)) return false;
        out = SharedPrimitive(j, [&] { return Mesh::Box(size); });
        break;
    }
    case PrimitiveType::Sphere:
        out = SharedPrimitive(j, [&] { return Mesh::Sphere(NumberOr(j, "radius", 0.5f), IntOr(j, "segments", 20), IntOr(j, "rings", 12)); });
        break;
    case PrimitiveType::Capsule:
        out = SharedPrimitive(j, [&] { return Mesh::Capsule(NumberOr(j, "radius", 0.5f), NumberOr(j, "height", 2.0f), IntOr(j, "segments", 16)); });
        break;
    case PrimitiveType::Cylinder:
        out = SharedPrimitive(j, [&] { return Mesh::Cylinder(NumberOr(j, "radius", 0.5f), NumberOr(j, "height", 2.0f), IntOr(j, "segments", 20)); });
        break;
    case PrimitiveType::Plane:
        out = SharedPrimitive(j, [&] { return Mesh::Plane(NumberOr(j, "width", 10.0f), NumberOr(j, "depth", 10.0f), IntOr(j, "subdivisions", 10)); });
        break;
    case PrimitiveType::Quad: out = SharedPrimitive(j, [&] { return Mesh::Quad(NumberOr(j, "width", 1.0f), NumberOr(j, "height", 1.0f)); }); break;
    }
    return true;
}

// Tries the shortest form first: a primitive's name, then a library name, then raw data. The match
// is by pointer, so a clone of the cube is written out in full.
nlohmann::json FieldCodec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& m) {
    if (!m) return nullptr;
    for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                            PrimitiveType::Plane, PrimitiveType::Quad})
        if (m == Mesh::GetPrimitive(t)) return std::string(EnumName(t));
    if (std::string named = MeshLibrary::Global().NameOf(m); !named.empty()) return named;
    nlohmann::json j;
    j["name"] = m->name;
    nlohmann::json verts = nlohmann::json::array();
    // Raw data carries positions and indices but no normals; ReadRawMesh computes those again.
    for (const Vec3& v : m->vertices()) verts.push_back({v.x, v.y, v.z});
    j["vertices"] = std::move(verts);
    j["triangles"] = m->triangles();
    return j;
}

} // namespace engine
