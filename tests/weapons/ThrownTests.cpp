// The thrown weapons: one projectile per touch from the spawn point toward the aim, the aim line
// while held, the retract on release, and touches inside the Blocker image ignored.

#include "weapons/WebFixture.hpp"

#include "game/attacks/Bullet.hpp"
#include "game/attacks/FlightPose.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/attacks/ShurikenController.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace weapontest {
namespace {

// Stage for a controller that throws one projectile per touch, with the hand, aim line, spawn
// point, blocker and projectile template it needs. It takes the controller type and the mode the
// session starts in, so both controllers must offer the same members, such as KnifeObject,
// hunterLoop and isReady().
template <class Controller, GameMode Mode>
class ThrownStage : public WeaponStage {
protected:
    Controller* thrower = nullptr;
    Transform* hand = nullptr;
    Transform* aim = nullptr;
    Transform* spawn = nullptr;
    GameObject* inHand = nullptr;
    GameObject* projectile = nullptr;
    Image* blocker = nullptr;

    ThrownStage() : WeaponStage(Mode) {
        TypeRegistry::Global().Ensure<Controller>();
        TypeRegistry::Global().Ensure<Bullet>();
        World::LoadBatch batch(world);
        MakeCamera();
        hand = &world.CreateObject("Hand").transform();
        hand->SetPosition({0.3f, 0.9f, -5});
        aim = &world.CreateObject("AimLine").transform();
        aim->SetParent(hand, false);
        // The line's resting place; the knife test expects exactly this local position again once
        // the hand has retracted.
        aim->SetLocalPosition({0, 0, 0.35f});
        inHand = &world.CreateObject("InHand");
        inHand->transform().SetParent(hand, false);
        spawn = &world.CreateObject("SpawnPoint").transform();
        spawn->SetParent(hand, false);
        // The hand starts unrotated at (0.3, 0.9, -5), so projectiles leave from (0.3, 0.9, -4.6)
        // until something turns the hand.
        spawn->SetLocalPosition({0, 0, 0.4f});
        projectile = &world.CreateTemplateObject("Projectile");
        // Without gravity the launch velocity has no fall mixed in, so a test can compare its
        // direction with the aim.
        projectile->AddComponent<Rigidbody>().SetUseGravity(false);
        projectile->AddComponent<Bullet>();

        GameObject& blockerObject = world.CreateObject("Blocker");
        auto& rect = blockerObject.AddComponent<RectTransform>();
        // Anchors and pivot all sit at the bottom left, so anchoredPosition is the box's
        // bottom-left corner: it covers x from 0 to 540 and y from 800 to 960.
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.anchoredPosition = {0, 800};
        rect.sizeDelta = {540, 160};
        blocker = &blockerObject.AddComponent<Image>();

        thrower = &cameraObject->AddComponent<Controller>();
        thrower->KnifeObject = hand;
        thrower->hunterLoop = inHand;
        thrower->_spawnPoint = spawn;
        thrower->KnifePrefab = projectile->GetComponent<Bullet>();
        thrower->Blocker = blocker;
        thrower->mainCamera = camera;
        thrower->targetLayer = LayerMask::GetMask({"Default", "Enemy"});
    }
    // Steps frames until the controller can throw again and returns the simulated seconds.
    // Reaching the limit fails nothing by itself, so the caller's next checks have to notice it.
    double RunUntilReady(double limit = 10) {
        double t = 0;
        for (; !thrower->isReady() && t < limit; t += 1.0 / 60) Frame();
        return t;
    }
};

using KnifeTest = ThrownStage<KnifeController, GameMode::Knife>;
using ShurikenTest = ThrownStage<ShurikenController, GameMode::shuriken>;

TEST_F(KnifeTest, ALongTouchThrowsOneKnifeTowardTheAim) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    const Vec3 chest = Middle(Bone(*c, "mixamorig:Spine1"));
    Press(ScreenOf(chest));
    EXPECT_EQ(thrower->thrown(), 1);
    GameObject* knife = world.Find("Projectile(Clone)");
    ASSERT_TRUE(knife);
    EXPECT_LT(Vec3::Distance(knife->transform().position(), spawn->position()), 1e-4f);
    // Measured to the point the controller resolved, not to the chest, because the ray may meet
    // the body's surface before the bone's middle.
    const Vec3 toChest = (thrower->targetPosition - spawn->position()).Normalized();
    EXPECT_LT(Vec3::Distance(knife->transform().forward(), toChest), 1e-3f) << "it leaves toward the aimed point";
    const Vec3 v = knife->GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(Vec3::Dot(v.Normalized(), toChest), 0.999f) << "launched along the spawn point's forward";
    EXPECT_GE(v.Length(), 12.0f) << "at _knifeSpeed, as the projectile scales it";
    EXPECT_FALSE(inHand->activeSelf()) << "the knife has left the hand";
    EXPECT_EQ(shooting->playCount(), 1);

    // A touch that stays down must not repeat the throw, so both the counter and the sound count
    // stay at 1.
    Frames(180); // three seconds held
    EXPECT_EQ(thrower->thrown(), 1);
    EXPECT_EQ(shooting->playCount(), 1);
    EXPECT_LT(Vec3::Distance(aim->position(), thrower->targetPosition), 1e-3f) << "the aim line reaches the aim";

    Release(ScreenOf(chest));
    EXPECT_TRUE(thrower->isHunterRetracting);
    // The release only starts the retract; the next press has to wait until it has finished.
    RunUntilReady();
    EXPECT_TRUE(inHand->activeSelf());
    EXPECT_EQ(aim->localPosition(), Vec3(0, 0, 0.35f));
    Press(ScreenOf(chest));
    EXPECT_EQ(thrower->thrown(), 2) << "the next touch throws the next";
}

TEST_F(KnifeTest, TouchesInsideTheBlockerAreIgnored) {
    const Vec2 inside{270, 900}, outside{270, 500};
    Press(inside);
    Frames(5);
    EXPECT_EQ(thrower->thrown(), 0);
    Release(inside);
    EXPECT_TRUE(thrower->isReady()) << "a release there is not resolved";

    Press(outside);
    EXPECT_EQ(thrower->thrown(), 1);
    // Released over the blocker: not resolved, so the hand keeps its throw pose until a release
    // outside it.
    MoveTo(inside);
    Release(inside);
    // isReady() is true here just as after the blocked tap above, so only the pose flag shows that
    // this throw was left unresolved.
    EXPECT_TRUE(thrower->isReady());
    EXPECT_TRUE(thrower->hunterThrowAnimatorBool);
}

struct PointerCase {
    Vec2 at;
    bool over;
};

TEST_F(KnifeTest, TheBlockerTakesItsLeftAndBottomEdgesButNotItsRightAndTop) {
    // The box is half-open: x from 0 up to but not including 540, y from 800 up to but not
    // including 960. So (0, 800) is inside, while x = 540 and y = 960 are already outside.
    const PointerCase cases[] = {
        {{0, 800}, true}, {{539.9f, 959.9f}, true}, {{540, 900}, false}, {{270, 960}, false}, {{270, 799.9f}, false},
    };
    for (const PointerCase& pc : cases) {
        input().Move(pc.at.x, pc.at.y);
        Press(pc.at);
        EXPECT_EQ(thrower->IsMouseOverImage(blocker), pc.over) << pc.at.x << ", " << pc.at.y;
        // Ends the touch without a release, and the frame after it lets the next case start with
        // no finger down.
        input().Cancel();
        Frame();
    }
    EXPECT_FALSE(thrower->IsMouseOverImage(nullptr));
}

// Each gate is closed alone, first the mode and then the game-over flag. The last press, with both
// open, shows that the earlier zeros came from the gates and that no blocked touch was saved up.
TEST_F(ShurikenTest, TheShurikenActsOnlyInItsOwnMode) {
    session->CurrentGameMode = GameMode::Knife;
    Press({270, 500});
    Release({270, 500});
    EXPECT_EQ(thrower->thrown(), 0);
    session->CurrentGameMode = GameMode::shuriken;
    player->IsGameOver = true;
    Press({270, 500});
    Release({270, 500});
    EXPECT_EQ(thrower->thrown(), 0);
    player->IsGameOver = false;
    Press({270, 500});
    EXPECT_EQ(thrower->thrown(), 1);
    EXPECT_TRUE(world.Find("Projectile(Clone)"));
}

} // namespace
} // namespace weapontest

namespace weapontest {
namespace {

// The shipped projectiles, thrown at a ragdoll's head from the hand: a head hit kills at once.
class ShippedThrowTest : public KnifeTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Swaps the fixture's plain projectile for the template named by the parameter, registering
    // the component types before it loads. The base is KnifeTest, so the shuriken template is
    // thrown by the knife controller too. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        RegisterAttackTypes();
        RegisterEffectsTypes();
        std::string error;
        GameObject* tmpl = loader->Template(GetParam(), &error);
        ASSERT_TRUE(tmpl) << error;
        thrower->KnifePrefab = tmpl->GetComponent<Bullet>();
    }
};

TEST_P(ShippedThrowTest, AThrowAtTheHeadKills) {
    characterscript* c = AddRagdoll({0, 0, 2}, "Target");
    Press(ScreenOf(Middle(*c->affectedBone)));
    Release(ScreenOf(Middle(*c->affectedBone)));
    // Allows the blade up to 60 frames to arrive and stops at the first one in which the target is
    // dead.
    for (int i = 0; i < 60 && !c->IsDead; ++i) Frame();
    EXPECT_TRUE(c->IsDead) << GetParam();
}

// Runs every TEST_P of this suite once per name, including the one defined below. The names serve
// both as template names and, with "(Clone)" added, to find the thrown copy.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedThrowTest, ::testing::Values("ThrownKnife", "ThrownShuriken"));

// In flight the shipped blades show their model along the way they fly: the knife point first,
// dipping with its arc, the shuriken as well and spinning about that line.
TEST_P(ShippedThrowTest, TheBladeFliesPointFirstAndOnlyTheShurikenSpins) {
    thrower->_knifeSpeed = 2; // slow (x 6 for a blade), so the arc shows before the floor
    const Vec2 up{270, 700};  // over the horizon: nothing in the way
    Press(up);
    GameObject* blade = world.Find(std::string(GetParam()) + "(Clone)");
    ASSERT_TRUE(blade);
    auto* pose = blade->GetComponent<FlightPose>();
    ASSERT_TRUE(pose && pose->model);
    Transform& model = *pose->model;
    auto* body = blade->GetComponent<Rigidbody>();

    // The spin: the model's right axis about the flight line, from the unspun frame's right.
    auto spin = [&] {
        // Rebuilt from the current velocity on each call, so the dip of the arc is not counted as
        // spin.
        const Quat along = Quat::LookRotation(body->velocity().Normalized(), Vec3::Up());
        const Vec3 r = model.right();
        // A right axis lying on the unspun right gives 0 degrees, and one turned onto the unspun
        // up gives 90.
        return std::atan2(Vec3::Dot(r, along * Vec3::Up()), Vec3::Dot(r, along * Vec3::Right())) * 57.29578f;
    };
    float firstDip = 0, lastSpin = spin(), turned = 0;
    for (int i = 0; i < 20; ++i) {
        Frame();
        const Vec3 heading = body->velocity().Normalized();
        // A dot product of 0.9999 allows about 0.8 degrees between the model and its path.
        EXPECT_GT(Vec3::Dot(model.forward(), heading), 0.9999f) << "frame " << i;
        if (i == 0) firstDip = model.forward().y;
        const float now = spin();
        // The angle jumps at 180 degrees, so each step is wrapped to the shortest turn: from 170
        // to -170 is -340, counted as 20. This holds only while the blade turns less than half a
        // circle per frame.
        turned += std::remainder(now - lastSpin, 360.0f);
        lastSpin = now;
    }
    EXPECT_LT(model.forward().y, firstDip - 0.05f) << "the point dips as the blade falls";
    // Twenty frames are a third of a second, so a spinSpeed of 360 would give 120 degrees.
    const float expected = pose->spinSpeed * 20 / 60;
    // Only the amount of turning is compared, not its direction; a blade without spin must stay
    // within a hundredth of a degree.
    if (pose->spinSpeed == 0) EXPECT_NEAR(turned, 0, 0.01f);
    else EXPECT_NEAR(std::fabs(turned), std::fabs(expected), 1.0f) << "spins at its own rate";
    EXPECT_EQ(std::string(GetParam()) == "ThrownShuriken", pose->spinSpeed != 0);
    EXPECT_TRUE(pose->flying());
}

} // namespace
} // namespace weapontest
