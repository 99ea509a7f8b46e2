// Death registration and the kill check: what a first death does, what a repeated one does
// again and what it does only once.

#include "CharacterFixture.hpp"

#include "platform/physics/Collider.hpp"

namespace ragdolltest {
namespace {

struct VariantCase {
    const char* name;
    CharacterDeath death;
};

class DeathVariantTest : public CharacterTest, public ::testing::WithParamInterface<VariantCase> {};

// The counters are refilled and the animator is switched on again before each round, so the second
// registration has something to redo. Expectations using the round number grow with each call;
// those with fixed numbers must not move after the first.
TEST_P(DeathVariantTest, RepeatedRegistrationGivesFeedbackAndCountsTheKillOnce) {
    const CharacterDeath death = GetParam().death;
    int deadTasks = 0, totalUpdates = 0;
    character->OnEnemyDeadTask.AddListener([&] { ++deadTasks; });
    GlobalThread::UpdateRagdolls.Subscribe([&] { ++totalUpdates; });
    // Starting from 41 shows that a death adds one to the total, giving 42, and does not merely
    // set it to 1.
    GlobalThread::SetKilledRagDolls(41);
    // Discards any update caused by setting the total, so that only the one from the death is
    // counted.
    totalUpdates = 0;

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        character->fullbodyCount = 7;
        character->countLefthand = 3;
        character->countRighthand = 2;
        character->anim->SetEnabled(true);
        character->OnCharacterDead(death);

        EXPECT_TRUE(character->IsDead);
        EXPECT_FALSE(Registered(character));
        EXPECT_EQ(character->fullbodyCount, 0);
        EXPECT_EQ(character->countLefthand, 0);
        EXPECT_EQ(character->countRighthand, 2) << "only the named counters reset";
        EXPECT_FALSE(character->anim->enabled());
        EXPECT_FALSE(character->eyes_Anim->enabled());
        EXPECT_FLOAT_EQ(character->MuscleRig->pinWeight, 0);
        EXPECT_FLOAT_EQ(character->MuscleRig->muscleWeight, 0.3f);
        EXPECT_EQ(deadTasks, round) << "the death task runs on every registration";
        EXPECT_FALSE(Body(8)->isKinematic()) << "the head is let go";

        EXPECT_EQ(deathAudio->playCount(), 1);
        EXPECT_EQ(haptics->pulses, 1);
        EXPECT_EQ(GlobalThread::KilledRagDolls(), 42);
        EXPECT_EQ(totalUpdates, 1);
    }
}

// The last argument names the cases after the variant, so a failure reads Impact or Grab instead
// of a number.
INSTANTIATE_TEST_SUITE_P(Variants, DeathVariantTest,
                         ::testing::Values(VariantCase{"Impact", CharacterDeath::Impact(40)},
                                           VariantCase{"Grab", CharacterDeath::Grab()}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CharacterTest, GrabDeathMovesTheCollidersToTheDeadLayerOnlyTheFirstTime) {
    const int enemy = parts.bones[0]->layer();
    character->OnCharacterDead(CharacterDeath::Grab());
    for (Collider* c : character->gameObject().GetComponentsInChildren<Collider>())
        EXPECT_EQ(c->gameObject().layer(), 6) << c->name();

    // Puts one bone back by hand. If the second registration moved colliders again, this bone
    // would return to layer 6.
    parts.bones[10]->SetLayer(enemy);
    character->OnCharacterDead(CharacterDeath::Grab());
    EXPECT_EQ(parts.bones[10]->layer(), enemy) << "a dead character's colliders are not moved again";
}

// The change of velocity is impulse divided by mass. With force 40, a body of mass 2 gains 20
// forward and 12.5 downward, from 40 / 2 and (40 - 15) / 2. No step runs between the two readings,
// so gravity does not enter the difference.
TEST_F(CharacterTest, ImpactDeathThrowsEveryBodyForwardAndDownAndKeepsTheLayers) {
    const float force = 40;
    std::vector<Vec3> before;
    for (const auto& rb : character->Ragdoll_Rb) before.push_back(rb->velocity());
    const int layer = parts.bones[0]->layer();

    character->OnCharacterDead(CharacterDeath::Impact(force));

    ASSERT_EQ(character->Ragdoll_Rb.size(), 15u);
    for (size_t i = 0; i < character->Ragdoll_Rb.size(); ++i) {
        Rigidbody& rb = *character->Ragdoll_Rb[i];
        Vec3 dv = rb.velocity() - before[i];
        EXPECT_NEAR(dv.z, force / rb.mass(), 1e-3f) << rb.name();
        EXPECT_NEAR(dv.y, -(force - 15) / rb.mass(), 1e-3f) << rb.name();
    }
    EXPECT_EQ(parts.bones[0]->layer(), layer);
}

// Muting affects only sound and haptics; the death itself and the kill total go on as usual.
TEST_F(CharacterTest, SuppressedFeedbackStillCountsTheKill) {
    character->OnCharacterDead(CharacterDeath::Impact(10).SuppressFeedback(true));
    EXPECT_EQ(deathAudio->playCount(), 0);
    EXPECT_EQ(haptics->pulses, 0);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
    EXPECT_TRUE(character->IsDead);
}

// The second argument of Impact replaces the weight of 0.3 seen in the variants above with 0.1,
// and kNoCounters leaves both counters as they were.
TEST_F(CharacterTest, HeadShotWeightAndNoCounterReset) {
    character->fullbodyCount = 2;
    character->countLefthand = 1;
    character->OnCharacterDead(CharacterDeath::Impact(10, kHeadShotMuscleWeight).Resetting(kNoCounters));
    EXPECT_FLOAT_EQ(character->MuscleRig->muscleWeight, 0.1f);
    EXPECT_EQ(character->fullbodyCount, 2);
    EXPECT_EQ(character->countLefthand, 1);
}

// With its own entry gone, the character must not remove whatever stands in its place: the other
// one is now first in the list.
TEST_F(CharacterTest, DeathOfACharacterOutsideTheRegistryLeavesTheOthers) {
    characterscript* other = AddCharacter({2, 0, 0}, "Other");
    world.Step(1.0 / 60);
    registry.erase(registry.begin()); // the first is already gone
    character->OnCharacterDead(CharacterDeath::Grab());
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].get(), other);
}

// The step carries out the destruction, after which Instance is empty. The kill total is global
// and has to grow without a session to report to.
TEST_F(CharacterTest, DeathWithoutASessionStillCountsTheKill) {
    world.Destroy(&session->gameObject());
    world.Step(1.0 / 60);
    ASSERT_FALSE(GamePlayManager::Instance);
    character->OnCharacterDead(CharacterDeath::Impact(10));
    EXPECT_TRUE(character->IsDead);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), 1);
}

// Any component that implements the host and links itself stands for the session: the ragdoll
// room knows only the interface.
class StandInSession final : public Component, public RagdollHost {
public:
    // Handed to the dying character, which takes itself out of it.
    RagdollList living;
    // Gets one entry for each reported death, holding its quiet flag, so a single comparison
    // checks both the number of reports and the flag.
    std::vector<bool> deaths;
    RagdollList* LivingRagdolls() override { return &living; }
    void OnRagdollDied(bool quiet) override { deaths.push_back(quiet); }
    void AddLookingRagdoll(Transform&) override {}
    Transform* AimMarker() override { return nullptr; }
    void Awake() override { SessionLink<RagdollHost>::Set(world(), *this, *this); }
    // Passes itself, because a link is cut only by the host that currently holds it.
    void OnDestroy() override { SessionLink<RagdollHost>::Clear(world(), *this); }
};

TEST_F(CharacterTest, DeathReachesWhicheverHostLinkedItselfLast) {
    auto& standIn = world.CreateObject("StandIn").AddComponent<StandInSession>();
    world.Step(1.0 / 60);
    ASSERT_EQ(RagdollHost::Of(world), &standIn);
    // Filled by hand, since the character is in the session's registry and not in this one.
    standIn.living = {character};
    character->OnCharacterDead(CharacterDeath::Impact(10).SuppressFeedback(true));
    EXPECT_TRUE(standIn.living.empty());
    EXPECT_EQ(standIn.deaths, std::vector<bool>{true});
    EXPECT_EQ(deathAudio->playCount(), 0) << "the session linked before it hears nothing";
    EXPECT_TRUE(Registered(character)) << "nor does its registry change";

    // The session's own end does not cut the stand-in's link; the stand-in's end does.
    SessionLink<RagdollHost>::Clear(world, *session);
    EXPECT_EQ(RagdollHost::Of(world), &standIn);
    world.Destroy(&standIn.gameObject());
    world.Step(1.0 / 60);
    EXPECT_EQ(RagdollHost::Of(world), nullptr);
}

// The kill check registers a death once the damage is past 5 and always steps two counters.
struct KillCheckCase {
    int fullbodyBefore;
    bool dies;
    int fullbodyAfter;
    int leftHandAfter;
};

class KillCheckTest : public CharacterTest, public ::testing::WithParamInterface<KillCheckCase> {};

// The damage is compared before it is stepped, and the step comes after any death. From 5 nothing
// dies and the count becomes 6. From 6 the death resets both counters to 0 and the step makes them
// 1, although the caller asked for no reset.
TEST_P(KillCheckTest, StepsTheCountersAndKillsPastFive) {
    const KillCheckCase& k = GetParam();
    character->fullbodyCount = k.fullbodyBefore;
    character->countLefthand = 4;
    character->CheckDead(CharacterDeath::Impact(10).Resetting(kNoCounters)); // the check names its own counters
    EXPECT_EQ(character->IsDead, k.dies);
    EXPECT_EQ(Registered(character), !k.dies);
    EXPECT_EQ(character->fullbodyCount, k.fullbodyAfter);
    EXPECT_EQ(character->countLefthand, k.leftHandAfter);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), k.dies ? 1 : 0);
}

// 5 and 6 lie on either side of the limit, and 100 shows that any larger count kills too.
INSTANTIATE_TEST_SUITE_P(Counts, KillCheckTest,
                         ::testing::Values(KillCheckCase{0, false, 1, 5}, KillCheckCase{5, false, 6, 5},
                                           KillCheckCase{6, true, 1, 1}, KillCheckCase{100, true, 1, 1}));

// Going limp switches off the animator and the pin weight as a death does, but neither marks the
// character dead nor removes it from the registry.
TEST_F(CharacterTest, LimpCharacterStaysAliveAndRegistered) {
    character->EnableRagdoll();
    EXPECT_FALSE(character->anim->enabled());
    EXPECT_FLOAT_EQ(character->MuscleRig->pinWeight, 0);
    EXPECT_FLOAT_EQ(character->MuscleRig->muscleWeight, 0.1f);
    EXPECT_FALSE(character->IsDead);
    EXPECT_TRUE(Registered(character));
}

} // namespace
} // namespace ragdolltest
