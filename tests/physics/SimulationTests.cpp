// Bodies under gravity, resting contact, teleports, layers and the kinematic switch.

#include "physics/PhysicsFixture.hpp"

namespace engine::test {
namespace {

class SimulationTests : public PhysicsTest {};

TEST_F(SimulationTests, ABoxDroppedOnTheFloorComesToRestOnIt) {
    Floor();
    GameObject& box = Box("Box", {0, 3, 0});
    Rigidbody& rb = Body(box);
    float lowest = 10;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        lowest = std::min(lowest, box.transform().position().y);
    }
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_GT(lowest, 0.3f); // sank in on impact at most, never through
    EXPECT_LT(rb.velocity().Length(), 0.05f);
    EXPECT_TRUE(rb.IsSleeping());
}

TEST_F(SimulationTests, AColliderWithNothingToCollideWithLeavesItsBodyAlone) {
    // A mesh collider still waiting for its mesh, off centre under a body: it takes no part,
    // and the body must not be rebuilt for it as it moves (it would never come to rest).
    Floor();
    GameObject& box = Box("Box", {0, 3, 0});
    Rigidbody& rb = Body(box);
    GameObject& part = world.CreateObject("NoMeshYet", &box.transform());
    part.transform().SetLocalPosition({0.3f, 0, 0});
    part.AddComponent<MeshCollider>();
    Steps(250);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_TRUE(rb.IsSleeping());
}

TEST_F(SimulationTests, AFallingBodyFollowsGravityAndWritesItsPoseBack) {
    GameObject& box = Box("Box", {0, 10, 0});
    Rigidbody& rb = Body(box);
    Steps(50); // one second
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(box.transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
}

TEST_F(SimulationTests, BouncinessAndFrictionOfBothCollidersDecideTheContact) {
    // A ball dropped from 2 m bounces by the average bounciness of ball and floor.
    struct Bounce {
        float ball, floor;
        float minPeak, maxPeak;
    };
    const Bounce bounces[] = {{0, 0, 0, 0.55f}, {1, 1, 1.6f, 2.2f}, {1, 0, 0.3f, 1.2f}};
    float x = 0;
    for (const Bounce& c : bounces) {
        GameObject& floor = Box("Floor", {x, -0.5f, 0}, {4, 1, 4});
        floor.GetComponent<BoxCollider>()->SetBounciness(c.floor);
        GameObject& ball = world.CreateObject("Ball");
        ball.transform().SetPosition({x, 2.5f, 0});
        auto& col = ball.AddComponent<SphereCollider>();
        col.SetBounciness(c.ball);
        Rigidbody& rb = Body(ball);
        rb.SetAngularDrag(0);
        x += 10;
        float peakAfterBounce = 0;
        bool bounced = false;
        for (int i = 0; i < 150; ++i) {
            Steps(1);
            if (rb.velocity().y > 0.1f) bounced = true;
            if (bounced) peakAfterBounce = std::max(peakAfterBounce, ball.transform().position().y - 0.5f);
        }
        EXPECT_GE(peakAfterBounce, c.minPeak) << c.ball << "/" << c.floor;
        EXPECT_LE(peakAfterBounce, c.maxPeak) << c.ball << "/" << c.floor;
    }

    // A box sliding at 4 m/s: slides on without friction, stops with it.
    struct Slide {
        float friction;
        bool stops;
    };
    const Slide slides[] = {{0, false}, {1, true}};
    for (const Slide& c : slides) {
        GameObject& floor = Box("Ice", {x, -0.5f, 0}, {40, 1, 4});
        floor.GetComponent<BoxCollider>()->SetFriction(c.friction);
        GameObject& box = Box("Slider", {x - 15, 0.5f, 0});
        box.GetComponent<BoxCollider>()->SetFriction(c.friction);
        Rigidbody& rb = Body(box);
        rb.SetFreezeRotation(true);
        Steps(5);
        rb.SetVelocity({4, 0, 0});
        Steps(50);
        EXPECT_EQ(rb.velocity().x < 0.1f, c.stops) << "friction " << c.friction;
        x += 50;
    }
}

TEST_F(SimulationTests, KinematicSwitchFreezesAndReleasesABody) {
    GameObject& crate = Box("Crate", {0, 5, 0});
    Rigidbody& rb = Body(crate);
    rb.SetIsKinematic(true);
    Steps(20);
    EXPECT_EQ(crate.transform().position(), Vec3(0, 5, 0)); // held in place, no gravity

    // Game code moves a kinematic body; it stays where it was put.
    crate.transform().SetPosition({1, 6, 0});
    Steps(5);
    EXPECT_EQ(crate.transform().position(), Vec3(1, 6, 0));

    rb.SetIsKinematic(false);
    EXPECT_EQ(rb.velocity(), Vec3()); // starts at rest
    Steps(20);
    EXPECT_LT(crate.transform().position().y, 5.5f);

    rb.SetIsKinematic(true);
    Vec3 held = crate.transform().position();
    Steps(10);
    EXPECT_EQ(crate.transform().position(), held);
}

TEST_F(SimulationTests, AMovingKinematicBodyPushesDynamicOnes) {
    GameObject& pusher = Box("Pusher", {-2, 0, 0});
    Body(pusher).SetIsKinematic(true);
    GameObject& ball = Box("Ball", {0, 0, 0});
    Rigidbody& ballBody = Body(ball, 1, false);
    for (int i = 0; i < 40; ++i) {
        pusher.transform().SetPosition(pusher.transform().position() + Vec3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_GT(ball.transform().position().x, 0.5f);
    EXPECT_GT(ballBody.velocity().x, 0.5f);
}

TEST_F(SimulationTests, SettingTheTransformOfADynamicBodyTeleportsItKeepingItsVelocity) {
    GameObject& box = Box("Box", {0, 0, 0});
    Rigidbody& rb = Body(box, 1, false);
    rb.SetVelocity({1, 0, 0});
    Steps(1);
    box.transform().SetPosition({10, 0, 0});
    Steps(1);
    EXPECT_NEAR(box.transform().position().x, 10 + kDt, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4f);
}

TEST_F(SimulationTests, CollidersOnChildObjectsFormOneBody) {
    GameObject& root = world.CreateObject("Root");
    root.transform().SetPosition({0, 3, 0});
    Rigidbody& rb = Body(root, 2);
    Box("Left", {-1, 3, 0}, Vec3::One(), &root.transform());
    Box("Right", {1, 3, 0}, Vec3::One(), &root.transform());
    EXPECT_NEAR(rb.worldCenterOfMass().x, 0, 1e-4f);
    GameObject& floor = Floor();
    (void)floor;
    Steps(150);
    // Rests on both cubes, level: the children moved with the body.
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root.transform().Find("Left")->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root.transform().Find("Right")->position().y, 0.5f, 0.03f);
    EXPECT_EQ(root.transform().Find("Left")->gameObject().GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
}

TEST_F(SimulationTests, NestedBodiesEachFollowTheirOwnSimulation) {
    // A body under another body (like ragdoll bones): each keeps its own pose.
    GameObject& parent = Box("Parent", {0, 5, 0});
    Rigidbody& parentBody = Body(parent, 1, false);
    GameObject& child = Box("Child", {3, 5, 0}, Vec3::One(), &parent.transform());
    Rigidbody& childBody = Body(child);
    EXPECT_EQ(child.GetComponent<BoxCollider>()->attachedRigidbody(), &childBody);
    EXPECT_EQ(parent.GetComponent<BoxCollider>()->attachedRigidbody(), &parentBody);
    parentBody.SetVelocity({1, 0, 0});
    Steps(50);
    EXPECT_NEAR(parent.transform().position().x, 1, 0.01f);
    EXPECT_NEAR(parent.transform().position().y, 5, 1e-3f);
    EXPECT_NEAR(child.transform().position().x, 3, 0.01f);          // not carried along by the parent
    EXPECT_NEAR(child.transform().position().y, 5 - 4.905f, 0.15f); // fell
}

TEST_F(SimulationTests, IgnoredLayersAndIgnoredColliderPairsPassThrough) {
    const int props = LayerTable::Global().NameToLayer("Props");
    GameObject& floor = Floor();
    GameObject& a = Box("A", {-3, 2, 0});
    a.SetLayer(props);
    Body(a);
    GameObject& b = Box("B", {3, 2, 0});
    Body(b);
    GameObject& c = Box("C", {0, 2, 0});
    Body(c);
    physics().IgnoreLayerCollision(0, props);
    Physics::IgnoreCollision(*floor.GetComponent<BoxCollider>(), *b.GetComponent<BoxCollider>());
    Steps(60);
    EXPECT_LT(a.transform().position().y, -2); // fell through
    EXPECT_LT(b.transform().position().y, -2);
    EXPECT_NEAR(c.transform().position().y, 0.5f, 0.05f);

    // Moving a body onto an ignored layer at run time lets it drop too.
    c.SetLayer(props);
    Steps(60);
    EXPECT_LT(c.transform().position().y, -2);
}

TEST_F(SimulationTests, AnIgnoredPairEndsWhenLiftedAndHoldsForCollidersSwitchedOnLater) {
    BoxCollider& floor = *Floor().GetComponent<BoxCollider>();
    // Ignored and then no longer: it lands.
    GameObject& lifted = Box("Lifted", {3, 2, 0});
    Body(lifted);
    Physics::IgnoreCollision(floor, *lifted.GetComponent<BoxCollider>());
    Physics::IgnoreCollision(floor, *lifted.GetComponent<BoxCollider>(), false);
    // Ignored while both colliders are off: the pair still passes through once they are on.
    GameObject& late = Box("Late", {-3, 2, 0});
    Body(late);
    Steps(1);
    late.GetComponent<BoxCollider>()->SetEnabled(false);
    floor.SetEnabled(false);
    Physics::IgnoreCollision(floor, *late.GetComponent<BoxCollider>());
    floor.SetEnabled(true);
    late.GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(60);
    EXPECT_NEAR(lifted.transform().position().y, 0.5f, 0.05f);
    EXPECT_LT(late.transform().position().y, -2);
}

TEST_F(SimulationTests, IgnoredPairsAreFoundFromEitherSideHoweverManyPartnersOneHas) {
    // The hub ignores more partners than a short list holds; each partner ignores only the hub.
    BoxCollider& hub = *Box("Hub", {0, 0, 0}).GetComponent<BoxCollider>();
    std::vector<BoxCollider*> partners;
    for (int i = 0; i < 40; ++i) {
        partners.push_back(Box("Partner", {static_cast<float>(i) * 2, 5, 0}).GetComponent<BoxCollider>());
        Physics::IgnoreCollision(hub, *partners.back());
    }
    BoxCollider& stranger = *Box("Stranger", {0, 10, 0}).GetComponent<BoxCollider>();
    for (BoxCollider* p : partners) {
        EXPECT_TRUE(physics().GetIgnoreCollision(hub, *p));
        EXPECT_TRUE(physics().GetIgnoreCollision(*p, hub));
    }
    EXPECT_FALSE(physics().GetIgnoreCollision(hub, stranger));
    EXPECT_FALSE(physics().GetIgnoreCollision(stranger, hub));
    EXPECT_FALSE(physics().GetIgnoreCollision(*partners[0], *partners[1]));

    // Dropping pairs until the hub's list is short again, and a destroyed partner, leave the rest.
    for (int i = 0; i < 30; ++i) Physics::IgnoreCollision(hub, *partners[static_cast<size_t>(i)], false);
    world.DestroyImmediate(&partners[39]->gameObject());
    for (int i = 0; i < 39; ++i) {
        bool ignored = i >= 30;
        EXPECT_EQ(physics().GetIgnoreCollision(hub, *partners[static_cast<size_t>(i)]), ignored) << i;
        EXPECT_EQ(physics().GetIgnoreCollision(*partners[static_cast<size_t>(i)], hub), ignored) << i;
    }
}

TEST_F(SimulationTests, ContinuousDetectionStopsAFastSmallBodyAtAThinWall) {
    struct Case {
        CollisionDetectionMode mode;
        bool stopped;
    };
    const Case cases[] = {{CollisionDetectionMode::Discrete, false}, {CollisionDetectionMode::Continuous, true}};
    float x = 0;
    for (const Case& c : cases) {
        x += 20;
        Box("Wall", {x, 0, 5}, {2, 2, 0.05f});
        GameObject& bullet = world.CreateObject("Bullet");
        bullet.transform().SetPosition({x, 0, 0});
        bullet.AddComponent<SphereCollider>().SetRadius(0.05f);
        Rigidbody& rb = Body(bullet, 0.1f, false);
        rb.SetCollisionDetectionMode(c.mode);
        rb.SetVelocity({0, 0, 150});
        Steps(10);
        EXPECT_EQ(bullet.transform().position().z < 5, c.stopped) << EnumName(c.mode);
    }
}

// A step in which a fast body's sweep meets a collider leaves Bullet a predicted contact with
// it until the next step. Taking the collider away and then the body (as a scene unload or the
// world's end does, in either order) must not reach the collider through that contact. The
// fault was a read of freed memory: AddressSanitizer (the sanitize preset) reports it.
TEST_F(SimulationTests, ABodyLeavingAfterTheColliderItWasAboutToHitReadsNothingOfIt) {
    enum class Teardown { ColliderThenBody, BodyThenCollider, WholeWorld };
    for (Teardown order : {Teardown::ColliderThenBody, Teardown::BodyThenCollider, Teardown::WholeWorld}) {
        SCOPED_TRACE(static_cast<int>(order));
        auto w = std::make_unique<World>();
        GameObject& wall = w->CreateObject("Wall");
        wall.transform().SetPosition({0, 0, 1});
        wall.AddComponent<BoxCollider>().SetSize({2, 2, 0.05f});
        GameObject& bullet = w->CreateObject("Bullet");
        bullet.AddComponent<SphereCollider>().SetRadius(0.05f);
        auto& rb = bullet.AddComponent<Rigidbody>();
        rb.SetUseGravity(false);
        rb.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
        rb.SetVelocity({0, 0, 150});
        w->Step(kDt); // the sweep meets the wall: a contact is predicted
        ASSERT_LT(bullet.transform().position().z, 1.0f) << "stopped at the wall";
        switch (order) {
        case Teardown::ColliderThenBody:
            w->DestroyImmediate(&wall);
            w->DestroyImmediate(&bullet);
            break;
        case Teardown::BodyThenCollider:
            w->DestroyImmediate(&bullet);
            w->DestroyImmediate(&wall);
            break;
        case Teardown::WholeWorld: break; // the wall was made first, so it goes first
        }
        EXPECT_EQ(w->System<PhysicsSystem>().bodyCount(), order == Teardown::WholeWorld ? 1 : 0);
        w.reset();
    }
}

TEST_F(SimulationTests, BodiesRestingOnAColliderFallWhenItIsSwitchedOffOrMoved) {
    GameObject& panel = Box("Panel", {0, 0, 0}, {2, 0.2f, 2});
    GameObject& box = Box("Box", {0, 0.6f, 0});
    Rigidbody& rb = Body(box);
    GameObject& panel2 = Box("Panel2", {5, 0, 0}, {2, 0.2f, 2});
    GameObject& box2 = Box("Box2", {5, 0.6f, 0});
    Rigidbody& rb2 = Body(box2);
    Steps(200);
    ASSERT_TRUE(rb.IsSleeping());
    ASSERT_TRUE(rb2.IsSleeping());
    panel.GetComponent<BoxCollider>()->SetEnabled(false); // the panel breaks
    panel2.transform().SetPosition({5, -3, 0});           // the floor drops away
    Steps(30);
    EXPECT_LT(box.transform().position().y, -0.5f);
    EXPECT_LT(box2.transform().position().y, -0.5f);
}

TEST_F(SimulationTests, ReparentingAColliderMovesItBetweenBodies) {
    GameObject& a = world.CreateObject("A");
    Rigidbody& ra = Body(a, 1, false);
    GameObject& b = world.CreateObject("B");
    b.transform().SetPosition({5, 0, 0});
    Rigidbody& rbB = Body(b, 1, false);
    GameObject& part = Box("Part", {0, 0, 0}, Vec3::One(), &a.transform());
    auto& col = *part.GetComponent<BoxCollider>();
    EXPECT_EQ(col.attachedRigidbody(), &ra);

    part.transform().SetParent(&b.transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.rigidbody, &rbB);
    EXPECT_EQ(hit.transform, &b.transform());
    EXPECT_EQ(col.attachedRigidbody(), &rbB);

    part.transform().SetParent(nullptr); // now a static collider of its own
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.transform, &part.transform());

    // Adding a body to it makes it dynamic; removing the body makes it static again.
    Rigidbody& own = Body(part, 1, false);
    EXPECT_EQ(col.attachedRigidbody(), &own);
    world.Destroy(&own);
    Steps(1);
    EXPECT_EQ(col.attachedRigidbody(), nullptr);
    EXPECT_TRUE(Physics::Raycast(world, {0, 0, -5}, {0, 0, 1}));
}

TEST_F(SimulationTests, ScalingAnObjectResizesItsColliders) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "on a body that has stepped" : "static");
        GameObject& box = Box(dynamic ? "Body" : "Box", {dynamic ? 5.0f : 0.0f, 0, 0});
        if (dynamic) {
            Body(box, 1, false);
            Steps(2);
        }
        RaycastHit hit;
        Vec3 above = box.transform().position() + Vec3{0, 5, 0};
        ASSERT_TRUE(Physics::Raycast(world, above, {0, -1, 0}, hit));
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
        box.transform().SetLocalScale({1, 3, 1});
        ASSERT_TRUE(Physics::Raycast(world, above, {0, -1, 0}, hit));
        EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
    }
}

TEST_F(SimulationTests, StepTimesCountEveryStepUntilReset) {
    Floor();
    Body(Box("Crate", {0, 2, 0}));
    Steps(5);
    const PhysicsStepTimes& t = physics().stepTimes();
    EXPECT_EQ(t.steps, 5);
    EXPECT_GT(t.simulate, 0);
    for (double phase : {t.sync, t.writeBack, t.events}) EXPECT_GE(phase, 0);
    physics().ResetStepTimes();
    EXPECT_EQ(physics().stepTimes().steps, 0);
    EXPECT_EQ(physics().stepTimes().simulate, 0);
    Steps(2);
    EXPECT_EQ(physics().stepTimes().steps, 2);
}

} // namespace
} // namespace engine::test
