// The web shooter: aim and tip travel while held, the grab and drag of a limb every physics step,
// the pull on release (impulse, death, retract), a release over nothing, and the curved web line.

#include "weapons/WebFixture.hpp"

#include "game/attacks/CurveLastPoints.hpp"
#include "game/attacks/LineRendereMesh.hpp"
#include "game/attacks/ShootingController.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/LineRenderer.hpp"

#include <cmath>
#include <vector>

namespace weapontest {
namespace {

// Drives a ShootingController with pointer input and frame steps on a small stage, then reads its
// public fields, the tip's pose, the web line, the sound counter and the log. A press throws the
// tip; if a limb lies under the aim the controller grabs it and drags it, and a release pulls it
// and then retracts. Retracting takes several frames, so a test runs until the controller is ready
// before it checks the rest pose. The later tests call the pull and the kill check directly, or
// exercise the curve and the tether in a bare world without the stage.
class WebTest : public WeaponStage {
protected:
    ShootingController* web = nullptr;
    Transform* hand = nullptr;
    Transform* tip = nullptr;
    Transform* webTop = nullptr;
    CurveLastPoints* curve = nullptr;
    LineRenderer* line = nullptr;
    GameObject* impactTemplate = nullptr;

    WebTest() : WeaponStage(GameMode::Webing) {
        TypeRegistry::Global().Ensure<ShootingController>();
        TypeRegistry::Global().Ensure<CurveLastPoints>();
        // The batch stays open until the constructor ends, so every reference assigned to the
        // controller and the curve below is in place before they wake.
        World::LoadBatch batch(world);
        MakeCamera();
        hand = &world.CreateObject("Hand").transform();
        hand->SetPosition({0.3f, 0.9f, -5});
        tip = &world.CreateObject("Tip").transform();
        tip->SetParent(hand, false);
        // This is the tip's rest offset from the hand. The retract tests compare against the same
        // numbers, so change them together.
        tip->SetLocalPosition({0, 0, 0.15f});
        webTop = &world.CreateObject("WebTop").transform();
        webTop->SetParent(tip, false);
        GameObject& lineObject = world.CreateObject("WebLine");
        line = &lineObject.AddComponent<LineRenderer>();
        curve = &lineObject.AddComponent<CurveLastPoints>();
        curve->point1 = hand;
        curve->point3 = tip;
        curve->lineRenderer = line;
        impactTemplate = &world.CreateTemplateObject("WebImpact");

        web = &cameraObject->AddComponent<ShootingController>();
        web->CanShoot = true;
        web->handObject = hand;
        web->webTop = webTop;
        web->curve = curve;
        web->webImpact = impactTemplate;
        web->mainCamera = camera;
        // The aim mask takes in Default as well as Enemy, because the panel and barrel tests aim
        // at objects that are given no layer of their own.
        web->targetLayer = LayerMask::GetMask({"Default", "Enemy"});
        web->ground = LayerMask::GetMask({"Default"});
    }

    // The template itself is named WebImpact, so searching for the clone's name finds only an
    // instance that a pull has made.
    bool ImpactCreated() const { return world.Find("WebImpact(Clone)") != nullptr; }
    // Steps frames until the retract is over and returns the simulated seconds. It gives up
    // quietly at the limit, about 600 frames by default, so callers must still check the state
    // they expect. If the web is ready already, no frame runs at all.
    double RunUntilReady(double limit = 10) {
        double t = 0;
        for (; !web->isReady() && t < limit; t += 1.0 / 60) Frame();
        return t;
    }
};

TEST_F(WebTest, TheFloorProbeFindsTheFloorUnderTheCamera) {
    Frame();
    EXPECT_FLOAT_EQ(web->bottomFloat, -0.5f) << "the floor object's height, not the hit point's";
    EXPECT_TRUE(log->Contains("Hit object: Floor"));
}

TEST_F(WebTest, HoldingThrowsTheTipAndDrawsTheLineReleasingOverNothingOnlyRetracts) {
    // A point high on the screen where the aim ray meets nothing, so the throw has no target.
    const Vec2 sky{270, 950};
    Press(sky);
    EXPECT_TRUE(web->webThrowAnimatorBool);
    EXPECT_EQ(shooting->playCount(), 1) << "the throw sound";
    // Taken after the press has run its own frame, so exactly the 30 frames that follow are
    // measured: 20 units a second for half a second is 10 units.
    const Vec3 start = tip->position();
    Frames(30);
    EXPECT_NEAR(Vec3::Distance(start, tip->position()), 20.0f * 30 / 60, 0.2f) << "the tip travels at moveSpeed";
    EXPECT_EQ(shooting->playCount(), 1) << "once per throw";
    EXPECT_TRUE(curve->canThrow);
    EXPECT_EQ(line->positionCount(), 13);

    Release(sky);
    // The release frame itself starts the retract and hides the tip. The range, the rest offset
    // and the visibility are checked only once the web is ready again.
    EXPECT_FALSE(web->isWebbing);
    EXPECT_TRUE(web->isWebRetracting);
    EXPECT_FALSE(tip->gameObject().activeSelf());
    EXPECT_FALSE(ImpactCreated()) << "nothing was aimed at";
    RunUntilReady();
    EXPECT_EQ(web->maxRange, 30.0f);
    EXPECT_EQ(tip->localPosition(), Vec3(0, 0, 0.15f));
    EXPECT_TRUE(tip->gameObject().activeSelf());
    EXPECT_TRUE(webTop->gameObject().activeSelf());
    EXPECT_FALSE(curve->canThrow);
    // The flag is already down here, but the line is emptied by the curve's own update, so one
    // more frame passes before its points are counted.
    Frame();
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_EQ(hand->eulerAngles(), Vec3(0, 0, 0));
}

TEST_F(WebTest, AHeldLimbIsGrabbedAndFollowsTheFingerNeverBelowTheFloor) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    Transform& forearm = Bone(*c, "mixamorig:LeftForeArm");
    int grabTasks = 0;
    c->OnEnemyGrabTask.AddListener([&] { ++grabTasks; });
    // Checked to be present and enabled before the grab, so that finding it disabled afterwards
    // shows the grab did it.
    auto* bodyAnimator = c->transform().GetChild(2)->gameObject().GetComponent<Animator>();
    ASSERT_TRUE(bodyAnimator && bodyAnimator->enabled());

    // Measured before the press, because the grab turns this distance into maxRange and the drag
    // then keeps the limb at that depth along the finger's ray.
    const float distance = Vec3::Distance(cameraObject->transform().position(), forearm.position());
    Press(ScreenOf(Middle(forearm)));
    Frames(2);
    ASSERT_TRUE(web->grabbing);
    EXPECT_EQ(web->currentTarget.get(), nullptr) << "no aim ray while holding";
    EXPECT_EQ(web->grabbedObject.get(), &forearm);
    EXPECT_EQ(web->parent.get(), &c->gameObject());
    EXPECT_EQ(grabTasks, 1);
    EXPECT_TRUE(c->WebItems[10]->activeSelf()) << "the web piece of the forearm";
    EXPECT_FALSE(bodyAnimator->enabled());
    EXPECT_EQ(c->MuscleRig->pinWeight, 0.0f);
    EXPECT_EQ(c->MuscleRig->muscleWeight, 0.25f);
    EXPECT_NEAR(web->maxRange, distance, 0.05f);

    // Up and to the side: the limb stays at its grab distance from the camera, on the finger.
    const Vec2 up{330, 700};
    MoveTo(up);
    Frames(30);
    const Vec3 expected = camera->ScreenPointToRay(up).GetPoint(web->maxRange);
    // The goal point is computed straight from the ray, so it must match closely. The limb itself
    // has to be brought there along with the rest of the body, hence the wider margin on the next
    // check.
    EXPECT_LT(Vec3::Distance(web->newPos, expected), 0.01f);
    EXPECT_LT(Vec3::Distance(forearm.position(), expected), 0.3f) << "the ragdoll comes along";

    // Down past the floor: held at bottomFloat + 0.5.
    MoveTo({270, 5});
    Frame();
    // The floor probe gave -0.5, so the lowest goal height is -0.5 + 0.5 = 0, although the
    // finger's ray points below that.
    EXPECT_FLOAT_EQ(web->newPos.y, web->bottomFloat + 0.5f);
    EXPECT_EQ(grabTasks, 1) << "the grab happens once per touch";
}

TEST_F(WebTest, ReleasingAGrabbedLimbPullsAndKills) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    Transform& forearm = Bone(*c, "mixamorig:RightForeArm");
    Press(ScreenOf(Middle(forearm)));
    Frames(3);
    ASSERT_TRUE(web->grabbing);
    // The limb has moved since the press, so its screen point is worked out again; the release
    // needs the limb under the finger to find its target.
    const Vec2 at = ScreenOf(Middle(forearm));
    Release(at);
    EXPECT_TRUE(c->IsDead);
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deathAudio->playCount(), 1);
    EXPECT_TRUE(ImpactCreated());
    EXPECT_TRUE(log->Contains("Target detected: mixamorig:RightForeArm"));
    EXPECT_TRUE(log->Contains("Calling BeforeDeadForWeb on character."));
    EXPECT_EQ(forearm.gameObject().layer(), kDeadRagdollLayer);
    EXPECT_FALSE(web->grabbing);
    EXPECT_TRUE(web->isWebRetracting);
    RunUntilReady();
    EXPECT_EQ(web->maxRange, 30.0f);
}

// The pull: (D.x F, 0.2 F, D.z F) on the body, D the unit vector from the hand to the target.
struct PullCase {
    const char* name;
    // The hand's position. The bone in the test stands at (0, 1, 0), so the direction runs from
    // here to that point.
    Vec3 from;
    Vec3 expected; // the impulse for F = 1000
};

// Calls the pull directly with a hand-made character, so the impulse can be read without a grab or
// a drag disturbing it.
TEST_F(WebTest, ThePullImpulseIsHorizontalAwayFromTheHandWithAFixedLift) {
    // With gravity gone, and the drag set to zero below, the body's velocity comes from the pull
    // alone.
    Physics::SetGravity(world, {});
    // In the second case the offset is (0, 4, 3) with length 5, so D is (0, 0.8, 0.6): z gets 600,
    // while the 0.8 upward is dropped for the fixed 200. In the third the offset is zero, which
    // must give no sideways push and no invalid numbers, just the lift.
    const PullCase cases[] = {
        {"along x", {-4, 1, 0}, {1000, 200, 0}},
        {"up and along z: no more lift", {0, -3, -3}, {0, 200, 600}},
        {"from the body itself", {0, 1, 0}, {0, 200, 0}},
    };
    for (const PullCase& pc : cases) {
        GameObject& root = world.CreateObject("Dummy");
        auto& character = root.AddComponent<characterscript>();
        GameObject& bone = world.CreateObject("Bone");
        bone.transform().SetParent(&root.transform(), false);
        bone.transform().SetPosition({0, 1, 0});
        auto& body = bone.AddComponent<Rigidbody>();
        body.SetMass(2);
        body.SetDrag(0);
        Frame();
        // No aim ray has run here, so the target the pull works on is set by hand.
        web->currentTarget = &bone.transform();
        ASSERT_TRUE(web->PullCharacter(body, pc.from, 1000)) << pc.name;
        // Mass times velocity gives the impulse back: with mass 2, an impulse of 1000 shows up as
        // a speed of 500.
        const Vec3 v = body.velocity() * 2.0f;
        EXPECT_LT(Vec3::Distance(v, pc.expected), 0.5f) << pc.name << ": " << v.x << ", " << v.y << ", " << v.z;
        EXPECT_TRUE(character.IsDead) << pc.name;
        EXPECT_EQ(character.fullbodyCount, 1) << pc.name << ": the kill check reset the count and stepped it";
        world.Destroy(&root);
        Frame();
    }
}

TEST_F(WebTest, AHeavilyHitCharacterIsNotWeightedBeforeThePull) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    Transform& spine = Bone(*c, "mixamorig:Spine1");
    Press(ScreenOf(spine.position()));
    Frames(2);
    ASSERT_TRUE(web->grabbing);
    // Set between the grab and the release, because the release reads the count to decide on the
    // weighting. An unhurt character takes the other branch, as in the test above that expects the
    // BeforeDeadForWeb line.
    c->fullbodyCount = 8;
    Release(ScreenOf(spine.position()));
    EXPECT_FALSE(log->Contains("Calling BeforeDeadForWeb on character."));
    EXPECT_TRUE(log->Contains("Calculating kick direction and applying force."));
    EXPECT_EQ(spine.gameObject().GetComponent<Rigidbody>()->mass(), 0.5f) << "still the grab's light body";
    EXPECT_TRUE(c->IsDead) << "the pull kills all the same";
}

TEST_F(WebTest, TheKillCheckOnADeadCharacterCountsNoSecondKill) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    int deadTasks = 0;
    c->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    for (int i = 0; i < 2; ++i) {
        // The count is forced high before both calls, so the second one reaches the kill check
        // again with a character that is already dead. The kill and its sound are counted once,
        // yet the dead task is raised both times, so listeners must cope with a repeat.
        c->fullbodyCount = 100;
        web->CheckDead(c);
    }
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deathAudio->playCount(), 1);
    EXPECT_EQ(deadTasks, 2);
    EXPECT_EQ(web->parent.get(), nullptr);
    web->CheckDead(nullptr); // nothing happens
}

// Each block closes one gate while the other two stay open, and completes its touch so that no
// finger is left down for the next. The sound count is the telling check, since a throw that began
// and ended would have reset the flag.
TEST_F(WebTest, NothingHappensOutsideTheModeWithTheControlsOffOrWithoutCanShoot) {
    const Vec2 sky{270, 950};
    session->CurrentGameMode = GameMode::Kicking;
    Press(sky);
    Release(sky);
    player->IsGameOver = true;
    session->CurrentGameMode = GameMode::Webing;
    Press(sky);
    Release(sky);
    player->IsGameOver = false;
    web->CanShoot = false;
    Press(sky);
    Release(sky);
    EXPECT_FALSE(web->webThrowAnimatorBool);
    EXPECT_TRUE(web->isReady());
    EXPECT_EQ(shooting->playCount(), 0);

    // Turning the controls on must also lift the CanShoot gate that was closed just above, or the
    // next press would do nothing.
    web->EnableControls(true);
    EXPECT_TRUE(log->Contains("Controller Enabled :: True"));
    Press(sky);
    EXPECT_TRUE(web->webThrowAnimatorBool);
}

TEST_F(WebTest, SwitchingTheControllerOffRetractsTheWeb) {
    Press({270, 950});
    Frames(10);
    // The finger is still down, so switching off alone has to start the retract, and the retract
    // has to finish while the controller stays disabled.
    web->SetEnabled(false);
    EXPECT_TRUE(web->isWebRetracting);
    RunUntilReady();
    EXPECT_EQ(tip->localPosition(), Vec3(0, 0, 0.15f));
}

// --- the web line ---------------------------------------------------------------------------------

struct CurveCase {
    int vertexCount;
    size_t points;
    // Whether the last point lands on the end of the curve, which depends on how the steps add up.
    bool endsAtTip;
};

TEST(CurveLastPointsTest, TheCurveHasItsPointsByTheAccumulatedStep) {
    const Vec3 p1{0, 0, 0}, c{3, 2, 0}, p3{4, 0, 0};
    // The parameter grows by one step at a time until it passes 1, so rounding decides whether the
    // end is reached. Ten float steps of 0.1 add up to slightly more than 1, which leaves 10
    // points and stops short of the tip. A count of 1 gives the same three points as 2, and 500
    // gives no more than 101.
    const CurveCase cases[] = {{12, 13, true}, {10, 10, false}, {2, 3, true}, {1, 3, true}, {500, 101, true}};
    // Reused for all cases, so the exact size check also shows that a call replaces the old points
    // instead of adding to them.
    std::vector<Vec3> out;
    for (const CurveCase& cc : cases) {
        CurveLastPoints::CurvePoints(p1, c, p3, cc.vertexCount, out);
        ASSERT_EQ(out.size(), cc.points) << cc.vertexCount;
        EXPECT_EQ(out.front(), p1);
        EXPECT_EQ(Vec3::Distance(out.back(), p3) < 1e-4f, cc.endsAtTip) << cc.vertexCount;
    }
    // The middle of the curve: a quarter of each end and half the control point.
    CurveLastPoints::CurvePoints(p1, c, p3, 2, out);
    // With p1 at the origin this is half of (3, 2, 0) plus a quarter of (4, 0, 0), which is (2.5,
    // 1, 0).
    EXPECT_LT(Vec3::Distance(out[1], Vec3(2.5f, 1, 0)), 1e-5f);
}

TEST(CurveLastPointsTest, TheBowSpringsToThreeQuartersAlongAndOneUpAndLags) {
    World world;
    world.System<RenderSystem>();
    GameObject& a = world.CreateObject("Hand");
    GameObject& b = world.CreateObject("Tip");
    b.transform().SetPosition({0, 0, 8});
    GameObject& o = world.CreateObject("Line");
    auto& line = o.AddComponent<LineRenderer>();
    auto& curve = o.AddComponent<CurveLastPoints>();
    curve.point1 = &a.transform();
    curve.point3 = &b.transform();
    curve.lineRenderer = &line;
    world.Step(1.0 / 60);
    EXPECT_EQ(curve.point2(), Vec3(0, 0, 4)) << "starts at the midpoint";
    EXPECT_EQ(line.positionCount(), 0) << "drawn only while canThrow";

    curve.canThrow = true;
    world.Step(1.0 / 60);
    EXPECT_EQ(line.positionCount(), 13);
    EXPECT_LT(curve.point2().y, 0.2f) << "the bow lags";
    // Two more seconds let the bow settle. Three quarters of the way to z = 8 is 6, and one up
    // gives (0, 1, 6).
    for (int i = 0; i < 120; ++i) world.Step(1.0 / 60);
    EXPECT_LT(Vec3::Distance(curve.point2(), Vec3(0, 1, 6)), 0.01f);
    // Point 6 of 13 is the middle of the curve, where the control point counts half, so a bow of
    // height 1 lifts the line to about 0.5.
    EXPECT_GT(line.GetPosition(6).y, 0.4f) << "the line bows upward";
}

TEST(LineRendereMeshTest, TheTetherRunsToTheShoeAndFacesIt) {
    World world;
    world.System<RenderSystem>();
    GameObject& from = world.CreateObject("From");
    from.transform().SetPosition({1, 2, 3});
    GameObject& shoe = world.CreateObject("Shoe");
    shoe.transform().SetPosition({1, 2, 8});
    auto& line = from.AddComponent<LineRenderer>();
    auto& tether = from.AddComponent<LineRendereMesh>();
    tether.lr = &line;
    tether.shoePosition = &shoe.transform();
    // Moved after the references are set, so the line and the facing must come from the shoe's
    // position at the step, not from where it stood at setup.
    shoe.transform().SetPosition({6, 2, 3});
    world.Step(1.0 / 60);
    ASSERT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.GetPosition(0), Vec3(1, 2, 3));
    EXPECT_EQ(line.GetPosition(1), Vec3(6, 2, 3));
    EXPECT_LT(Vec3::Distance(from.transform().forward(), Vec3(1, 0, 0)), 1e-4f);
}

} // namespace
} // namespace weapontest

namespace weapontest {
namespace {

// A breakable panel and a barrel with its charge in front of the camera.
GameObject& MakePanel(World& world, Vec3 at) {
    GameObject& panel = world.CreateObject("Panel");
    panel.transform().SetPosition(at);
    panel.AddComponent<BoxCollider>().SetSize({1, 1, 0.1f});
    GameObject& pieces = world.CreateObject("Pieces");
    pieces.transform().SetParent(&panel.transform(), false);
    // Hidden at first, so that seeing the pieces active proves the break. They are the panel's
    // first child, which is how the test finds them.
    pieces.SetActive(false);
    panel.AddComponent<BreakableObjectHandler>().BreakedParts = &pieces;
    return panel;
}

TEST_F(WebTest, HoldingOverABreakableBreaksItAndLetsGoOfIt) {
    GameObject& panel = MakePanel(world, {0, 1.3f, 0});
    Frame();
    Press(ScreenOf({0, 1.3f, 0}));
    Frames(2);
    EXPECT_TRUE(panel.GetComponent<BreakableObjectHandler>()->isBroken());
    EXPECT_TRUE(panel.transform().GetChild(0)->gameObject().activeSelf()) << "the pieces";
    // This rules out just the panel; what the ray meets behind it is left open.
    EXPECT_NE(web->currentTarget.get(), &panel.transform()) << "the web lets go of what it broke";
    EXPECT_FALSE(web->grabbing);
}

TEST_F(WebTest, HoldingOverABarrelSetsItOffOnce) {
    // Stands about 1.8 units from the barrel along the ground and off the aim line, which runs
    // along x = 0, so the blast can reach it but the web cannot grab it.
    characterscript* near = AddRagdoll({1.5f, 0, 1}, "Near");
    GameObject& barrel = world.CreateObject("Barrel");
    barrel.tag = "Barrel";
    barrel.transform().SetPosition({0, 1.3f, 0});
    barrel.AddComponent<CapsuleCollider>();
    auto& charge = barrel.AddComponent<ExplosiveBarrel>();
    charge.explosionLayers = LayerMask::GetMask({"Enemy"});
    Frame();
    Press(ScreenOf({0, 1.3f, 0}));
    // The finger stays on the barrel for several frames, so a charge that could go off again would
    // have the chance to do so.
    Frames(3);
    EXPECT_TRUE(charge.hasExploded);
    EXPECT_TRUE(near->IsDead) << "the blast, not the web";
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(web->currentTarget.get(), nullptr);
}

} // namespace
} // namespace weapontest
