// The explosive charge: who a blast kills and pushes, the slow motion of barrels and its end,
// the latch, and the blast's effect from the scene's pools.

#include "props/PropsFixture.hpp"

#include "game/props/ExplosiveBarrel.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace propstest {
namespace {

// Sets off charges from the ExplosiveBarrel template and compares the world before and after the
// blast. Velocities takes a snapshot of a ragdoll's bodies and Pushed counts those that changed
// since, so the snapshot has to be taken right before Explode. Kills show up in several places at
// once: the registry, the global kill count, the death sound, the haptics and the barrel's own
// count. A barrel that kills also slows the world's clock until its object is destroyed, so the
// timing test follows game time and real time separately.
class BarrelTest : public PropsTest {
protected:
    // Returns null if the template cannot be spawned. isRocket is set after the spawn, which is
    // early enough because it is read for the blast.
    ExplosiveBarrel* AddBarrel(Vec3 at, bool isRocket = false) {
        GameObject* barrel = Spawn("ExplosiveBarrel", at);
        if (!barrel) return nullptr;
        auto* charge = barrel->GetComponent<ExplosiveBarrel>();
        charge->isRocket = isRocket;
        return charge;
    }
};

TEST_F(BarrelTest, KillsTheRagdollsInItsRadiusWithOneImpulseEachAndLeavesTheOneOutside) {
    ExplosiveBarrel* barrel = AddBarrel({0, 0, 0});
    ASSERT_TRUE(barrel);
    const float r = barrel->explosionRadius;
    characterscript* left = AddRagdoll({-1.5f, 0, 0.5f}, "Left");
    characterscript* right = AddRagdoll({1.8f, 0, -0.3f}, "Right");
    characterscript* outside = AddRagdoll({r + 0.8f, 0, 0}, "Outside"); // its nearest limb a little past the radius
    Frames(30);
    // One counter for both characters: 2 at the end means each told its listeners of its death
    // once.
    int deadTasks = 0;
    left->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    right->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    // Taken after the 30 settling frames and directly before the blast, so that ordinary movement
    // is not mistaken for a push.
    const auto vLeft = Velocities(*left), vRight = Velocities(*right), vOutside = Velocities(*outside);

    barrel->Explode();

    EXPECT_TRUE(left->IsDead);
    EXPECT_TRUE(right->IsDead);
    EXPECT_FALSE(outside->IsDead);
    EXPECT_EQ(Pushed(*left, vLeft), 1) << "one impulse per character, on its first body";
    EXPECT_EQ(Pushed(*right, vRight), 1);
    EXPECT_EQ(Pushed(*outside, vOutside, 0.01f), 0);
    EXPECT_EQ(deadTasks, 2);
    // The dead leave the registry, so the survivor is its only entry.
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].get(), outside);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 2);
    EXPECT_EQ(deathAudio->playCount(), 2) << "the session's death sound for each";
    EXPECT_EQ(haptics->pulses, 2);
    EXPECT_EQ(barrel->kills(), 2);
    EXPECT_FLOAT_EQ(world.timeScale(), ExplosiveBarrel::kSlowMotionScale);
    EXPECT_TRUE(log->Contains("Explode func called..."));
    // The muscles let go: limp bodies that fall.
    EXPECT_FALSE(left->anim->enabled());
}

TEST_F(BarrelTest, TimeScaleByKindOfChargeAndBackToOneWhenTheChargeIsGone) {
    struct Case {
        const char* name;
        bool isRocket;
        bool ragdollInRange;
        float scaleAfterBlast;
    };
    // Slow motion needs both a barrel and a kill. The second row takes away the barrel, the third
    // the kill, and in both the scale stays at 1.
    const Case cases[] = {
        {"a barrel kill", false, true, 0.4f},
        {"a rocket's charge kill", true, true, 1.0f},
        {"a barrel with nobody in range", false, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.SetTimeScale(1);
        ExplosiveBarrel* barrel = AddBarrel({0, 0, 20}, c.isRocket);
        ASSERT_TRUE(barrel);
        // The victim stands 1.5 units from the charge.
        if (c.ragdollInRange) AddRagdoll({0, 0, 21.5f}, "Victim");
        Frames(10);
        Ref<GameObject> object = &barrel->gameObject();
        barrel->Explode();
        EXPECT_FLOAT_EQ(world.timeScale(), c.scaleAfterBlast);
        EXPECT_FALSE(barrel->GetComponent<CapsuleCollider>()->enabled());
        EXPECT_FALSE(barrel->transform().GetChild(0)->gameObject().activeSelf()) << "the visible body is hidden";

        // 0.7 s of game time: 1.75 s of real time while slowed.
        const double start = world.time().time;
        // The unscaled clock ignores the time scale, so it shows how long the slowed part really
        // lasts. At scale 1 both clocks must give 0.7 s.
        const double realStart = world.time().unscaledTime;
        while (object && world.time().time - start < 2) Frame();
        EXPECT_FALSE(object);
        EXPECT_NEAR(world.time().time - start, ExplosiveBarrel::kDestroyDelay, 0.03);
        EXPECT_NEAR(world.time().unscaledTime - realStart, ExplosiveBarrel::kDestroyDelay / c.scaleAfterBlast, 0.06);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.0f);
        for (auto& ragdoll : registry)
            if (ragdoll) world.Destroy(&ragdoll->gameObject());
        // Cleared by hand so that the next case starts with no ragdoll registered.
        registry.clear();
        Frame();
    }
}

TEST_F(BarrelTest, ASecondExplodeLogsNothingAndChangesNothing) {
    ExplosiveBarrel* barrel = AddBarrel({0, 0, 0});
    characterscript* victim = AddRagdoll({1, 0, 0}, "Victim");
    Frames(10);
    barrel->Explode();
    ASSERT_TRUE(victim->IsDead);
    // Taken after the first blast and with no Frame before the second, so any difference would
    // have to come from the second call.
    const auto after = Velocities(*victim);
    const size_t lines = log->Count("Explode func called...");
    const size_t spawned = log->Count("Spawning particle with tag: Explosion");
    barrel->Explode();
    EXPECT_EQ(log->Count("Explode func called..."), lines);
    EXPECT_EQ(log->Count("Spawning particle with tag: Explosion"), spawned);
    EXPECT_EQ(Pushed(*victim, after, 0.01f), 0);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deathAudio->playCount(), 1);
}

TEST_F(BarrelTest, TheBlastComesFromTheExplosionPoolAndGoesBackToIt) {
    ASSERT_TRUE(pools);
    // Read before the blast: the pool must be one copy short right after it and full again 4 s
    // later.
    const size_t ready = pools->AvailableCount("Explosion");
    ASSERT_GT(ready, 0u);
    ExplosiveBarrel* barrel = AddBarrel({0, 0, 0});
    barrel->Explode();
    EXPECT_TRUE(log->Contains("Spawning particle with tag: Explosion"));
    EXPECT_EQ(pools->AvailableCount("Explosion"), ready - 1);
    Seconds(4);
    EXPECT_EQ(pools->AvailableCount("Explosion"), ready) << "the copy is back in its pool";
}

TEST_F(BarrelTest, WithoutAPoolTheEffectTemplateIsCopiedAtTheCentre) {
    ExplosiveBarrel* barrel = AddBarrel({2, 0, 3});
    // With no pool named, Explode falls back to copying its effect template, and the pool's log
    // line must not appear.
    barrel->explosionPool.clear();
    // Counted once the barrel exists, so that any particle systems it brings along are not taken
    // for the blast.
    const size_t before = world.FindObjectsOfType<ParticleSystem>().size();
    barrel->Explode();
    Frame();
    EXPECT_GT(world.FindObjectsOfType<ParticleSystem>().size(), before);
    EXPECT_FALSE(log->Contains("Spawning particle"));
}

} // namespace
} // namespace propstest
