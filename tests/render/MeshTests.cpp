/*
 * Checks meshes from three sides: the shape and winding of the built-in primitives, the rules that
 * edits must keep, and the reading and writing of meshes as content values. Edits go through
 * setters that refuse bad triangle lists, raise the version and keep the bounds current. Built-in
 * primitives are shared objects, so changes belong on a clone. The content tests use the field
 * codec, which either fills the mesh pointer or returns false with a reason in its context.
 */
#include "platform/core/Log.hpp"
#include "platform/render/Mesh.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct PrimitiveCase {
    PrimitiveType type;
    Vec3 size; // bounds expected for the unit primitive
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

// Checks every triangle against the vertex normals and, for closed shapes, against the direction
// away from the centre. The second check would catch a shape whose winding and normals were both
// turned inside out.
TEST_P(Primitives, HaveUnitSizesAndFrontFacesPointingOut) {
    auto mesh = Mesh::Make(GetParam().type);
    ASSERT_TRUE(mesh->IsDrawable());
    ASSERT_GT(mesh->triangles().size(), 0u);
    EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
    Vec3 size = mesh->bounds().size();
    EXPECT_NEAR(size.x, GetParam().size.x, 1e-4f);
    EXPECT_NEAR(size.y, GetParam().size.y, 1e-4f);
    EXPECT_NEAR(size.z, GetParam().size.z, 1e-4f);

    // Clockwise from the front: Cross(b - a, c - a) agrees with the normals, so culling the
    // back faces never hides the outside of a shape.
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    const auto& t = mesh->triangles();
    int wrong = 0, degenerate = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
        // Not normalised: its length is twice the triangle's area, so a length near zero marks a
        // collapsed triangle with no direction to test.
        Vec3 face = Vec3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        if (face.LengthSquared() < 1e-12f) {
            ++degenerate;
            continue;
        }
        // Only the sign matters, so the three normals are summed and not averaged.
        if (Vec3::Dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++wrong;
        // Outward: away from the centre for closed shapes.
        Vec3 centroid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
        // Plane and Quad pass through the origin, where the dot product is 0 for a correct face as
        // well, so they are left out. A triangle may be counted by both checks, which does no harm
        // as only 0 passes.
        if (GetParam().type != PrimitiveType::Plane && GetParam().type != PrimitiveType::Quad && Vec3::Dot(face, centroid) <= 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Skipped triangles must not hide a fault, so there may be none.
    EXPECT_EQ(degenerate, 0);
}

// Capsule and cylinder are two units tall. The flat shapes have a zero extent along the axis they
// face: y for the plane, z for the quad.
INSTANTIATE_TEST_SUITE_P(
    Mesh, Primitives,
    ::testing::Values(PrimitiveCase{PrimitiveType::Cube, {1, 1, 1}}, PrimitiveCase{PrimitiveType::Sphere, {1, 1, 1}},
                      PrimitiveCase{PrimitiveType::Capsule, {1, 2, 1}}, PrimitiveCase{PrimitiveType::Cylinder, {1, 2, 1}},
                      PrimitiveCase{PrimitiveType::Plane, {10, 0, 10}}, PrimitiveCase{PrimitiveType::Quad, {1, 1, 0}}));

TEST(Mesh, QuadAndPlaneFaceTheirDocumentedSides) {
    EXPECT_EQ(Mesh::Quad()->normals()[0], Vec3::Back());
    EXPECT_EQ(Mesh::Plane()->normals()[0], Vec3::Up());
}

// A refused call must change nothing, including the version, since a higher version would announce
// an edit that did not take place.
TEST(Mesh, BadTrianglesAreRefusedAndLeaveTheMeshAsItWas) {
    auto mesh = Mesh::Quad();
    auto before = mesh->triangles();
    uint64_t version = mesh->version();
    ScopedLogCapture cap;
    EXPECT_FALSE(mesh->SetTriangles({0, 1, 4})); // index 4 of 4 vertices
    EXPECT_FALSE(mesh->SetTriangles({0, 1}));    // not whole triangles
    // The first list is valid and only the second holds the bad index 9. The call is all or
    // nothing, so the good list is not applied either.
    EXPECT_FALSE(mesh->SetSubMeshes({{0, 1, 2}, {0, 9, 2}}));
    EXPECT_EQ(mesh->triangles(), before);
    EXPECT_EQ(mesh->version(), version);
    EXPECT_TRUE(cap->Contains("outside the 4 vertices"));
}

TEST(Mesh, EditsBumpTheVersionAndShrinkingVerticesMakesItUndrawable) {
    auto mesh = Mesh::Quad();
    uint64_t v0 = mesh->version();
    auto verts = mesh->vertices();
    // The other corners stay at z = 0, so this one alone gives the bounds a depth of 0.3 and shows
    // that SetVertices recomputes them.
    verts[0].z = 0.3f; // a dent
    mesh->SetVertices(verts);
    EXPECT_GT(mesh->version(), v0);
    EXPECT_NEAR(mesh->bounds().size().z, 0.3f, 1e-6f);

    // Dropping a vertex is accepted, unlike a bad triangle list. The mesh keeps its triangles and
    // merely reports that it cannot be drawn.
    verts.pop_back();
    mesh->SetVertices(verts);
    EXPECT_FALSE(mesh->IsDrawable()) << "triangles still use the dropped vertex";
}

// GetPrimitive returns the same object each time, so editing it would change the shape for all its
// users. The clone takes an id of its own, and moving one of its corners leaves the shared cube
// alone.
TEST(Mesh, CloneIsIndependentWithItsOwnIdentity) {
    auto shared = Mesh::GetPrimitive(PrimitiveType::Cube);
    EXPECT_EQ(shared, Mesh::GetPrimitive(PrimitiveType::Cube));
    auto copy = shared->Clone();
    EXPECT_NE(copy->id(), shared->id());
    auto verts = copy->vertices();
    verts[0] = {5, 5, 5};
    copy->SetVertices(verts);
    EXPECT_NE(shared->vertices()[0], copy->vertices()[0]);
    EXPECT_EQ(copy->triangles(), shared->triangles());
}

TEST(Mesh, RecalculateNormalsFollowsTheWinding) {
    Mesh m("tri");
    // With edges (0, 1, 0) and (1, 0, 0) from the first corner, the cross product is (0, 0, -1),
    // which points toward a viewer on the -Z side.
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}); // clockwise seen from -Z
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
    m.RecalculateNormals();
    for (const Vec3& n : m.normals()) EXPECT_EQ(n, Vec3(0, 0, -1));
}

TEST(Mesh, SubMeshesKeepTheirOwnRanges) {
    auto m = Mesh::Quad();
    ASSERT_TRUE(m->SetSubMeshes({{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(m->subMeshCount(), 2);
    // The indices come back as they were given: they refer to the mesh's whole vertex list and are
    // not renumbered for each part.
    EXPECT_EQ(m->GetTriangles(1), (std::vector<uint32_t>{0, 2, 3}));
}

// Content descriptions of meshes.
TEST(MeshField, ReadsNamesSizedPrimitivesAndRawData) {
    using Codec = FieldCodec<std::shared_ptr<Mesh>>;
    FieldReadContext ctx;
    std::shared_ptr<Mesh> m;
    // A bare name gives the shared primitive itself, which is why Write can turn it back into the
    // name.
    ASSERT_TRUE(Codec::Read("Sphere", m, ctx));
    EXPECT_EQ(m, Mesh::GetPrimitive(PrimitiveType::Sphere));
    EXPECT_EQ(Codec::Write(m), "Sphere");

    // The size multiplies the unit cube on each axis, so the y extent is 4.
    ASSERT_TRUE(Codec::Read(nlohmann::json{{"primitive", "Cube"}, {"size", {2, 4, 6}}}, m, ctx));
    EXPECT_NEAR(m->bounds().size().y, 4.0f, 1e-5f);
    // The height covers the whole capsule with its caps, 0.8 in y, and the radius of 0.1 gives a
    // width of 0.2.
    ASSERT_TRUE(Codec::Read(nlohmann::json{{"primitive", "Capsule"}, {"radius", 0.1}, {"height", 0.8}}, m, ctx));
    EXPECT_NEAR(m->bounds().size().y, 0.8f, 1e-5f);
    EXPECT_NEAR(m->bounds().size().x, 0.2f, 1e-5f);

    // No normals are given, so the reader makes one for each of the three vertices.
    nlohmann::json raw = {{"vertices", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, {"triangles", {0, 1, 2}}};
    ASSERT_TRUE(Codec::Read(raw, m, ctx));
    EXPECT_EQ(m->vertexCount(), 3);
    EXPECT_EQ(m->normals().size(), 3u);
    std::shared_ptr<Mesh> back;
    // Raw data must survive being written and read again, so the vertices are compared with the
    // first mesh.
    ASSERT_TRUE(Codec::Read(Codec::Write(m), back, ctx));
    EXPECT_EQ(back->vertices(), m->vertices());

    raw["normals"] = false; // none: a renderer shades the shape it is given
    ASSERT_TRUE(Codec::Read(raw, m, ctx));
    EXPECT_TRUE(m->normals().empty());
    EXPECT_TRUE(m->IsDrawable());
}

TEST(MeshField, RejectsBadDescriptionsWithTheReason) {
    using Codec = FieldCodec<std::shared_ptr<Mesh>>;
    struct Case {
        nlohmann::json value;
        // A fragment that must occur in the message, not the whole text.
        const char* error;
    };
    // Each entry breaks one rule. With a single vertex, index 1 is out of range; two indices do
    // not make a triangle; a vertex of two numbers is reported by its position in the list.
    const Case cases[] = {
        {"Teapot", "unknown mesh \"Teapot\""},
        {42, "expected a primitive name"},
        {{{"primitive", "Blob"}}, "needs \"primitive\""},
        {{{"vertices", {{0, 0, 0}}}, {"triangles", {0, 0, 1}}}, "not a vertex index"},
        {{{"vertices", {{0, 0, 0}, {1, 0, 0}}}, {"triangles", {0, 1}}}, "multiple of 3"},
        {{{"vertices", {{0, 0}}}, {"triangles", {}}}, "vertices[0]"},
        {{{"vertices", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, {"triangles", {0, 1, 2}}, {"normals", "smooth"}},
         "\"normals\" must be true or false"},
    };
    for (const Case& c : cases) {
        // A new context for each case, so a message left by the previous one cannot satisfy the
        // check.
        FieldReadContext ctx;
        std::shared_ptr<Mesh> m;
        EXPECT_FALSE(Codec::Read(c.value, m, ctx)) << c.value.dump();
        EXPECT_NE(ctx.error.find(c.error), std::string::npos) << c.value.dump() << " -> " << ctx.error;
    }
}

} // namespace
