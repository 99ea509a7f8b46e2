// The whip: its line stretched to the aim while held, the grab of a forearm in the first physics
// steps of a touch, the yank that throws the ragdoll away with a lift and kills it, props kept
// under the aim, and the retract.

#include "weapons/WebFixture.hpp"

#include "game/attacks/HunterController.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace weapontest {
namespace {

// Drives a HunterController with the same pointer helpers and reads its fields, the line's
// transform, the whip pieces and the log. While a touch is held the line is placed at the aim and
// stretched; a limb under it is grabbed and dragged, and the release yanks it and retracts. Tests
// that touch the screen first wait until the whip is ready, so the touch starts from the idle
// pose. Separate tests call the yank's guards and the image overlap check directly.
class WhipTest : public WeaponStage {
protected:
    HunterController* whip = nullptr;
    Transform* hand = nullptr;
    Transform* line = nullptr;
    GameObject* idle = nullptr;

    WhipTest() : WeaponStage(GameMode::Hunter) {
        TypeRegistry::Global().Ensure<HunterController>();
        World::LoadBatch batch(world);
        MakeCamera();
        hand = &world.CreateObject("WhipHand").transform();
        hand->SetPosition({0.3f, 0.9f, -5});
        line = &world.CreateObject("WhipLine").transform();
        line->SetParent(hand, false);
        line->SetLocalPosition({0, 0, 0.3f});
        // The z scale stands for the line's length, and this is its rest value. The retract has to
        // restore both this and the offset above.
        line->SetLocalScale({1, 1, 0.004f});
        idle = &world.CreateObject("WhipIdle");
        idle->transform().SetParent(hand, false);
        whip = &cameraObject->AddComponent<HunterController>();
        whip->hunterObject = hand;
        whip->hunterLoop = idle;
        whip->mainCamera = camera;
        whip->targetLayer = LayerMask::GetMask({"Default", "Enemy"});
        whip->ground2 = LayerMask::GetMask({"Default"});
    }
    // Returns the simulated seconds and stops at the limit without failing, so a whip that never
    // gets ready shows up in the checks that follow.
    double RunUntilReady(double limit = 10) {
        double t = 0;
        for (; !whip->isReady() && t < limit; t += 1.0 / 60) Frame();
        return t;
    }
};

TEST_F(WhipTest, TheWhipStartsIdleAndStretchesToTheAimWhileHeld) {
    Frame();
    EXPECT_TRUE(log->Contains("Start"));
    EXPECT_FLOAT_EQ(whip->bottomFloat, -0.5f);
    RunUntilReady();
    EXPECT_TRUE(line->gameObject().activeSelf());
    EXPECT_TRUE(idle->activeSelf());

    const Vec2 sky{270, 950};
    Press(sky);
    EXPECT_EQ(shooting->playCount(), 1) << "the whip's throw sound";
    EXPECT_FALSE(idle->activeSelf());
    Frames(5);
    EXPECT_EQ(shooting->playCount(), 1) << "once per touch";
    // The line's own transform sits at the aim point rather than at the hand, and its z scale
    // makes it span the gap.
    EXPECT_LT(Vec3::Distance(line->position(), whip->targetPosition), 1e-3f);
    const float d = Vec3::Distance(hand->position(), whip->targetPosition);
    // The scale grows linearly with the distance from the hand: at 10 units it is 0.238 - 0.0127 =
    // 0.2253. Width must stay as it was, which the next check covers.
    EXPECT_NEAR(line->localScale().z, d * 0.0238f - 0.0127f, 1e-4f);
    EXPECT_EQ(line->localScale().x, 1.0f);

    Release(sky);
    EXPECT_TRUE(whip->isHunterRetracting);
    EXPECT_FALSE(line->gameObject().activeSelf());
    RunUntilReady();
    EXPECT_EQ(line->localPosition(), Vec3(0, 0, 0.3f));
    EXPECT_NEAR(line->localScale().z, 0.004f, 1e-6f) << "back to its rest length";
    EXPECT_TRUE(idle->activeSelf());
    EXPECT_EQ(whip->maxRange, 30.0f);
}

TEST_F(WhipTest, AForearmIsGrabbedShowsTheWhipPieceAndFollowsTheFingerThenTheYankKills) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    RunUntilReady();
    Transform& forearm = Bone(*c, "mixamorig:LeftForeArm");
    int grabTasks = 0;
    c->OnEnemyGrabTask.AddListener([&] { ++grabTasks; });
    auto* bodyAnimator = c->transform().GetChild(2)->gameObject().GetComponent<Animator>();

    Press(ScreenOf(Middle(forearm)));
    Frames(2);
    ASSERT_TRUE(whip->grabbing);
    EXPECT_EQ(whip->grabbedObject.get(), &forearm);
    EXPECT_TRUE(c->WhipItems[10]->activeSelf()) << "the whip piece of the forearm";
    // The web and whip pieces share the index for a limb, so this makes sure the whip shows its
    // own and not the web's.
    EXPECT_FALSE(c->WebItems[10]->activeSelf());
    EXPECT_EQ(grabTasks, 1);
    EXPECT_FALSE(bodyAnimator->enabled());
    EXPECT_EQ(c->MuscleRig->pinWeight, 0.0f);
    EXPECT_TRUE(log->Contains("Grabbing Object Condition met"));

    const Vec2 up{300, 650};
    MoveTo(up);
    Frames(30);
    EXPECT_LT(Vec3::Distance(forearm.position(), camera->ScreenPointToRay(up).GetPoint(whip->maxRange)), 0.3f);

    // The yank: away from the hand, with the lift of a fifth of the force; the ragdoll dies.
    auto* body = forearm.gameObject().GetComponent<Rigidbody>();
    // The limb is already moving after the drag, so the lift is judged by the change in speed and
    // not by the speed itself.
    const Vec3 before = body->velocity();
    input().Release(up.x, up.y);
    Frame();
    EXPECT_TRUE(c->IsDead);
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(body->mass(), 3.125f) << "weighted for the throw";
    EXPECT_GT(body->velocity().y - before.y, 20.0f) << "thrown up";
    EXPECT_EQ(forearm.gameObject().layer(), kDeadRagdollLayer);
    // Unlike the web tests, no frames are run before this check, so the range has to be back by
    // the end of the release frame.
    EXPECT_EQ(whip->maxRange, 30.0f) << "the retract of the same frame set the range back";
}

TEST_F(WhipTest, AFingerThatWentDownOnAButtonGrabsNothingWhereverItSlides) {
    // The control covers x 416 to 526 and y 834 to 886 if placed by its lower left corner, so the
    // press below at (470, 860) lands near its centre.
    AddHudControl("Settings", {416, 834}, {110, 52});
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    RunUntilReady();

    Press({470, 860});
    Frames(2);
    // The finger now rests where a fresh press would grab the forearm; the touch must stay refused
    // because of where it began.
    MoveTo(ScreenOf(Middle(Bone(*c, "mixamorig:LeftForeArm"))));
    Frames(10);
    EXPECT_FALSE(whip->grabbing);
    input().Release(300, 650);
    Frame();
    EXPECT_FALSE(c->IsDead);
    // Checked straight after the release frame with no waiting, so a retract started by this touch
    // would show.
    EXPECT_TRUE(whip->isReady()) << "no yank";
}

TEST_F(WhipTest, AReleaseOnAPropOrNothingKillsNobody) {
    // Placed away from both aim points, so a kill here could come only from the release picking a
    // wrong target.
    characterscript* c = AddRagdoll({3, 0, 6}, "Aside");
    RunUntilReady();
    GameObject& box = world.CreateObject("Crate");
    box.transform().SetPosition({0, 1.3f, 0});
    box.AddComponent<BoxCollider>().SetSize({1, 1, 1});
    // Kinematic, so the crate neither falls nor gets pushed and remains under the aim for the
    // whole touch.
    box.AddComponent<Rigidbody>().SetIsKinematic(true);
    Frame();
    const Vec2 atBox = ScreenOf({0, 1.3f, 0});
    Press(atBox);
    Frames(3);
    EXPECT_FALSE(whip->grabbing) << "a prop is not held";
    // The aimed prop is recorded here even though nothing is held, so code that asks whether a
    // limb is held must read grabbing and not this pointer.
    EXPECT_EQ(whip->grabbedObject.get(), &box.transform());
    Release(atBox);
    // The first touch has to retract fully before the second begins, or the press on empty sky
    // would not be a fresh throw.
    RunUntilReady();
    Press({270, 950});
    Release({270, 950});
    EXPECT_FALSE(c->IsDead);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 0);
}

TEST_F(WhipTest, TheYankWarnsWithoutABodyOrATarget) {
    whip->HandleRigidbodyTarget(nullptr, {});
    EXPECT_TRUE(log->Contains("targetRb is null! Cannot apply force."));
    GameObject& o = world.CreateObject("Loose");
    // A real body this time, so that the missing target is the one thing left to warn about.
    auto& body = o.AddComponent<Rigidbody>();
    whip->currentTarget = nullptr;
    whip->HandleRigidbodyTarget(&body, {});
    EXPECT_TRUE(log->Contains("currentTarget is null! Cannot process target."));
}

struct OverlapCase {
    const char* name;
    Rect a, b;
    bool overlap;
};

TEST(WhipImagesTest, ImagesOverlapOnlyWhenTheirRectanglesShareAnInside) {
    World world;
    // Rectangles are x, y, width and height. In the edge case the first spans x 0 to 10 and the
    // second 10 to 20: they meet at 10 but share no area, so the comparison has to be strict.
    const OverlapCase cases[] = {
        {"apart", {0, 0, 10, 10}, {20, 0, 10, 10}, false},
        {"sharing an edge", {0, 0, 10, 10}, {10, 0, 10, 10}, false},
        {"sharing a corner", {0, 0, 10, 10}, {10, 10, 5, 5}, false},
        {"crossing", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {"one inside the other", {0, 0, 10, 10}, {2, 2, 3, 3}, true},
    };
    auto make = [&](Rect r) {
        GameObject& o = world.CreateObject("Image");
        auto& rect = o.AddComponent<RectTransform>();
        // With the anchors and the pivot all at zero, the anchored position is the lower left
        // corner and sizeDelta the full size, so the table's numbers apply directly.
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.anchoredPosition = {r.x, r.y};
        rect.sizeDelta = {r.width, r.height};
        return &o.AddComponent<Image>();
    };
    for (const OverlapCase& oc : cases) {
        Image* a = make(oc.a);
        Image* b = make(oc.b);
        EXPECT_EQ(HunterController::AreImagesOverlapping(a, b), oc.overlap) << oc.name;
    }
    // Missing images count as not overlapping, so callers may pass null.
    EXPECT_FALSE(HunterController::AreImagesOverlapping(nullptr, nullptr));
}

} // namespace
} // namespace weapontest

namespace weapontest {
namespace {

TEST_F(WhipTest, ABrokenPropStaysUnderTheWhipAndIsHitAgainEveryStep) {
    // RunUntilReady runs no frame when the whip already reports ready, so one is run here in any
    // case.
    Frame();
    RunUntilReady();
    // A round prop: its collider stays on after the break, so it stays under the aim.
    GameObject& panel = world.CreateObject("Vase");
    panel.transform().SetPosition({0, 1.3f, 0});
    panel.AddComponent<SphereCollider>().SetRadius(0.5f);
    auto& breakable = panel.AddComponent<BreakableObjectHandler>();
    Frame();
    Press(ScreenOf({0, 1.3f, 0}));
    Frames(2);
    EXPECT_TRUE(breakable.isBroken());
    // This differs from the web, which drops a prop once it is broken. Here the target stays set,
    // so the break handler must accept being called again on a broken prop.
    EXPECT_EQ(whip->currentTarget.get(), &panel.transform()) << "kept: the next step breaks it again";
    EXPECT_FALSE(log->Contains("Grabbing Object Condition met")) << "a step that breaks stops there";
}

} // namespace
} // namespace weapontest
