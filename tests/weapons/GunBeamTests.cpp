// The electric gun and the flame thrower: the grab with the shock animation, the drag and the
// throw that kills; the burning that kills a second of real time later and darkens the body;
// the reset while the electric gun aims at a limb.

#include "weapons/GunFixture.hpp"

#include "platform/physanim/MuscleRig.hpp"
#include "platform/render/Material.hpp"

#include <algorithm>

namespace guntest {
namespace {

class GunBeamTest : public GunTest {
protected:
    characterscript* ragdoll = nullptr;

    void SetUp() override {
        GunTest::SetUp();
        Fresh("Target");
    }
    // One standing ragdoll in front of the gun, in place of the one before.
    void Fresh(const char* name) {
        if (ragdoll) world.DestroyImmediate(&ragdoll->gameObject());
        registry.clear();
        gun->grabbedObject = nullptr;
        // The last one's death completed the level: a new one is in, with the controls on.
        session->CancelInvoke();
        player->IsGameOver = false;
        ragdoll = AddRagdoll({0, 0, 2}, name);
        Run(0.3);
    }
    Vec2 On(const char* bone) { return ScreenOf(Bone(*ragdoll, bone).position()); }
};

TEST_F(GunBeamTest, HoldingTheElectricGunOverNothingPlaysTheLaserAndTheReleaseStopsItAll) {
    Select(GunType::Electric);
    gun->IsCurserMoved = true;
    input().Press(270, 940); // the sky
    Run(0.3);
    EXPECT_TRUE(laser->isPlaying());
    EXPECT_TRUE(electricLoop->isPlaying());
    EXPECT_FALSE(gun->grabbing);
    input().Release(270, 940);
    Frame();
    EXPECT_FALSE(laser->isPlaying());
    EXPECT_FALSE(electricLoop->isPlaying());
    EXPECT_EQ(gun->maxRange, 30.0f);
    EXPECT_FALSE(ragdoll->IsDead);
}

TEST_F(GunBeamTest, TheElectricGrabShocksTheRagdollDragsTheLimbAndTheReleaseKillsIt) {
    struct Case {
        const char* name;
        bool removeAnimator;
    };
    for (const Case& c : {Case{"the third child has an animator", false}, Case{"the third child has none", true}}) {
        SCOPED_TRACE(c.name);
        Fresh(c.name);
        GameObject& third = ragdoll->transform().GetChild(2)->gameObject();
        if (c.removeAnimator) {
            ragdoll->anim = nullptr;
            world.Destroy(third.GetComponent<Animator>());
            Frame();
            ASSERT_EQ(third.GetComponent<Animator>(), nullptr);
        }
        int grabTasks = 0;
        ragdoll->OnEnemyGrabTask.AddListener([&] { ++grabTasks; });
        Select(GunType::Electric);
        gun->IsCurserMoved = true;

        // The hips: the other parts hang from them, so the whole body follows the drag.
        Transform& arm = Bone(*ragdoll, "mixamorig:Hips");
        const Vec2 at = On("mixamorig:Hips");
        input().Press(at.x, at.y);
        Run(0.1);
        ASSERT_TRUE(gun->grabbing);
        EXPECT_EQ(gun->grabbedObject.get(), &arm);
        EXPECT_EQ(grabTasks, 1);
        auto* shock = third.GetComponent<Animator>();
        ASSERT_NE(shock, nullptr);
        EXPECT_EQ(shock->runtimeAnimatorController, session->ElectricShock);
        EXPECT_TRUE(shock->enabled());
        EXPECT_EQ(ragdoll->MuscleRig->pinWeight, 0.0f);
        EXPECT_EQ(ragdoll->MuscleRig->muscleWeight, 0.25f);
        for (const auto& sparks : ragdoll->ElectricDeathParticles) EXPECT_TRUE(sparks->isPlaying());

        // The held limb follows the finger on a sphere around the gun.
        const float distance = gun->maxRange;
        for (int i = 1; i <= 20; ++i) {
            input().Move(at.x + 4.0f * i, at.y + 6.0f * i);
            Frame();
        }
        Run(0.1);
        EXPECT_NEAR(Vec3::Distance(gun->transform().position(), arm.position()), distance, 0.6f);
        const Vec2 finger{at.x + 80, at.y + 120};
        EXPECT_LT(Vec2::Distance(ScreenOf(gun->newPos), finger), 2.0f) << "held under the finger";
        EXPECT_LT(Vec2::Distance(ScreenOf(arm.position()), finger), Vec2::Distance(at, finger) * 0.5f) << "the body follows";
        EXPECT_FALSE(ragdoll->IsDead);

        input().Release(at.x + 80, at.y + 120);
        Frame();
        EXPECT_TRUE(ragdoll->IsDead);
        EXPECT_TRUE(std::find(registry.begin(), registry.end(), engine::Ref<characterscript>(ragdoll)) == registry.end());
        EXPECT_FALSE(laser->isPlaying());
        EXPECT_FALSE(electricLoop->isPlaying());
        EXPECT_EQ(gun->maxRange, 30.0f);
        EXPECT_EQ(gun->grabbedObject.get(), &arm) << "kept after the release";
        for (const auto& sparks : ragdoll->ElectricDeathParticles) EXPECT_FALSE(sparks->isPlaying());
        Frame();
        EXPECT_GT(arm.gameObject().GetComponent<Rigidbody>()->velocity().y, 0.0f) << "thrown up and away";
    }
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 2);
}

TEST_F(GunBeamTest, TheFlameKillsALimbsRagdollAfterOneSecondOfRealTimeAndDarkensIt) {
    for (float timeScale : {1.0f, 0.25f}) {
        SCOPED_TRACE(timeScale);
        Fresh("Burning");
        world.SetTimeScale(timeScale);
        Select(GunType::Fire);
        gun->IsCurserMoved = true;
        const std::shared_ptr<Material> body = ragdoll->BodyMaterial();
        const std::shared_ptr<Material> head = ragdoll->HeadMaterial();
        ASSERT_TRUE(body && head);

        const Vec2 at = On("mixamorig:Spine1");
        input().Press(at.x, at.y);
        Run(0.1);
        EXPECT_TRUE(gun->onFire);
        EXPECT_TRUE(flame->isPlaying());
        EXPECT_TRUE(fireLoop->isPlaying());
        EXPECT_EQ(ragdoll->fullbodyCount, 1000);
        for (const auto& fire : ragdoll->FireDeathParticles) EXPECT_TRUE(fire->isPlaying());
        input().Release(at.x, at.y);
        Frame();
        EXPECT_FALSE(flame->isPlaying());
        EXPECT_FALSE(gun->onFire);

        Run(0.75); // 0.87 s of real time since the flame first reached it
        EXPECT_FALSE(ragdoll->IsDead);
        Run(0.2);
        EXPECT_TRUE(ragdoll->IsDead);
        for (const auto& fire : ragdoll->FireDeathParticles) EXPECT_TRUE(fire->isPlaying()) << "a flame death keeps burning";

        Run(2.0 / timeScale);
        for (const auto& mat : {body, head}) {
            EXPECT_LT(mat->color.r, 0.1f);
            EXPECT_LT(mat->color.g, 0.1f);
            EXPECT_LT(mat->color.b, 0.1f);
        }
        world.SetTimeScale(1);
    }
}

TEST_F(GunBeamTest, ResettingWhileTheElectricGunAimsAtALimbThrowsAndKillsTheRagdoll) {
    Select(GunType::Electric);
    gun->IsCurserMoved = true;
    const Vec2 at = On("mixamorig:Spine1");
    input().Press(at.x, at.y);
    Frame(); // aimed, not yet grabbed: the grab comes with the next physics step
    ASSERT_EQ(gun->currentTarget.get(), &Bone(*ragdoll, "mixamorig:Spine1"));
    ASSERT_FALSE(gun->grabbing);
    gun->ResetData();
    EXPECT_TRUE(ragdoll->IsDead);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_FALSE(laser->isPlaying());
    EXPECT_EQ(gun->currentTarget.get(), nullptr);
    EXPECT_TRUE(gun->reset);
}

} // namespace
} // namespace guntest
