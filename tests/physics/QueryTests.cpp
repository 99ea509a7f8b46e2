// Ray casts and sphere overlaps: what they report and what they leave out.

#include "physics/PhysicsFixture.hpp"

#include <algorithm>
#include <functional>

namespace engine::test {
namespace {

// Places colliders at round coordinates, casts rays or overlaps spheres, and checks what is found,
// at what distance, and on which object. Box makes unit cubes by default, so a cube centred at z =
// 5 is first met at 4.5, and the expected distances below follow from that. Many tests query
// without stepping the world first, so new, moved, disabled or resized objects have to be visible
// to a query straight away, while others step first to check the poses that the simulation wrote
// back.
class QueryTests : public PhysicsTest {};

// A body with its collider on a child (like a ragdoll limb), and a static wall behind it.
TEST_F(QueryTests, RayReportsTheBodysObjectForAChildColliderAndTheColliderObjectForStatics) {
    GameObject& body = world.CreateObject("Body");
    body.transform().SetPosition({0, 0, 5});
    Body(body, 1, false);
    GameObject& limb = Box("Limb", {0, 0, 5}, {1, 1, 1}, &body.transform());
    GameObject& wall = Box("Wall", {0, 0, 10}, {4, 4, 1});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, hit));
    // The body's object is reported as the hit, while `collider` still names the limb, so callers
    // can find both the owner and the part that was struck.
    EXPECT_EQ(hit.transform, &body.transform());
    EXPECT_EQ(hit.gameObject, &body);
    EXPECT_EQ(hit.rigidbody, body.GetComponent<Rigidbody>());
    EXPECT_EQ(hit.collider, limb.GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);

    // Behind the limb, a static collider reports its own object and no body.
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 6}, {0, 0, 1}, hit));
    // The ray starts at z = 6, past the limb's back face at 5.5, and meets the wall's face at 9.5.
    EXPECT_EQ(hit.transform, &wall.transform());
    EXPECT_EQ(hit.collider, wall.GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST_F(QueryTests, LayerMaskAndMaxDistanceDecideWhatIsHit) {
    const int enemy = LayerTable::Global().NameToLayer("Enemy");
    GameObject& near = Box("Near", {0, 0, 3});
    near.SetLayer(enemy);
    GameObject& far = Box("Far", {0, 0, 8});

    struct Case {
        const char* what;
        float maxDistance;
        LayerMask mask;
        GameObject* expected;
    };
    // The near box begins at 2.5 and the far one at 7.5, so lengths of 2.4 and 2.6 fall on either
    // side of the first face, and 7.0 stops short of the second. Leaving out the enemy layer lets
    // the ray pass through the near box.
    const Case cases[] = {
        {"everything, unlimited", Physics::kInfinity, LayerMask::Everything(), &near},
        {"enemy layer left out", Physics::kInfinity, LayerMask(~(1u << enemy)), &far},
        {"only enemies", Physics::kInfinity, LayerMask::Of(enemy), &near},
        {"too short for the first", 2.4f, LayerMask::Everything(), nullptr},
        {"just reaches the first", 2.6f, LayerMask::Everything(), &near},
        {"too short for the second", 7.0f, LayerMask(~(1u << enemy)), nullptr},
        {"no layers", Physics::kInfinity, LayerMask::Nothing(), nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast(world, Ray({0, 0, 0}, {0, 0, 1}), hit, c.maxDistance, c.mask);
        EXPECT_EQ(got, c.expected != nullptr) << c.what;
        if (got) {
            EXPECT_EQ(hit.gameObject, c.expected) << c.what;
        }
    }
}

TEST_F(QueryTests, DisabledCollidersAndInactiveObjectsAreNotHit) {
    GameObject& target = Box("Target", {0, 0, 5});
    auto& col = *target.GetComponent<BoxCollider>();
    EXPECT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));

    // No step is run between the switches and the casts, so disabling and enabling must reach the
    // queries at once, as must deactivating the whole object below.
    col.SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));
    col.SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));

    target.SetActive(false);
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));
    target.SetActive(true);
    EXPECT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));

    // A disabled part of a body is gone too, while the body's other part still is hit.
    GameObject& body = world.CreateObject("Body");
    body.transform().SetPosition({3, 0, 5});
    Body(body, 1, false);
    GameObject& part = Box("Part", {3, 0, 5}, Vec3::One(), &body.transform());
    // Sits 2 m above the first part on the same body, so a ray at y = 0 can hit only "Part" and
    // one at y = 2 only this box.
    Box("Other", {3, 2, 5}, Vec3::One(), &body.transform());
    EXPECT_TRUE(Physics::Raycast(world, {3, 0, 0}, {0, 0, 1}));
    part.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(world, {3, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast(world, {3, 2, 0}, {0, 0, 1}));
}

TEST_F(QueryTests, RaySeesPosesSetByGameCodeBeforeTheNextStep) {
    GameObject& target = Box("Target", {0, 0, 5});
    Body(target, 1, false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, hit));
    target.transform().SetPosition({0, 0, 9});
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, hit));
    // The new face is at 9 - 0.5 = 8.5; a query still using the old pose would report 4.5.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
}

TEST_F(QueryTests, RaySeesWhereTheLastStepMovedABody) {
    GameObject& target = Box("Target", {0, 0, 5});
    Body(target, 1, false).SetVelocity({100, 0, 0}); // 2 m per step
    Steps(1);
    ASSERT_NEAR(target.transform().position().x, 2, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {2, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject, &target);
    // The box now spans x from 1.5 to 2.5, so a hit at x = 0 would mean that the old pose was left
    // behind in the query structure.
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(Physics::OverlapSphere(world, {2, 0, 5}, 0.1f).size(), 1u);
}

TEST_F(QueryTests, RaycastAllReportsEveryColliderNearestFirst) {
    // Created in an order that is neither nearest nor farthest first, so the sorted result can't
    // come from creation order.
    Box("A", {0, 0, 6});
    Box("B", {0, 0, 2});
    Box("C", {0, 0, 4});
    auto hits = Physics::RaycastAll(world, Ray({0, 0, 0}, {0, 0, 1}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject->name, "B");
    EXPECT_EQ(hits[1].gameObject->name, "C");
    EXPECT_EQ(hits[2].gameObject->name, "A");
    // Within 3 m only B's face at 1.5 is reached; C's begins at 3.5.
    EXPECT_EQ(Physics::RaycastAll(world, Ray({0, 0, 0}, {0, 0, 1}), 3).size(), 1u);
}

TEST_F(QueryTests, TriggersAreHitUnlessQueriesLeaveThemOut) {
    GameObject& zone = Box("Zone", {0, 0, 5});
    zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
    EXPECT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));
    // The layers are the defaults, spelled out only to reach the trigger argument, which affects
    // this call alone. The switch on the physics system below changes calls that don't pass one.
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, Physics::kInfinity, Physics::kDefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore));
    physics().SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}));
}

TEST_F(QueryTests, BadRaysHitNothing) {
    Box("Target", {0, 0, 5});
    // A direction without length, a negative distance and a NaN component must each count as a
    // miss, even with a box straight ahead.
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, -1));
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {NAN, 0, 1}));
    // The origin inside a collider: that collider is not hit.
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 5}, {0, 0, 1}));
}

TEST_F(QueryTests, EachShapeIsHitAtItsSurface) {
    // Ray straight down onto each shape; where it first meets it.
    struct Case {
        const char* what;
        // Called after the position and scale are set, so the collider is created on an object
        // that is already scaled.
        std::function<void(GameObject&)> add;
        Vec3 scale;
        float topY;
    };
    // Each height is the shape's upper extent above the object's origin. The off-centre box gives
    // 1 + 0.5 = 1.5 and the box scaled by 4 gives 0.5 * 4 = 2. A sphere takes its largest scale,
    // so stretching x alone also raises its top from 0.5 to 1. The default capsule reaches 1
    // upright and only its radius, 0.5, when lying along x.
    const Case cases[] = {
        {"box",
         [](GameObject& o) {
             o.AddComponent<BoxCollider>().SetSize({1, 2, 1});
         },
         {1, 1, 1},
         1},
        {"box off centre",
         [](GameObject& o) {
             auto& b = o.AddComponent<BoxCollider>();
             b.SetCenter({0, 1, 0});
         },
         {1, 1, 1},
         1.5f},
        {"sphere", [](GameObject& o) { o.AddComponent<SphereCollider>().SetRadius(0.7f); }, {1, 1, 1}, 0.7f},
        {"sphere scaled", [](GameObject& o) { o.AddComponent<SphereCollider>().SetRadius(0.5f); }, {2, 1, 1}, 1},
        {"capsule upright", [](GameObject& o) { o.AddComponent<CapsuleCollider>(); }, {1, 1, 1}, 1},
        {"capsule along x", [](GameObject& o) { o.AddComponent<CapsuleCollider>().SetDirection(0); }, {1, 1, 1}, 0.5f},
        {"capsule shorter than wide",
         [](GameObject& o) {
             auto& c = o.AddComponent<CapsuleCollider>();
             c.SetRadius(0.5f);
             // The height is less than the two end caps need, so the shape is expected to become a
             // sphere of radius 0.5 and not to shrink to 0.1.
             c.SetHeight(0.2f);
         },
         {1, 1, 1},
         0.5f},
        {"box scaled", [](GameObject& o) { o.AddComponent<BoxCollider>(); }, {1, 4, 1}, 2},
    };
    float x = 0;
    for (const Case& c : cases) {
        GameObject& o = world.CreateObject(c.what);
        o.transform().SetPosition({x, 0, 0});
        o.transform().SetLocalScale(c.scale);
        c.add(o);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(world, {x, 10, 0}, {0, -1, 0}, hit)) << c.what;
        EXPECT_EQ(hit.gameObject, &o) << c.what;
        EXPECT_NEAR(hit.point.y, c.topY, 2e-3f) << c.what;
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f) << c.what;
        // Earlier shapes stay in the world, so each gets its own 10 m stretch of x.
        x += 10;
    }
}

// Equal primitives share one shape inside physics; each collider must still be its own.
TEST_F(QueryTests, CollidersOfOneSizeStayApartWhenOneIsResizedOrDestroyed) {
    // The two boxes start out equal, and so do the two balls, which makes each pair a candidate
    // for a shared shape. Only one of each pair is changed below.
    GameObject& boxA = Box("BoxA", {0, 0, 0});
    GameObject& boxB = Box("BoxB", {10, 0, 0});
    GameObject& ballA = world.CreateObject("BallA");
    GameObject& ballB = world.CreateObject("BallB");
    for (auto [ball, x] : {std::pair{&ballA, 20.0f}, std::pair{&ballB, 30.0f}}) {
        ball->transform().SetPosition({x, 0, 0});
        ball->AddComponent<SphereCollider>().SetRadius(0.5f);
        Body(*ball, 1, false);
    }
    Steps(1);
    boxA.GetComponent<BoxCollider>()->SetSize({1, 3, 1});
    ballA.GetComponent<SphereCollider>()->SetRadius(1);
    Steps(1);
    // Finds the top surface at a given x by a ray from y = 10. A miss gives -100, far below
    // anything here, so the final check can read a value under -50 as "gone".
    auto topAt = [&](float x) {
        RaycastHit hit;
        return Physics::Raycast(world, {x, 10, 0}, {0, -1, 0}, hit) ? hit.point.y : -100.0f;
    };
    EXPECT_NEAR(topAt(0), 1.5f, 2e-3f);
    EXPECT_NEAR(topAt(10), 0.5f, 2e-3f);
    EXPECT_NEAR(topAt(20), 1.0f, 2e-3f);
    EXPECT_NEAR(topAt(30), 0.5f, 2e-3f);
    // Back to the size the other one still has, then gone: the other keeps colliding.
    ballA.GetComponent<SphereCollider>()->SetRadius(0.5f);
    Steps(1);
    // Destroys one user of each shape: ballB must keep the radius it shares with ballA, and boxA
    // its own size. A step runs before the checks, and neither pointer is used again.
    world.Destroy(&ballA);
    world.Destroy(&boxB);
    Steps(1);
    EXPECT_NEAR(topAt(30), 0.5f, 2e-3f);
    EXPECT_NEAR(topAt(0), 1.5f, 2e-3f);
    EXPECT_LT(topAt(10), -50);
}

TEST_F(QueryTests, MeshCollidersAreHitOnTheirTriangles) {
    GameObject& ground = world.CreateObject("Ground");
    auto& mesh = ground.AddComponent<MeshCollider>();
    // A flat square of two triangles, wound so that their normals point up toward the ray.
    mesh.SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {1, 3, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &mesh);
    EXPECT_NEAR(hit.distance, 3, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    // The ray lands at x = z = 1, on the diagonal that both triangles share, so either index is
    // acceptable.
    EXPECT_GE(hit.triangleIndex, 0);
}

TEST_F(QueryTests, OverlapSphereFindsCollidersOnTheMaskedLayers) {
    const int enemy = LayerTable::Global().NameToLayer("Enemy");
    GameObject& inside = Box("Inside", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    inside.SetLayer(enemy);
    // Its centre lies outside the sphere, so it is found only if partial overlap counts.
    GameObject& touching = Box("Touching", {2.2f, 0, 0}); // face at 1.7, sphere reaches 2
    touching.SetLayer(enemy);
    GameObject& otherLayer = Box("OtherLayer", {0, 1, 0});
    Box("Outside", {5, 0, 0}).SetLayer(enemy);

    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> n;
        for (Collider* c : cs) n.push_back(c->gameObject().name);
        // Sorted by name, so the test doesn't depend on the order in which the overlap reports
        // colliders.
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(names(Physics::OverlapSphere(world, {0, 0, 0}, 2, LayerMask::Of(enemy))),
              (std::vector<std::string>{"Inside", "Touching"}));
    EXPECT_EQ(names(Physics::OverlapSphere(world, {0, 0, 0}, 2)), (std::vector<std::string>{"Inside", "OtherLayer", "Touching"}));
    (void)otherLayer;
    EXPECT_TRUE(Physics::OverlapSphere(world, {0, 0, 0}, 2, LayerMask::Nothing()).empty());
}

} // namespace
} // namespace engine::test
