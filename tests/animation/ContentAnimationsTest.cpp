// The animation sets in content: they load, they fit the humanoid skeleton, and each pose looks
// like what it is called.

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/animation/HumanoidSkeleton.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

using namespace engine;

namespace {

// The structure test and the hit reaction test both loop over this list, so a set added here must
// have the three layers, the "hit" and "animChange" parameters and the hit states they look for.
const char* const kCharacterSets[] = {"Idle", "Sitting", "Waving", "Dancing", "ElectricShock"};

struct ContentSets : ::testing::Test {
    // The library is one global object, so its directory is set again before each test. After
    // that, sets are loaded by bare name.
    void SetUp() override { AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations"); }
};

// A humanoid skeleton playing one set.
struct Person {
    // The order of these members matters: they are initialised as declared, and each uses the ones
    // above it. The world makes the root, the skeleton is built under the root, and the animator
    // is added last.
    World world;
    GameObject& root = world.CreateObject("Character");
    Transform& hips = humanoid::BuildSkeleton(world, root.transform());
    Animator& animator = root.AddComponent<Animator>();

    // This body runs after the member initialisers, so the bones already exist when the controller
    // is set.
    explicit Person(const char* set) { EXPECT_TRUE(animator.SetController(set)); }
    // Takes the bone name without its prefix: "Head" finds "mixamorig:Head" at any depth below the
    // root. The result is dereferenced at once, so the name must be a bone of the skeleton.
    Transform& Bone(const char* name) { return *root.transform().FindDeep(std::string("mixamorig:") + name); }
    Vec3 At(const char* name) { return Bone(name).position(); }
};

} // namespace

TEST_F(ContentSets, EveryFileLoads) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AnimationLibrary::Global().directory())) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::string error;
        // The set's name is the file name without its extension, so Idle.json is loaded as "Idle".
        EXPECT_TRUE(AnimationLibrary::Global().Load(entry.path().stem().string(), &error)) << error;
    }
    // The five character sets and at least one more. The lower bound also keeps the loop from
    // passing on an empty directory.
    EXPECT_GE(files, 6);
}

TEST_F(ContentSets, CharacterSetsHaveTheHitReactionOnLayerTwoAndNameOnlySkeletonBones) {
    for (const char* name : kCharacterSets) {
        auto set = AnimationLibrary::Global().Load(name);
        ASSERT_TRUE(set) << name;
        // An ASSERT, because layers[2] is indexed on the next line.
        ASSERT_GE(set->layers.size(), 3u) << name;
        EXPECT_EQ(set->layers[2].name, "HitReaction") << name;
        // A negative index means the parameter is absent. Both are asserted before the casts to
        // size_t, which would turn a negative into a huge index.
        int hit = set->FindParameter("hit"), change = set->FindParameter("animChange");
        ASSERT_GE(hit, 0) << name;
        ASSERT_GE(change, 0) << name;
        EXPECT_EQ(set->parameters[static_cast<size_t>(hit)].type, ParameterType::Trigger) << name;
        EXPECT_EQ(set->parameters[static_cast<size_t>(change)].type, ParameterType::Float) << name;
        for (const auto& clip : set->clips)
            for (const BoneCurve& c : clip->curves)
                EXPECT_GE(humanoid::SkeletonIndex(c.bone), 0) << name << "/" << clip->name << " names " << c.bone;
    }
}

TEST_F(ContentSets, StandingIdleBreathesWithoutMovingTheFeet) {
    Person p("Idle");
    // The limits start inverted, so the first sample replaces both. The same is done in the waving
    // and dancing tests.
    float minSpine = 1e9f, maxSpine = -1e9f;
    // 80 steps of 0.05 s cover 4 s, and the pose is checked at each one.
    for (int i = 0; i < 80; ++i) {
        p.animator.Evaluate(0.05f);
        Vec3 head = p.At("Head"), hips = p.At("Hips");
        EXPECT_LT(std::hypot(head.x - hips.x, head.z - hips.z), 0.06f) << "upright";
        EXPECT_NEAR(p.At("LeftFoot").y, 0.08f, 0.015f);
        EXPECT_NEAR(p.At("RightFoot").y, 0.08f, 0.015f);
        EXPECT_GT(p.At("LeftHand").y, 0.6f);
        // How far the spine has turned from its unrotated pose, in degrees. Only the spread of
        // this angle shows a breath, since a fixed lean would give the same value every time.
        float spine = Quat::Angle(p.Bone("Spine").localRotation(), Quat::Identity());
        minSpine = std::min(minSpine, spine);
        maxSpine = std::max(maxSpine, spine);
    }
    EXPECT_GT(maxSpine - minSpine, 0.8f) << "a visible breath";
    EXPECT_LT(maxSpine, 5.0f) << "but only a slight one";
}

TEST_F(ContentSets, SittingHasLevelThighsAndFeetOnTheFloor) {
    Person p("Sitting");
    p.animator.Evaluate(0.5f);
    for (const char* side : {"Left", "Right"}) {
        std::string s(side);
        Vec3 hip = p.At((s + "UpLeg").c_str()), knee = p.At((s + "Leg").c_str()), ankle = p.At((s + "Foot").c_str());
        // Each vector runs down the leg, so a level thigh has almost no y, an upright shin has
        // almost no x or z, and forward is +z.
        Vec3 thigh = knee - hip, shin = ankle - knee;
        EXPECT_LT(std::fabs(thigh.y), 0.03f) << side << " thigh level";
        EXPECT_GT(thigh.z, 0.38f) << side << " thigh forward";
        EXPECT_LT(std::hypot(shin.x, shin.z), 0.05f) << side << " shin upright";
        EXPECT_NEAR(ankle.y, 0.08f, 0.03f) << side << " foot on the floor";
        EXPECT_NEAR(hip.y, 0.49f, 0.03f) << side << " hip at seat height";
    }
    EXPECT_GT(p.At("Head").y, 1.1f);
}

TEST_F(ContentSets, WavingRaisesTheRightHandOverTheHeadAndSwingsIt) {
    Person p("Waving");
    float minX = 1e9f, maxX = -1e9f;
    // 24 steps make 1.2 s. The hand must be up from the first sample, so no time is allowed for
    // raising it.
    for (int i = 0; i < 24; ++i) {
        p.animator.Evaluate(0.05f);
        EXPECT_GT(p.At("RightHand").y, p.At("Head").y) << "hand up at " << i;
        EXPECT_LT(p.At("LeftHand").y, p.At("Hips").y) << "the other arm hangs";
        minX = std::min(minX, p.At("RightHand").x);
        maxX = std::max(maxX, p.At("RightHand").x);
    }
    EXPECT_GT(maxX - minX, 0.08f) << "the hand swings side to side";
}

TEST_F(ContentSets, DancingSwaysTheHipsAndPumpsTheArmsInTurn) {
    Person p("Dancing");
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    bool leftHigher = false, rightHigher = false;
    for (int i = 0; i < 40; ++i) {
        p.animator.Evaluate(0.05f);
        Vec3 hips = p.At("Hips");
        minX = std::min(minX, hips.x);
        maxX = std::max(maxX, hips.x);
        minY = std::min(minY, hips.y);
        maxY = std::max(maxY, hips.y);
        // Positive while the left hand is higher. Left at 1.4 and right at 1.2 gives 0.2, which
        // sets leftHigher for the rest of the loop; both flags must be set within the 2 s.
        float d = p.At("LeftHand").y - p.At("RightHand").y;
        leftHigher = leftHigher || d > 0.15f;
        rightHigher = rightHigher || d < -0.15f;
    }
    EXPECT_GT(maxX - minX, 0.08f) << "hips sway";
    EXPECT_GT(maxY - minY, 0.04f) << "knees bounce";
    EXPECT_TRUE(leftHigher && rightHigher) << "arms pump in turn";
}

TEST_F(ContentSets, ElectricShockJittersAStiffArchedPose) {
    Person p("ElectricShock");
    // This first step gives an animated pose to measure from; otherwise the first difference would
    // include the jump from the skeleton's built pose.
    p.animator.Evaluate(0.01f);
    Quat last = p.Bone("Head").localRotation();
    float moved = 0;
    for (int i = 0; i < 20; ++i) {
        p.animator.Evaluate(0.04f);
        Quat now = p.Bone("Head").localRotation();
        // Adds the size of each turn, so jolts that cancel out still count. An average above 3
        // over 20 steps means more than 60 degrees in all.
        moved += Quat::Angle(last, now);
        last = now;
        EXPECT_GT(std::fabs(p.At("LeftHand").x - p.At("Spine1").x), 0.3f) << "arms thrown out";
        EXPECT_GT(std::fabs(p.At("RightHand").x - p.At("Spine1").x), 0.3f) << "arms thrown out";
    }
    EXPECT_GT(moved / 20, 3.0f) << "the head jolts every few hundredths of a second";
}

TEST_F(ContentSets, HitReactionPlaysOverEveryCharacterSetAndSettles) {
    for (const char* name : kCharacterSets) {
        Person p(name);
        p.animator.Evaluate(0.1f);
        p.animator.Evaluate(0.0f);
        Quat before = p.Bone("Spine").localRotation();
        p.animator.SetTrigger("hit");
        // Layer 2 is the HitReaction layer, as the structure test checks. It gets full weight here
        // and keeps it to the end of the test.
        p.animator.SetLayerWeight(2, 1);
        p.animator.SetFloat("animChange", 0.5f);
        // A step of no time follows the trigger, and then 0.12 s pass before the spine is compared
        // with its pose from before the hit.
        p.animator.Evaluate(0.0f);
        p.animator.Evaluate(0.12f);
        EXPECT_GT(Quat::Angle(before, p.Bone("Spine").localRotation()), 8.0f) << name;
        EXPECT_TRUE(p.animator.GetCurrentAnimatorStateInfo(2).IsName("Hit")) << name;
        // Another 1.5 s pass with no new trigger and the weight still 1, so it is the layer's own
        // states that must lead from "Hit" back to "None".
        for (int i = 0; i < 30; ++i) p.animator.Evaluate(0.05f);
        EXPECT_TRUE(p.animator.GetCurrentAnimatorStateInfo(2).IsName("None")) << name;
    }
}
