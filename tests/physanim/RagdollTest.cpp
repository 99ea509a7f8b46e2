// The humanoid ragdoll and its muscle rig: limp it falls like a body, pinned it stands and plays
// its animation, muscles alone hold the animated pose, and weights per muscle work.

#include "physanim/RagdollProbe.hpp"

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/physics/Physics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine;
using namespace engine::humanoid;
using ragdolltest::RagdollWorld;

TEST(Ragdoll, LimpBodyDroppedOnTheFloorComesToRestWholeAndAboveIt) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 1.0f, 0}, "Idle");
    // The death settings: animation off, no pins, a little muscle tone.
    r.animator->SetEnabled(false);
    r.rig->pinWeight = 0;
    r.rig->muscleWeight = 0.1f;
    // A push so it does not just fold straight down.
    r.bones[7]->GetComponent<Rigidbody>()->AddForce({0, 0, 60}, ForceMode::Impulse);

    float deepest = 0, worstJoint = 0, lowestCentre = 1e9f;
    std::vector<Vec3> lastSecondMin(15, Vec3{1e9f, 1e9f, 1e9f}), lastSecondMax(15, Vec3{-1e9f, -1e9f, -1e9f});
    for (int frame = 0; frame < 60 * 5; ++frame) {
        w.world.Step(1.0 / 60);
        ASSERT_TRUE(ragdolltest::AllFinite(r)) << "frame " << frame;
        deepest = std::min(deepest, ragdolltest::LowestPoint(r));
        lowestCentre = std::min(lowestCentre, ragdolltest::LowestShapeCentre(r));
        worstJoint = std::max(worstJoint, ragdolltest::WorstJointGap(r));
        for (size_t i = 0; frame >= 60 * 4 && i < 15; ++i) {
            Vec3 p = r.bones[i]->transform().TransformPoint({0, -0.1f, 0});
            lastSecondMin[i] = {std::min(lastSecondMin[i].x, p.x), std::min(lastSecondMin[i].y, p.y),
                                std::min(lastSecondMin[i].z, p.z)};
            lastSecondMax[i] = {std::max(lastSecondMax[i].x, p.x), std::max(lastSecondMax[i].y, p.y),
                                std::max(lastSecondMax[i].z, p.z)};
        }
    }
    EXPECT_GT(lowestCentre, 0.0f) << "no body passes through the floor";
    // Landing at 4-5 m/s with 50 physics steps a second sinks a body a few cm for a step or two.
    EXPECT_GT(deepest, -0.07f);
    EXPECT_GT(ragdolltest::LowestPoint(r), -0.015f) << "and it is pushed back out";
    EXPECT_LT(worstJoint, 0.05f) << "no joint comes apart";
    EXPECT_LT(r.bones[0]->transform().position().y, 0.35f) << "it fell";
    for (size_t i = 0; i < 15; ++i)
        EXPECT_LT((lastSecondMax[i] - lastSecondMin[i]).Length(), 0.02f) << r.bones[i]->name << " at rest in the last second";
}

TEST(Ragdoll, PinnedBodyStandsForTenSecondsWithItsHeadOnTheAnimatedHead) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Idle");
    Transform& animatedHead = *r.animator->transform().FindDeep("mixamorig:Head");
    Transform& head = r.bones[8]->transform();
    float worst = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        w.world.Step(1.0 / 60);
        ASSERT_TRUE(ragdolltest::AllFinite(r)) << "frame " << frame;
        if (frame > 30) worst = std::max(worst, Vec3::Distance(head.position(), animatedHead.position()));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_NEAR(r.bones[0]->transform().position().y, 0.95f, 0.05f) << "the hips are still up";
    EXPECT_GT(ragdolltest::LowestPoint(r), -0.03f);
}

TEST(Ragdoll, LettingGoOfThePinsDropsAStandingBody) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Idle");
    w.Run(1.0f);
    EXPECT_GT(r.bones[8]->transform().position().y, 1.5f);
    r.animator->SetEnabled(false);
    r.rig->pinWeight = 0;
    r.rig->muscleWeight = 0.3f;
    w.Run(3.0f);
    EXPECT_LT(r.bones[8]->transform().position().y, 0.6f) << "the head came down";
    EXPECT_GT(ragdolltest::LowestPoint(r), -0.03f);
    EXPECT_LT(ragdolltest::WorstJointGap(r), 0.05f);
}

TEST(Ragdoll, PinnedHipsTurnWithTheAnimatedCharacter) {
    // The hips have no joint: their pin turns them. Floating, with only the hips pinned, nothing
    // else can.
    RagdollWorld w;
    Physics::SetGravity(w.world, Vec3::Zero());
    RagdollParts r = w.Spawn({0, 2, 0}, "Idle");
    for (int i = 1; i < kPhysicalBoneCount; ++i) r.rig->muscles[static_cast<size_t>(i)].props.pinWeight = 0;
    w.Run(0.5f);
    r.animator->transform().SetRotation(Quat::Euler({0, 90, 0}));
    w.Run(1.5f);
    auto& hips = *r.bones[0]->GetComponent<Rigidbody>();
    const Quat animated = r.rig->muscles[0].target->rotation() * r.rig->rest(0).targetToBody;
    EXPECT_LT(Quat::Angle(hips.rotation(), animated), 5.0f);
    EXPECT_LT(hips.angularVelocity().Length(), 0.5f) << "and stay there";
}

TEST(Ragdoll, MusclesAloneTurnEveryJointToTheAnimatedPose) {
    RagdollWorld w;
    Physics::SetGravity(w.world, Vec3::Zero());
    RagdollParts r = w.Spawn({0, 2, 0}, "Sitting");
    r.rig->pinWeight = 0;
    // The hips float free; every joint turns by its muscle only, from standing to seated.
    w.Run(3.0f);
    for (int i = 1; i < kPhysicalBoneCount; ++i) {
        const Muscle& m = r.rig->muscles[static_cast<size_t>(i)];
        const Muscle& p = r.rig->muscles[static_cast<size_t>(ParentMuscle(i))];
        Quat physical = p.rigidbody->rotation().Inverse() * m.rigidbody->rotation();
        Quat animated = p.target->rotation().Inverse() * m.target->rotation();
        EXPECT_LT(Quat::Angle(physical, animated), 3.0f) << m.name;
    }
    // The thighs went from hanging to level.
    Vec3 thigh = r.bones[2]->transform().position() - r.bones[1]->transform().position();
    EXPECT_GT(Vec3::Dot(thigh.Normalized(), r.bones[0]->transform().forward()), 0.95f);
}

TEST(Ragdoll, PerMuscleWeightsLetOneArmGoLimpWhileTheBodyStands) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Waving");
    w.Run(1.0f);
    Transform& hand = r.bones[14]->transform();
    float highest = 0;
    for (int i = 0; i < 72; ++i) { // one wave cycle
        w.world.Step(1.0 / 60);
        highest = std::max(highest, hand.position().y);
    }
    EXPECT_GT(highest, 1.75f) << "waving above the head";
    // The hit detector's limp arm: the upper arm loose, the forearm stiff but unpinned.
    r.rig->SetMuscleWeights(12, 0.035f, 0.003f, 0);
    r.rig->SetMuscleWeights(13, 0, 1, 1);
    r.rig->SetMuscleWeights(14, 0, 1, 1);
    w.Run(2.0f);
    EXPECT_LT(hand.position().y, 1.3f) << "the arm dropped";
    EXPECT_GT(r.bones[8]->transform().position().y, 1.5f) << "the rest still stands";
    // A push on one muscle moves only that body.
    Vec3 before = r.bones[10]->GetComponent<Rigidbody>()->velocity();
    r.rig->AddMuscleImpulse(10, {0, 0, 1});
    Vec3 after = r.bones[10]->GetComponent<Rigidbody>()->velocity();
    EXPECT_NEAR((after - before).z, 1.0f / 1.5f, 1e-3f);
}

TEST(Ragdoll, TheRigFollowsATargetRepointedOrDestroyedBetweenSteps) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Idle");
    GameObject& marker = w.world.CreateObject("Marker");
    w.Run(0.5f);
    // Only the hips pinned: they carry the body wherever their target goes. Nothing is made or
    // switched between these steps, only the reference changes.
    for (int i = 1; i < kPhysicalBoneCount; ++i) r.rig->SetMuscleWeights(i, 0, 1, 1);
    Transform& hips = r.bones[0]->transform();
    marker.transform().SetPositionAndRotation(r.rig->muscles[0].target->position() + Vec3{1, 0.5f, 0},
                                              r.rig->muscles[0].target->rotation());
    r.rig->muscles[0].target = &marker.transform();
    w.Run(1.0f);
    Vec3 goal = marker.transform().TransformPoint(r.rig->rest(0).bodyInTarget);
    EXPECT_LT(Vec3::Distance(r.bones[0]->GetComponent<Rigidbody>()->position(), goal), 0.05f) << "the hips went to the new target";
    // With its target gone the hips muscle rests: nothing holds the body up.
    float held = hips.position().y;
    w.world.Destroy(&marker);
    w.Run(2.0f);
    EXPECT_LT(hips.position().y, held - 0.5f) << "the body fell";
    EXPECT_TRUE(ragdolltest::AllFinite(r));
}

TEST(Ragdoll, InternalCollisionsSwitchThePairsOfTheRigsOwnBodies) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Idle");
    auto* arm = r.bones[9]->GetComponent<Collider>();
    auto* chest = r.bones[7]->GetComponent<Collider>();
    auto* hips = r.bodyCollider->GetComponent<Collider>();
    EXPECT_FALSE(r.rig->internalCollisions);
    EXPECT_TRUE(Physics::GetIgnoreCollision(*arm, *chest));
    EXPECT_TRUE(Physics::GetIgnoreCollision(*arm, *hips));
    r.rig->internalCollisions = true;
    w.Run(0.05f);
    EXPECT_FALSE(Physics::GetIgnoreCollision(*arm, *chest));
    EXPECT_FALSE(Physics::GetIgnoreCollision(*arm, *hips));
}

TEST(Ragdoll, SwappingInTheShockSetOnTheThirdChildShakesTheBody) {
    RagdollWorld w;
    RagdollParts r = w.Spawn({0, 0, 0}, "Idle");
    w.Run(0.5f);
    // What the electric grab does: the shock set on the root's third child, pins off.
    Animator* a = r.root->transform().GetChild(2)->gameObject().GetComponent<Animator>();
    ASSERT_EQ(a, r.animator);
    a->runtimeAnimatorController = AnimationLibrary::Global().Load("ElectricShock");
    r.rig->pinWeight = 0;
    r.rig->muscleWeight = 0.25f;
    float moved = 0;
    Quat last = r.bones[8]->transform().rotation();
    for (int i = 0; i < 60; ++i) {
        w.world.Step(1.0 / 60);
        Quat now = r.bones[8]->transform().rotation();
        moved += Quat::Angle(last, now);
        last = now;
        ASSERT_TRUE(ragdolltest::AllFinite(r));
    }
    EXPECT_GT(moved, 20.0f) << "the head jerks about";
}
