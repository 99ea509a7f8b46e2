// The hit detector on the shipped projectiles: damage counts by gun power and stored level, the
// limp arms, heavy projectiles, head shots, the death feedback of one projectile, and a real shot.

#include "ProjectileFixture.hpp"

#include "game/attacks/CannonBall.hpp"
#include "game/session/UIManager.hpp"

namespace projectiletest {
namespace {

// The level and the gun power are the inputs, and killingHit is the number, counted from 1, of the
// stomach hit that must kill.
struct StomachCase {
    int level;
    int gunPower;
    int killingHit;
};

class StomachHits : public ProjectileTest, public ::testing::WithParamInterface<StomachCase> {};

TEST_P(StomachHits, TheKillingHitDependsOnGunPowerAndStoredLevel) {
    const StomachCase& k = GetParam();
    // The stored level and the gun power are set before any projectile exists, as the detector's
    // health limit and hit rules depend on them.
    UIManager::SetLevelNum(k.level);
    PlayerController::GunPowerToHit = k.gunPower;
    characterscript* c = AddRagdoll({0, 0, 3});
    ASSERT_TRUE(c);
    Transform& hips = Bone(*c, "mixamorig:Hips");

    for (int hit = 1; hit <= k.killingHit; ++hit) {
        // Each surviving hit adds 2, so the counts before the hits are 0, 2, 4 and 6. The level 12
        // rows fit a kill once the count has reached 6 less the power: with power 2 the third hit
        // finds 4 and kills, with power 1 the mark is 5 and it takes the fourth.
        const int before = c->fullbodyCount;
        // A trigger left set by an earlier hit would look like a reaction to this one, so it is
        // cleared just before the strike.
        c->anim->ResetTrigger("hit");
        Ref<GameObject> bullet = Strike("PistolBullet", hips);
        // The reaction plays from damage 4 less the gun's power.
        EXPECT_EQ(c->anim->GetTrigger("hit"), before >= 4 - k.gunPower) << "hit " << hit;
        // Read before the frame, while the struck projectile still exists. The frame then carries
        // out its removal and the Ref turns false.
        EXPECT_EQ(bullet->GetComponent<CollisionDetector>()->healthCount, k.level > 25 ? 10 : 6);
        Frame();
        EXPECT_FALSE(bullet) << "a tagged hit removes the projectile";
        // On the killing hit the counters aren't compared with before, because a death resets
        // them.
        if (hit < k.killingHit) {
            EXPECT_FALSE(c->IsDead) << "hit " << hit;
            EXPECT_EQ(c->fullbodyCount, before + 2) << "once in the branch, once in the kill check";
        }
    }
    EXPECT_TRUE(c->IsDead);
    EXPECT_FALSE(Registered(c));
    EXPECT_EQ(DeathSounds(), 1);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByGunAndLevel, StomachHits,
                         ::testing::Values(StomachCase{12, 0, 4}, StomachCase{12, 1, 4}, StomachCase{12, 2, 3},
                                           StomachCase{12, 3, 3}, StomachCase{30, 0, 4}, StomachCase{30, 3, 4}),
                         [](const auto& p) {
                             // GoogleTest needs unique suffixes made of letters, digits and
                             // underscores, so the case {12, 2, 3} becomes Level12Power2.
                             return "Level" + std::to_string(p.param.level) + "Power" + std::to_string(p.param.gunPower);
                         });

TEST_F(ProjectileTest, AtLevelTwelveThreeStomachHitsLeaveDamageSixAndTheFourthKills) {
    UIManager::SetLevelNum(12);
    characterscript* c = AddRagdoll({0, 0, 3});
    Transform& hips = Bone(*c, "mixamorig:Hips");
    for (int i = 0; i < 3; ++i) {
        c->anim->ResetTrigger("hit");
        Strike("PistolBullet", hips);
        // The counts before the three hits are 0, 2 and 4. No gun power is set here, and the
        // reaction on the third hit fits the mark of 4 that goes with a power of 0.
        EXPECT_EQ(c->anim->GetTrigger("hit"), i == 2) << "the hit reaction from the third hit";
        Frame();
    }
    EXPECT_EQ(c->fullbodyCount, 6);
    EXPECT_FALSE(c->IsDead);
    EXPECT_EQ(c->anim->GetFloat("animChange"), 0.5f);
    Strike("PistolBullet", hips);
    Frame();
    EXPECT_TRUE(c->IsDead);
    EXPECT_FLOAT_EQ(c->MuscleRig->pinWeight, 0);
    EXPECT_FLOAT_EQ(c->MuscleRig->muscleWeight, 0.3f);
}

// A limb goes limp on the hit that finds its counter at exactly 1.
TEST_F(ProjectileTest, ArmsGoLimpOnTheHitThatFindsTheirCounterAtOne) {
    // What matters is the history of each counter, so every sequence of hits gets a fresh
    // character, set apart from the others.
    characterscript* a = AddRagdoll({-1, 0, 3}, "LeftTwice");
    characterscript* b = AddRagdoll({1, 0, 3}, "StomachThenLeft");
    characterscript* r = AddRagdoll({3, 0, 3}, "RightTwice");
    // The values are compared exactly, so the detector has to store these very numbers. The index
    // is a position in the rig's muscle list, and the muscle after the limp one is checked with
    // loose.
    auto limp = [](characterscript& c, int muscle) {
        const MuscleProps& p = c.MuscleRig->muscles[static_cast<size_t>(muscle)].props;
        return p.pinWeight == 0.035f && p.muscleWeight == 0.003f && p.muscleDamper == 0;
    };
    auto loose = [](characterscript& c, int muscle) {
        const MuscleProps& p = c.MuscleRig->muscles[static_cast<size_t>(muscle)].props;
        return p.pinWeight == 0 && p.muscleWeight == 1 && p.muscleDamper == 1;
    };

    Strike("PistolBullet", Bone(*a, "mixamorig:LeftHand"));
    Frame();
    // The left counter goes from 0 to 2 in one left-arm hit and so skips 1, the value that makes
    // the arm limp. That is why the second hit changes nothing.
    EXPECT_EQ(a->countLefthand, 2) << "stepped in the branch and in the kill check";
    Strike("PistolBullet", Bone(*a, "mixamorig:LeftForeArm"));
    Frame();
    EXPECT_FALSE(limp(*a, 9)) << "the second left hit found the counter at 2";

    Strike("PistolBullet", Bone(*b, "mixamorig:Hips"));
    Frame();
    // A stomach hit steps the left counter once, in the kill check alone, leaving it at 1 for the
    // left-hand hit that follows.
    EXPECT_EQ(b->countLefthand, 1);
    Strike("PistolBullet", Bone(*b, "mixamorig:LeftHand"));
    Frame();
    EXPECT_TRUE(limp(*b, 9));
    EXPECT_TRUE(loose(*b, 10));

    Strike("PistolBullet", Bone(*r, "mixamorig:RightHand"));
    Frame();
    // The first right-arm hit finds the counter at 0 and leaves it at 1, so the second one makes
    // the arm limp, unlike on the left.
    EXPECT_FALSE(limp(*r, 13));
    Strike("PistolBullet", Bone(*r, "mixamorig:RightForeArm"));
    Frame();
    EXPECT_TRUE(limp(*r, 13)) << "the right counter is stepped by right-arm hits only";
    EXPECT_TRUE(loose(*r, 14));
}

struct HeavyCase {
    const char* projectile;
    int level;
};

class HeavyHits : public ProjectileTest, public ::testing::WithParamInterface<HeavyCase> {};

// A rocket (its charge goes off too), a thrown blade or a cannon ball puts the damage at 8 first: the first limb hit kills,
// in the branch up to level 25 and in the kill check after.
TEST_P(HeavyHits, KillAFreshCharacterOnTheLeftHand) {
    // The level picks the path to the kill, and the counters checked below show which path was
    // taken.
    UIManager::SetLevelNum(GetParam().level);
    characterscript* c = AddRagdoll({0, 0, 3});
    Strike(GetParam().projectile, Bone(*c, "mixamorig:LeftHand"));
    // Checked straight after the strike with no frame between, so the death and the counters come
    // from the contact itself.
    EXPECT_TRUE(c->IsDead);
    // Killed in the branch: counters reset, stepped, then stepped by the kill check (2, 2). Killed
    // by the kill check: 9 -> reset -> 1.
    if (GetParam().level <= 25) {
        EXPECT_EQ(c->fullbodyCount, 2);
        EXPECT_EQ(c->countLefthand, 2);
    } else {
        EXPECT_EQ(c->fullbodyCount, 1);
        EXPECT_EQ(c->countLefthand, 1);
    }
    EXPECT_EQ(DeathSounds(), 1);
}

// Levels 3 and 12 cover the kill in the branch and level 30 the kill in the check. The names join
// template and level, as in ThrownKnifeLevel12.
INSTANTIATE_TEST_SUITE_P(Projectiles, HeavyHits,
                         ::testing::Values(HeavyCase{"ThrownKnife", 12}, HeavyCase{"ThrownKnife", 30},
                                           HeavyCase{"CannonBall", 12}, HeavyCase{"CannonBall", 30},
                                           HeavyCase{"ThrownShuriken", 3}, HeavyCase{"BazookaRocket", 12},
                                           HeavyCase{"BazookaRocket", 30}),
                         [](const auto& p) { return std::string(p.param.projectile) + "Level" + std::to_string(p.param.level); });

TEST_F(ProjectileTest, AHeadHitOnADeadCharacterRepeatsTheThrowButNotTheFeedback) {
    characterscript* c = AddRagdoll({0, 0, 3});
    int deadTasks = 0;
    c->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    Transform& head = Bone(*c, "mixamorig:Head");

    Strike("PistolBullet", head);
    EXPECT_TRUE(c->IsDead) << "a head hit kills at once";
    EXPECT_FLOAT_EQ(c->MuscleRig->muscleWeight, 0.1f);
    EXPECT_EQ(DeathSounds(), 1);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    Frame();

    Rigidbody* hips = Bone(*c, "mixamorig:Hips").gameObject().GetComponent<Rigidbody>();
    // The first hit's effects are undone by hand: the hips are stopped and body 8 is made
    // kinematic again. Whatever is seen afterwards must come from the second hit.
    hips->SetVelocity({});
    c->Ragdoll_Rb[8]->SetIsKinematic(true);
    GameObject* second = Strike("PistolBullet", head);
    EXPECT_EQ(DeathSounds(), 1) << "no feedback for a dead character";
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_EQ(deadTasks, 2) << "the dead task runs again";
    EXPECT_FALSE(c->Ragdoll_Rb[8]->isKinematic()) << "the head reset again";
    // The second projectile's own flag is read before the next frame, which would remove it.
    EXPECT_FALSE(second->GetComponent<CollisionDetector>()->isDead) << "this projectile caused no death";
    Frame();
    EXPECT_GT(hips->velocity().z, 0.5f) << "the impact impulses again";
}

TEST_F(ProjectileTest, OneProjectileGivesTheDeathSoundOnceForTwoDeaths) {
    characterscript* a = AddRagdoll({-1, 0, 3}, "A");
    characterscript* b = AddRagdoll({1, 0, 3}, "B");
    // No frame runs between the two contacts, so the bullet is still there to receive the second
    // one and remembers that it has already caused a death.
    GameObject* bullet = Strike("PistolBullet", Bone(*a, "mixamorig:Head"));
    // The same projectile reaches a second character in the same step.
    Collision hit;
    Transform& head = Bone(*b, "mixamorig:Head");
    hit.gameObject = &head.gameObject();
    hit.transform = &head;
    hit.collider = head.gameObject().GetComponent<Collider>();
    bullet->GetComponent<CollisionDetector>()->OnCollisionEnter(hit);

    EXPECT_TRUE(a->IsDead);
    EXPECT_TRUE(b->IsDead);
    EXPECT_EQ(DeathSounds(), 1);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 2) << "both deaths count";
    EXPECT_TRUE(registry.empty());
}

TEST_F(ProjectileTest, ARightLegKillPlaysTheDeathSoundAndTheLegImpactCutsThePinForAMoment) {
    characterscript* c = AddRagdoll({0, 0, 3});
    Transform& knee = Bone(*c, "mixamorig:RightLeg");
    // The pin weight is noted before the hit, as the cut is checked as a share of whatever the rig
    // started with.
    const float pin = c->MuscleRig->muscles[5].props.pinWeight;
    Strike("PistolBullet", knee);
    EXPECT_TRUE(log->Contains("RightLeg"));
    EXPECT_TRUE(c->leghit);
    EXPECT_TRUE(session->increaseValue) << "the leg ramp starts";
    EXPECT_FLOAT_EQ(c->MuscleRig->muscles[5].props.pinWeight, pin * 0.5f);
    Run(0.1);
    EXPECT_FLOAT_EQ(c->MuscleRig->muscles[5].props.pinWeight, pin * 0.5f) << "the projectile is gone, the cut goes on";
    // The two runs add up to 0.25 s, so the cut must last longer than 0.1 s and be over by then.
    // The bullet is gone after the first frame, so the recovery can't depend on it.
    Run(0.15);
    EXPECT_FLOAT_EQ(c->MuscleRig->muscles[5].props.pinWeight, pin);

    // The damage is set directly to 6, so that the next knee hit kills without a series of
    // strikes.
    c->fullbodyCount = 6;
    Strike("PistolBullet", knee);
    EXPECT_TRUE(c->IsDead);
    EXPECT_EQ(DeathSounds(), 1);
    EXPECT_TRUE(log->Contains("Five Hits"));
}

TEST_F(ProjectileTest, EveryLivingRagdollLooksAtAHitAndALimblessContactLeavesTheProjectileHalfASecond) {
    characterscript* a = AddRagdoll({-1, 0, 3}, "Struck");
    characterscript* b = AddRagdoll({1, 0, 3}, "Watcher");
    Strike("PistolBullet", Bone(*a, "mixamorig:Spine1"));
    EXPECT_TRUE(log->Contains("Struck looks at the hit"));
    EXPECT_TRUE(log->Contains("Watcher looks at the hit"));
    EXPECT_TRUE(b->isLooking());

    // The floor carries no tag: the projectile stays for half a second of game time.
    GameObject* floor = world.Find("Floor");
    Collision hit;
    hit.gameObject = floor;
    hit.transform = &floor->transform();
    hit.collider = floor->GetComponent<Collider>();
    Ref<GameObject> bullet = Fire("PistolBullet", {10, 1, 0}, {10, 1, 1});
    // Fired far to the side of the ragdolls and made kinematic, the bullet stays where it is and
    // gets no other contact than the one handed to it.
    bullet->GetComponent<Rigidbody>()->SetIsKinematic(true);
    bullet->GetComponent<CollisionDetector>()->OnCollisionEnter(hit);
    // At half speed, 0.9 s of stepping is 0.45 s of game time and the next 0.2 s brings it to
    // 0.55. The bullet outlives the first run and not the second, so the delay follows the scaled
    // clock.
    world.SetTimeScale(0.5f);
    Run(0.9);
    EXPECT_TRUE(bullet) << "0.45 s of game time";
    Run(0.2);
    EXPECT_FALSE(bullet);
}

// Through the physics engine: a pistol bullet fired from a spawn point at a standing ragdoll's
// head kills it by the detector's head rule.
TEST_F(ProjectileTest, AFiredBulletKillsAStandingRagdollThroughTheDetector) {
    characterscript* c = AddRagdoll({0, 0, 3});
    Run(0.5);
    // The head's position is read after the ragdoll has had half a second to settle, so the aim
    // fits its standing pose.
    const Vec3 head = Bone(*c, "mixamorig:Head").position();
    GameObject* bullet = Fire("PistolBullet", head + Vec3{0, 0, -2}, head);
    ASSERT_TRUE(bullet);
    // From 2 units away at the default speed of 12 the bullet needs about 0.17 s, some 10 frames
    // at 60 a second. The loop stops at the death, and the limit of 60 frames makes a miss fail
    // instead of hang.
    for (int i = 0; i < 60 && !c->IsDead; ++i) Frame();
    EXPECT_TRUE(c->IsDead);
    EXPECT_TRUE(log->Contains("mixamorig:Head"));
    EXPECT_TRUE(registry.empty());
    EXPECT_EQ(DeathSounds(), 1);
}

} // namespace
} // namespace projectiletest
