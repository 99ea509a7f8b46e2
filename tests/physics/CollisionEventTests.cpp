// Collision and trigger entry and exit: who hears about it, what they get, and that nothing
// reaches an object destroyed or switched off in the meantime.

#include "physics/PhysicsFixture.hpp"

#include <functional>
#include <memory>

namespace engine::test {
namespace {

struct Log {
    int enter = 0, exit = 0, triggerEnter = 0, triggerExit = 0;
    std::vector<Collision> enters;
    std::vector<std::string> triggerOthers;
};

// Records what it hears; an optional hook runs inside the collision callback.
class Recorder : public Component {
public:
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::function<void(const Collision&)> onEnter;

    void OnCollisionEnter(const Collision& c) override {
        ++log->enter;
        log->enters.push_back(c);
        if (onEnter) onEnter(c);
    }
    void OnCollisionExit(const Collision&) override { ++log->exit; }
    void OnTriggerEnter(Collider& other) override {
        ++log->triggerEnter;
        log->triggerOthers.push_back(other.gameObject().name);
    }
    void OnTriggerExit(Collider&) override { ++log->triggerExit; }
};

class CollisionEventTests : public PhysicsTest {};

TEST_F(CollisionEventTests, EnterIsDeliveredOnceToBothSidesWithTheOtherObjectAndContacts) {
    GameObject& floor = Floor();
    auto& floorRec = floor.AddComponent<Recorder>();
    GameObject& box = Box("Box", {0, 1.5f, 0});
    Body(box, 2);
    auto& boxRec = box.AddComponent<Recorder>();

    Steps(100);
    ASSERT_EQ(boxRec.log->enter, 1);
    ASSERT_EQ(floorRec.log->enter, 1);
    EXPECT_EQ(boxRec.log->exit, 0);

    const Collision& seenByBox = boxRec.log->enters[0];
    EXPECT_EQ(seenByBox.gameObject, &floor);
    EXPECT_EQ(seenByBox.transform, &floor.transform());
    EXPECT_EQ(seenByBox.collider, floor.GetComponent<BoxCollider>());
    EXPECT_EQ(seenByBox.rigidbody, nullptr);
    ASSERT_GE(seenByBox.contactCount(), 1);
    for (const ContactPoint& p : seenByBox.contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3f); // from the floor toward the box
        EXPECT_NEAR(p.point.y, 0, 0.1f);
        EXPECT_GE(p.impulse.y, 0);
        EXPECT_EQ(p.thisCollider, box.GetComponent<BoxCollider>());
        EXPECT_EQ(p.otherCollider, floor.GetComponent<BoxCollider>());
    }
    EXPECT_GT(seenByBox.impulse.y, 1.0f);           // it stopped a 2 kg box falling at ~4.4 m/s
    EXPECT_LT(seenByBox.relativeVelocity.y, -3.0f); // the box was moving down onto the floor

    const Collision& seenByFloor = floorRec.log->enters[0];
    EXPECT_EQ(seenByFloor.gameObject, &box);
    EXPECT_EQ(seenByFloor.rigidbody, box.GetComponent<Rigidbody>());
    EXPECT_NEAR(seenByFloor.contacts.at(0).normal.y, -1, 1e-3f);
    EXPECT_NEAR(seenByFloor.impulse.y, -seenByBox.impulse.y, 1e-3f);

    // Lifted off: exit once on both sides.
    box.transform().SetPosition({0, 5, 0});
    Steps(2);
    EXPECT_EQ(boxRec.log->exit, 1);
    EXPECT_EQ(floorRec.log->exit, 1);
}

TEST_F(CollisionEventTests, AChildColliderReportsToItsObjectAndToTheBodysObject) {
    Floor();
    GameObject& body = world.CreateObject("Body");
    body.transform().SetPosition({0, 2, 0});
    Body(body);
    auto& bodyRec = body.AddComponent<Recorder>();
    GameObject& limb = Box("Limb", {0, 2, 0}, Vec3::One(), &body.transform());
    auto& limbRec = limb.AddComponent<Recorder>();
    GameObject& striker = Box("Striker", {0, 4, 0});
    Body(striker);
    auto& strikerRec = striker.AddComponent<Recorder>();

    Steps(120);
    EXPECT_EQ(limbRec.log->enter, 2); // the floor, then the striker landing on it
    EXPECT_EQ(bodyRec.log->enter, 2);
    // The striker sees the body's object, with the limb as the collider.
    ASSERT_EQ(strikerRec.log->enter, 1);
    EXPECT_EQ(strikerRec.log->enters[0].gameObject, &body);
    EXPECT_EQ(strikerRec.log->enters[0].collider, limb.GetComponent<BoxCollider>());
    EXPECT_EQ(strikerRec.log->enters[0].rigidbody, body.GetComponent<Rigidbody>());
}

TEST_F(CollisionEventTests, TriggersReportEntryAndExitWithoutStoppingBodies) {
    GameObject& zone = Box("Zone", {0, 0, 0}, {4, 1, 4});
    zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto& zoneRec = zone.AddComponent<Recorder>();
    GameObject& ball = world.CreateObject("Ball");
    ball.transform().SetPosition({0, 3, 0});
    ball.AddComponent<SphereCollider>().SetRadius(0.25f);
    Body(ball);
    auto& ballRec = ball.AddComponent<Recorder>();

    Steps(60); // falls through the zone
    EXPECT_LT(ball.transform().position().y, -1.5f);
    EXPECT_EQ(zoneRec.log->triggerEnter, 1);
    EXPECT_EQ(zoneRec.log->triggerExit, 1);
    EXPECT_EQ(ballRec.log->triggerEnter, 1);
    EXPECT_EQ(ballRec.log->triggerExit, 1);
    ASSERT_EQ(zoneRec.log->triggerOthers.size(), 1u);
    EXPECT_EQ(zoneRec.log->triggerOthers[0], "Ball");
    EXPECT_EQ(zoneRec.log->enter + ballRec.log->enter, 0);
}

TEST_F(CollisionEventTests, EachPartOfABodyReportsItsOwnContact) {
    GameObject& floor = Floor();
    auto& floorRec = floor.AddComponent<Recorder>();
    // Two feet of one body, resting on the floor from the start.
    GameObject& body = world.CreateObject("Body");
    body.transform().SetPosition({0, 0.5f, 0});
    Body(body);
    GameObject& left = Box("Left", {-1, 0.5f, 0}, Vec3::One(), &body.transform());
    GameObject& right = Box("Right", {1, 0.5f, 0}, Vec3::One(), &body.transform());
    auto& bodyRec = body.AddComponent<Recorder>();

    Steps(20);
    ASSERT_EQ(floorRec.log->enter, 2);
    EXPECT_EQ(floorRec.log->exit, 0);
    ASSERT_EQ(bodyRec.log->enter, 2);
    const BoxCollider* floorCollider = floor.GetComponent<BoxCollider>();
    for (const GameObject* part : {&left, &right}) {
        const BoxCollider* collider = part->GetComponent<BoxCollider>();
        float x = part->transform().position().x;
        int seen = 0;
        for (const Collision& c : floorRec.log->enters) {
            if (c.collider != collider) continue;
            ++seen;
            EXPECT_EQ(c.gameObject, &body);
            ASSERT_GE(c.contactCount(), 1);
            for (const ContactPoint& p : c.contacts) {
                EXPECT_EQ(p.otherCollider, collider) << part->name;
                EXPECT_EQ(p.thisCollider, floorCollider) << part->name;
                EXPECT_NEAR(p.point.x, x, 0.6f) << part->name; // under that foot
            }
        }
        EXPECT_EQ(seen, 1) << part->name;
    }
    for (const Collision& c : bodyRec.log->enters) EXPECT_EQ(c.collider, floorCollider);
}

TEST_F(CollisionEventTests, PairsThatEndOneByOneEachReportOneExitAndTheRestStayQuiet) {
    GameObject& floor = Floor();
    std::vector<std::string> exits;
    struct ExitNames : Recorder {
        std::vector<std::string>* names = nullptr;
        void OnCollisionExit(const Collision& c) override {
            Recorder::OnCollisionExit(c);
            names->push_back(c.gameObject->name);
        }
    };
    auto& floorRec = floor.AddComponent<ExitNames>();
    floorRec.names = &exits;
    GameObject* boxes[3];
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = &Box(names[i], {static_cast<float>(i) * 3 - 3, 0.5f, 0});
        Body(*boxes[i]);
    }
    Steps(5);
    ASSERT_EQ(floorRec.log->enter, 3);

    // Lifted far up: each leaves the floor once, the others keep touching without new events.
    const int order[] = {1, 0, 2};
    for (int k = 0; k < 3; ++k) {
        boxes[order[k]]->transform().SetPosition({0, 100 + 10.0f * static_cast<float>(k), 0});
        Steps(10);
        ASSERT_EQ(exits.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(exits.back(), names[order[k]]);
        EXPECT_EQ(floorRec.log->enter, 3);
        EXPECT_EQ(physics().touchingPairCount(), 2 - k);
    }
}

TEST_F(CollisionEventTests, TriggersRidingOnABodyFollowIt) {
    // A trigger on a child of a falling body and one on a kinematic body moved by game code
    // both sweep through a static post.
    struct Case {
        bool kinematic;
    };
    for (Case c : {Case{false}, Case{true}}) {
        World fresh;
        GameObject& post = fresh.CreateObject("Post");
        post.AddComponent<BoxCollider>();
        auto& postRec = post.AddComponent<Recorder>();
        GameObject& carrier = fresh.CreateObject("Carrier");
        carrier.transform().SetPosition({-2, 3, 0});
        auto& rb = carrier.AddComponent<Rigidbody>();
        rb.SetIsKinematic(c.kinematic);
        GameObject& sensor = fresh.CreateObject("Sensor", &carrier.transform());
        sensor.transform().SetLocalPosition({2, 0, 0});
        sensor.AddComponent<SphereCollider>().SetIsTrigger(true);
        auto& sensorRec = sensor.AddComponent<Recorder>();
        for (int i = 0; i < 80; ++i) {
            if (c.kinematic) carrier.transform().SetPosition({-2, 3 - 0.1f * static_cast<float>(i), 0});
            fresh.Step(kDt);
        }
        EXPECT_LT(carrier.transform().position().y, -3) << c.kinematic;
        EXPECT_EQ(postRec.log->triggerEnter, 1) << c.kinematic;
        EXPECT_EQ(postRec.log->triggerExit, 1) << c.kinematic;
        EXPECT_EQ(sensorRec.log->triggerEnter, 1) << c.kinematic;
        EXPECT_EQ(sensorRec.log->triggerExit, 1) << c.kinematic;
    }
}

TEST_F(CollisionEventTests, StaticAndKinematicPairsMakeNoCollisionEvents) {
    Floor().AddComponent<Recorder>();
    GameObject& k = Box("Kinematic", {0, 0.4f, 0}); // overlaps the floor
    Body(k).SetIsKinematic(true);
    auto& rec = k.AddComponent<Recorder>();
    Steps(5);
    EXPECT_EQ(rec.log->enter, 0);
}

TEST_F(CollisionEventTests, DestroyingTheOtherObjectInsideACallbackReachesNoFreedObject) {
    Floor();
    // Two boxes land on a plate in the same step; the plate's first callback destroys the other
    // box at once, whose own entry is still queued.
    GameObject& plate = Box("Plate", {0, 0.25f, 0}, {6, 0.5f, 2});
    auto& plateRec = plate.AddComponent<Recorder>();
    GameObject& a = Box("A", {-2, 1.5f, 0});
    Body(a);
    auto aLog = a.AddComponent<Recorder>().log;
    GameObject& b = Box("B", {2, 1.5f, 0});
    Body(b);
    auto bLog = b.AddComponent<Recorder>().log;
    Ref<GameObject> ra(&a), rb(&b);
    plateRec.onEnter = [&](const Collision& c) {
        Ref<GameObject>& other = c.gameObject == ra.get() ? rb : ra;
        if (other) world.DestroyImmediate(other.get());
    };
    Steps(80);
    ASSERT_TRUE(!ra != !rb); // exactly one left
    EXPECT_EQ(plateRec.log->enter, 1);
    const Log& survivor = ra ? *aLog : *bLog;
    const Log& destroyed = ra ? *bLog : *aLog;
    EXPECT_EQ(survivor.enter, 1);
    EXPECT_EQ(destroyed.enter, 0);
    EXPECT_EQ(physics().touchingPairCount(), 1); // the survivor on the plate
}

TEST_F(CollisionEventTests, ObjectsDestroyedOrSwitchedOffMidContactGetNoExit) {
    Floor();
    auto& floorRec = world.Find("Floor")->AddComponent<Recorder>();
    GameObject& a = Box("A", {-2, 0.5f, 0});
    Body(a);
    GameObject& b = Box("B", {2, 0.5f, 0});
    Body(b);
    GameObject& c = Box("C", {5, 0.5f, 0});
    Body(c);
    Steps(5);
    ASSERT_EQ(floorRec.log->enter, 3);
    world.Destroy(&a); // at the end of this frame
    b.SetActive(false);
    c.GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(5);
    EXPECT_EQ(floorRec.log->exit, 0);
    EXPECT_EQ(physics().touchingPairCount(), 0);
    EXPECT_EQ(physics().bodyCount(), 1); // A gone, B off; C keeps its body without a collider

    // Back on: entry again.
    b.SetActive(true);
    Steps(3);
    EXPECT_EQ(floorRec.log->enter, 4);
}

TEST_F(CollisionEventTests, CallbacksMaySwitchOffTheirOwnColliderSafely) {
    Floor();
    GameObject& balloon = Box("Balloon", {0, 1.5f, 0});
    Body(balloon);
    auto& rec = balloon.AddComponent<Recorder>();
    rec.onEnter = [&](const Collision&) { balloon.GetComponent<BoxCollider>()->SetEnabled(false); };
    Steps(60);
    EXPECT_EQ(rec.log->enter, 1);
    EXPECT_LT(balloon.transform().position().y, -1); // fell through once its collider was off
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// A small body moving three times its size a step, under continuous detection, grazes another
// body: the contact that turns it aside never comes within the contact offset, but it pushed,
// so both still hear of the entry.
TEST_F(CollisionEventTests, AFastContinuousBodyReportsTheContactThatTurnedItAway) {
    GameObject& wall = world.CreateObject("Target");
    wall.transform().SetPosition({0, 1, 3});
    wall.AddComponent<SphereCollider>().SetRadius(0.11f);
    Body(wall, 5, false).SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    auto& wallRec = wall.AddComponent<Recorder>();
    GameObject& shot = world.CreateObject("Shot");
    shot.transform().SetPosition({0, 0.88f, 0}); // its edge meets the target's lower edge
    shot.AddComponent<SphereCollider>().SetRadius(0.04f);
    Rigidbody& rb = Body(shot, 0.2f, false);
    rb.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    auto& shotRec = shot.AddComponent<Recorder>();
    rb.SetVelocity({0, 0, 12}); // 0.24 m a step, three times its size

    Steps(30);
    ASSERT_EQ(shotRec.log->enter, 1);
    EXPECT_EQ(wallRec.log->enter, 1);
    EXPECT_EQ(shotRec.log->enters[0].gameObject, &wall);
    EXPECT_LT(shotRec.log->enters[0].impulse.z, -0.2f) << "the target pushed it back";
}

} // namespace
} // namespace engine::test
