// Dents: the fall-off of one dent, the striking object's threshold and removal, unreadable
// meshes, and the collider that takes the dented shape with the renderer's mesh.

#include "ProjectileFixture.hpp"

#include "game/props/deformablemesh.hpp"
#include "game/props/demomeshdeformer.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshFilter.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace projectiletest {
namespace {

// A flat square plate in the XY plane facing -Z: (n + 1)^2 vertices over `size`.
std::shared_ptr<Mesh> Plate(float size, int n) {
    auto mesh = std::make_shared<Mesh>("Plate");
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    // Vertices are stored row by row, so column i of row j has index j * (n + 1) + i. Subtracting
    // 0.5 centres the plate on its origin: size 2 runs from -1 to 1.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back({size * (static_cast<float>(i) / n - 0.5f), size * (static_cast<float>(j) / n - 0.5f), 0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a and b are the same column in this row and the next. For n = 8 the first cell has a
            // = 0 and b = 9, giving triangles 0, 9, 1 and 1, 9, 10, which wind the same way so the
            // plate has one front.
            const uint32_t a = static_cast<uint32_t>(j * (n + 1) + i), b = a + static_cast<uint32_t>(n + 1);
            t.insert(t.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t));
    return mesh;
}

class DentTest : public ProjectileTest {
protected:
    GameObject* prop = nullptr;
    deformablemesh* dents = nullptr;
    MeshCollider* collider = nullptr;
    // Size 2 over 8 cells spaces the vertices 0.25 apart and puts vertex 40 exactly at the centre,
    // so a dent aimed there shows its full depth. A test that wants another mesh must replace this
    // before AddProp, which reads it.
    std::shared_ptr<Mesh> asset = Plate(2, 8);

    // Places the plate at (0, 1, 2) and points prop, collider and, with withDents, dents at it. A
    // second call redirects them to the newer plate. Without withDents, dents is left as it was,
    // null on a first call.
    GameObject& AddProp(bool withDents, bool updateCollider = true) {
        GameObject& p = world.CreateObject("Plate");
        p.transform().SetPosition({0, 1, 2});
        p.AddComponent<MeshFilter>().sharedMesh = asset;
        p.AddComponent<MeshRenderer>();
        collider = &p.AddComponent<MeshCollider>();
        collider->SetMesh(asset->vertices(), asset->triangles());
        if (withDents) {
            dents = &p.AddComponent<deformablemesh>();
            dents->_updateMeshCollider = updateCollider;
        }
        prop = &p;
        // Callers read dents->_mesh and cast rays as soon as this returns, so a frame is run with
        // the finished prop first.
        Frame();
        return p;
    }
    // A heavy ball flying at the plate's centre at `speed`.
    GameObject& Striker(float speed, float mass = 1) {
        GameObject& s = world.CreateObject("Striker");
        s.transform().SetPosition({0, 1, 1.5f});
        auto& rb = s.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        rb.SetUseGravity(false);
        // At speed 8 the ball covers about 0.13 in a sixtieth of a second, more than its 0.1
        // radius, so discrete detection could step over a plate that has no thickness.
        rb.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
        s.AddComponent<SphereCollider>().SetRadius(0.1f);
        s.AddComponent<demomeshdeformer>();
        rb.SetVelocity({0, 0, speed});
        return s;
    }
    // Depth is measured along the plate's own +Z, starting from 0, so an untouched plate gives 0
    // and a vertex pushed towards -Z doesn't count. It dereferences dents and its _mesh, so it
    // can't be used on a prop without dents or with an unreadable mesh.
    float MaxDepth() const {
        float z = 0;
        for (const Vec3& v : dents->_mesh->vertices()) z = std::max(z, v.z);
        return z;
    }
};

// A dent of 0.2 with radius 0.5 at the plate's centre: full at the centre, half at half the
// radius, nothing at the radius.
TEST_F(DentTest, TheDentFallsOffFromTheCentreToTheRadius) {
    auto mesh = std::make_shared<Mesh>("Three");
    // The vertices lie 0, 0.25, 0.5 and 0.6 from the centre, one for each row of the table below.
    mesh->SetVertices({{0, 0, 0}, {0.25f, 0, 0}, {0, 0.5f, 0}, {0.6f, 0, 0}});
    mesh->SetTriangles({0, 1, 2, 1, 3, 2});
    asset = mesh;
    AddProp(true);
    // Deform takes a world position: with the prop at (0, 1, 2), its local origin becomes (0, 1,
    // 2).
    dents->Deform(prop->transform().TransformPoint({0, 0, 0}), {0, 0, 1}, 0.2f, 0.5f);
    const auto& v = dents->_mesh->vertices();
    struct Row {
        const char* where;
        int vertex;
        float moved;
    };
    // The expected values fit depth * (1 - distance / radius): 0.2 * (1 - 0.25 / 0.5) = 0.1. At
    // 0.6 that would be -0.04, so the last row checks that the dent stops at zero instead of
    // pulling the vertex back.
    for (const Row& r : {Row{"centre", 0, 0.2f}, Row{"half radius", 1, 0.1f}, Row{"radius", 2, 0}, Row{"beyond", 3, 0}})
        EXPECT_NEAR(v[static_cast<size_t>(r.vertex)].z, r.moved, 1e-5f) << r.where;
    EXPECT_EQ(v[1].x, 0.25f) << "along the impact direction only";
    EXPECT_EQ(asset->vertices()[0].z, 0) << "the shared asset stays as it is";
    EXPECT_EQ(log->Records().back().text, "0.000ms") << "the dent's time on the game's clock, the same in every run";
    EXPECT_FLOAT_EQ(deformablemesh::Falloff(0, 0.2f, 0.5f), 0.2f);
    EXPECT_FLOAT_EQ(deformablemesh::Falloff(0.25f, 0.2f, 0.5f), 0.1f);
    EXPECT_FLOAT_EQ(deformablemesh::Falloff(0.5f, 0.2f, 0.5f), 0);
}

TEST_F(DentTest, TheRendererAndTheColliderBothTakeTheDent) {
    AddProp(true);
    MeshFilter* filter = prop->GetComponent<MeshFilter>();
    EXPECT_EQ(filter->sharedMesh, dents->_mesh) << "the prop draws its own copy";
    EXPECT_NE(dents->_mesh, asset);
    EXPECT_TRUE(dents->_mesh->isDynamic());
    const uint64_t version = dents->_mesh->version();

    RaycastHit before;
    ASSERT_TRUE(Physics::Raycast(world, {0, 1, 0}, {0, 0, 1}, before, 5));
    EXPECT_NEAR(before.point.z, 2, 1e-3f);

    dents->Deform({0, 1, 2}, {0, 0, 1}, 0.3f, 0.6f);
    EXPECT_GT(dents->_mesh->version(), version) << "the renderer uploads it again";
    // The second ray is cast after a frame, so that the physics side has had a step with the new
    // shape.
    Frame();
    RaycastHit after;
    ASSERT_TRUE(Physics::Raycast(world, {0, 1, 0}, {0, 0, 1}, after, 5));
    EXPECT_NEAR(after.point.z, 2.3f, 0.01f) << "the collision shape follows the dent";
    EXPECT_EQ(collider->sharedMesh()->vertices, dents->_mesh->vertices());
}

TEST_F(DentTest, ADentShowsOnlyOnThePlateItStruck) {
    AddProp(true);
    // The next AddProp overwrites dents and collider, so the first plate's component is kept here.
    // From then on collider means the second plate's.
    deformablemesh* struck = dents;
    GameObject& other = AddProp(true);
    // AddProp puts both plates in the same place. Moved 3 units aside, the two-unit-wide plates
    // are 1 unit apart, and each ray below can meet just one of them.
    other.transform().SetPosition({3, 1, 2});
    Frame();
    PhysicsSystem& physics = world.System<PhysicsSystem>();
    EXPECT_EQ(physics.meshTreeCount(), 1) << "two plates of one mesh, undented, share a collision tree";

    struck->Deform({0, 1, 2}, {0, 0, 1}, 0.3f, 0.6f);
    Frame();
    // The dented shape needs a tree of its own while the untouched plate keeps the first one.
    EXPECT_EQ(physics.meshTreeCount(), 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 1, 0}, {0, 0, 1}, hit, 5));
    EXPECT_NEAR(hit.point.z, 2.3f, 0.01f) << "the struck plate is dented";
    ASSERT_TRUE(Physics::Raycast(world, {3, 1, 0}, {0, 0, 1}, hit, 5));
    EXPECT_NEAR(hit.point.z, 2, 1e-3f) << "the other is not";
    EXPECT_EQ(hit.collider, collider);
    EXPECT_EQ(collider->sharedMesh()->vertices, asset->vertices());
}

TEST_F(DentTest, AHardStrikeDentsThePropAndRemovesTheStriker) {
    AddProp(true);
    Ref<GameObject> s = &Striker(8);
    // The Ref turns false when the object is destroyed, which ends the loop early. The ball has
    // 0.4 to travel, 0.05 s at speed 8, so 30 frames are an upper limit and not the expected wait.
    for (int i = 0; i < 30 && s; ++i) Frame();
    EXPECT_FALSE(s) << "removed on the hard contact";
    EXPECT_GT(MaxDepth(), 0.02f) << "dented into the plate";
}

TEST_F(DentTest, ASoftCollisionLeavesBothAsTheyWere) {
    AddProp(true);
    GameObject& s = world.CreateObject("Soft");
    s.AddComponent<demomeshdeformer>();
    // The contact is built by hand and passed straight to the handler, because a simulated
    // collision could not be relied on to give an impulse of exactly 0.9, just under the
    // threshold.
    Collision soft;
    soft.gameObject = prop;
    soft.transform = &prop->transform();
    ContactPoint c;
    c.point = {0, 1, 2};
    c.impulse = {0, 0, -0.9f};
    soft.contacts = {c};
    soft.impulse = c.impulse;
    s.GetComponent<demomeshdeformer>()->OnCollisionEnter(soft);
    Frame();
    EXPECT_TRUE(s.GetComponent<demomeshdeformer>()) << "0.9 is below the threshold of 1";
    EXPECT_EQ(MaxDepth(), 0);
}

TEST_F(DentTest, AStrikerIsRemovedAlsoOnAPropThatCannotDent) {
    AddProp(false);
    Ref<GameObject> s = &Striker(8);
    for (int i = 0; i < 30 && s; ++i) Frame();
    EXPECT_FALSE(s);
    EXPECT_EQ(prop->GetComponent<MeshFilter>()->sharedMesh, asset);
}

TEST_F(DentTest, AnUnreadableMeshIsNeverDentedAndSaysSoOnce) {
    // Cleared before AddProp, since the message is expected during the prop's set-up. The count is
    // still 1 after the strike, so a hit doesn't log it again.
    asset->isReadable = false;
    AddProp(true);
    EXPECT_EQ(log->Count("Mesh not readable!"), 1u);
    EXPECT_FALSE(dents->_mesh);
    Ref<GameObject> s = &Striker(8);
    for (int i = 0; i < 30 && s; ++i) Frame();
    EXPECT_FALSE(s) << "the striker still goes";
    EXPECT_EQ(prop->GetComponent<MeshFilter>()->sharedMesh, asset);
    EXPECT_EQ(log->Count("Mesh not readable!"), 1u);
}

} // namespace
} // namespace projectiletest
