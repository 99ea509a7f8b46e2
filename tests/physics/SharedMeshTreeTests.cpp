// Colliders of equal triangles share one collision tree: what counts as equal, that every
// collider still answers for itself in queries and contacts, and that a tree goes with its last
// collider.

#include "physics/PhysicsFixture.hpp"
#include "platform/physics/detail/TriangleMeshCache.hpp"

#include <memory>
#include <vector>

namespace engine::test {
namespace {

using physics_detail::TriangleMeshCache;

// A flat square of two triangles in the XZ plane, facing up, `half` from its centre.
std::shared_ptr<CollisionMesh> Square(float half = 1) {
    auto m = std::make_shared<CollisionMesh>();
    m->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

TEST(TriangleMeshCache, EqualTrianglesShareATreeAndAnyDifferenceMakesAnother) {
    TriangleMeshCache cache;
    auto tree = cache.Get(Square(), Vec3::One());
    EXPECT_EQ(cache.Get(Square(), Vec3::One()), tree) << "a copy of the same triangles";

    struct Case {
        const char* what;
        std::shared_ptr<CollisionMesh> mesh;
        Vec3 scale;
    };
    std::vector<Case> cases = {{"a moved vertex", Square(), Vec3::One()},
                               {"another index", Square(), Vec3::One()},
                               {"one triangle fewer", Square(), Vec3::One()},
                               {"another scale", Square(), {2, 1, 1}}};
    cases[0].mesh->vertices[2].y = 0.01f; // a dent
    cases[1].mesh->triangles[1] = 1;
    cases[2].mesh->triangles.resize(3);
    std::vector<std::shared_ptr<physics_detail::SharedTriangleMesh>> held;
    for (const Case& c : cases) {
        held.push_back(cache.Get(c.mesh, c.scale));
        EXPECT_NE(held.back(), tree) << c.what;
    }
    EXPECT_EQ(cache.liveCount(), 1 + cases.size());

    // Each shape over a tree sees its triangles at its scale.
    btVector3 lo, hi;
    held[3]->MakeShape()->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_NEAR(hi.x(), 2, 0.05f);
    EXPECT_NEAR(hi.z(), 1, 0.05f);
    held[0]->MakeShape()->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_NEAR(hi.y(), 0.01f, 0.05f);
}

TEST(TriangleMeshCache, ATreeNobodyHoldsIsFreed) {
    TriangleMeshCache cache;
    std::weak_ptr<physics_detail::SharedTriangleMesh> first = cache.Get(Square(), Vec3::One());
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(cache.liveCount(), 0u);
    // A mesh that changes every frame: one tree at a time is alive.
    std::shared_ptr<physics_detail::SharedTriangleMesh> current;
    for (int i = 1; i <= 300; ++i) current = cache.Get(Square(1 + 0.01f * static_cast<float>(i)), Vec3::One());
    EXPECT_EQ(cache.liveCount(), 1u);
    EXPECT_EQ(cache.Get(Square(4), Vec3::One()), current);
}

// The colliders a body's collisions met.
struct Seen : Component {
    std::vector<const Collider*> others;
    void OnCollisionEnter(const Collision& c) override { others.push_back(c.collider); }
};

class SharedMeshTreeTests : public PhysicsTest {
protected:
    // A still plate of `mesh` at `position`, with a copy of the mesh of its own.
    MeshCollider& Plate(const char* name, Vec3 position, const CollisionMesh& mesh) {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        auto& c = o.AddComponent<MeshCollider>();
        c.SetMesh(mesh.vertices, mesh.triangles);
        return c;
    }
    Collider* HitBelow(Vec3 from) {
        RaycastHit hit;
        return Physics::Raycast(world, from, {0, -1, 0}, hit) ? hit.collider : nullptr;
    }
    // Drops a ball of `radius` from `from` onto a plate lying at y = 0 and lets it settle for a
    // second: it rests on the plate, and its one contact names `plate`.
    void ExpectBallLandsOn(const Collider& plate, Vec3 from, float radius) {
        GameObject& ball = world.CreateObject("Ball");
        ball.transform().SetPosition(from);
        ball.AddComponent<SphereCollider>().SetRadius(radius);
        Body(ball);
        auto& seen = ball.AddComponent<Seen>();
        Steps(60);
        EXPECT_NEAR(ball.transform().position().y, radius, 0.05f) << "it rests on " << plate.gameObject().name;
        ASSERT_EQ(seen.others.size(), 1u);
        EXPECT_EQ(seen.others[0], &plate);
    }
};

TEST_F(SharedMeshTreeTests, PlatesOfOneMeshShareATreeAndEachAnswersForItself) {
    auto square = Square();
    MeshCollider& a = Plate("A", {-3, 0, 0}, *square);
    MeshCollider& b = Plate("B", {3, 0, 0}, *square);
    EXPECT_EQ(physics().meshTreeCount(), 1);

    EXPECT_EQ(HitBelow({-3, 2, 0}), &a);
    EXPECT_EQ(HitBelow({3, 2, 0}), &b);
    EXPECT_EQ(HitBelow({0, 2, 0}), nullptr) << "between the plates";

    // A ball lands on B: the contact names B, not the plate whose collider made the tree first.
    ExpectBallLandsOn(b, {3, 1, 0}, 0.25f);
}

TEST_F(SharedMeshTreeTests, PartsOfAMovedBodyShareATreeAndEachNamesItsPart) {
    // A kinematic body carries two plates of one mesh as parts of its compound shape.
    GameObject& carrier = world.CreateObject("Carrier");
    Body(carrier, 1, false).SetIsKinematic(true);
    auto square = Square(0.5f);
    MeshCollider* parts[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject& p = world.CreateObject(i == 0 ? "Left" : "Right", &carrier.transform());
        p.transform().SetLocalPosition({i == 0 ? -2.0f : 2.0f, 0, 0});
        parts[i] = &p.AddComponent<MeshCollider>();
        parts[i]->SetMesh(square->vertices, square->triangles);
    }
    EXPECT_EQ(physics().meshTreeCount(), 1);

    // A ball lands on the right-hand plate: its contact names that part.
    ExpectBallLandsOn(*parts[1], {2, 1, 0}, 0.2f);
}

TEST_F(SharedMeshTreeTests, HandingAColliderTheTrianglesItHasKeepsItsMesh) {
    auto square = Square();
    MeshCollider& a = Plate("A", {0, 0, 0}, *square);
    const CollisionMeshPtr held = a.sharedMesh();
    a.SetMesh(square->vertices, square->triangles);
    EXPECT_EQ(a.sharedMesh(), held);
    EXPECT_EQ(HitBelow({0.9f, 2, 0}), &a);

    std::vector<Vec3> raised = square->vertices;
    for (Vec3& v : raised) v.y = 0.5f;
    a.SetMesh(raised, square->triangles);
    EXPECT_NE(a.sharedMesh(), held);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 2, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f) << "the shape follows new triangles";
    EXPECT_EQ(held.use_count(), 1) << "the old mesh is let go";
}

TEST_F(SharedMeshTreeTests, ATreeGoesWithTheLastColliderThatUsesIt) {
    auto square = Square();
    MeshCollider& a = Plate("A", {-3, 0, 0}, *square);
    MeshCollider& b = Plate("B", {3, 0, 0}, *square);
    world.DestroyImmediate(&a.gameObject());
    EXPECT_EQ(physics().meshTreeCount(), 1);
    EXPECT_EQ(HitBelow({3, 2, 0}), &b) << "the plate left keeps the tree";
    EXPECT_EQ(HitBelow({-3, 2, 0}), nullptr);
    world.DestroyImmediate(&b.gameObject());
    EXPECT_EQ(physics().meshTreeCount(), 0);
}

TEST_F(SharedMeshTreeTests, ScaledPlatesShareOnlyWithTheirOwnScale) {
    auto square = Square();
    MeshCollider& small = Plate("Small", {-5, 0, 0}, *square);
    MeshCollider& big = Plate("Big", {5, 0, 0}, *square);
    big.transform().SetLocalScale({3, 1, 3});
    Steps(1);
    EXPECT_EQ(physics().meshTreeCount(), 2);
    EXPECT_EQ(HitBelow({-5, 2, 0.9f}), &small);
    EXPECT_EQ(HitBelow({-5, 2, 1.5f}), nullptr);
    EXPECT_EQ(HitBelow({5, 2, 2.5f}), &big) << "three times as wide";
}

} // namespace
} // namespace engine::test
