/*
 * Checks the poses an Animator gives to bones, from plain key sampling through transitions,
 * additive layers and look-at to clip overrides. Each test builds a Rig with a World of its own,
 * assigns a set parsed from inline JSON, steps the world by fixed frame times and compares local
 * rotations and positions with values worked out from the keys. Changes made on the animator reach
 * the bones only with a following step, which is why many checks come after a very short frame.
 */
#include "animation/AnimTestUtil.hpp"

#include "platform/animation/AnimationSystem.hpp"
#include "platform/animation/AnimatorOverrideController.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using animtest::LocalAngleTo;
using animtest::SetFrom;
using animtest::StepFrames;

namespace {

// A root with an animator and a small chain: Hips > Spine > Neck > Head, Hips > Arm.
struct Rig {
    // Members are initialised in this order: the world comes first because the rest are references
    // into it, and each bone comes after the parent it is passed. Reordering them would use a
    // reference before it is bound.
    World world;
    GameObject& root = world.CreateObject("Root");
    Transform& hips = Make("Hips", root.transform(), {0, 1, 0});
    Transform& spine = Make("Spine", hips, {0, 0.2f, 0});
    Transform& neck = Make("Neck", spine, {0, 0.3f, 0});
    Transform& head = Make("Head", neck, {0, 0.1f, 0});
    // The parent is the spine, so the arm's world pose moves with it; the tests therefore read the
    // arm's local rotation.
    Transform& arm = Make("Arm", spine, {-0.2f, 0.2f, 0});
    Animator& animator = root.AddComponent<Animator>();

    // The look-at turns the bones named here; the names must match those given to Make above.
    Rig() {
        animator.headBone = "Head";
        animator.neckBone = "Neck";
        animator.bodyBone = "Spine";
    }
    // The position is local to the parent, so the hips start at y = 1, the height the swing tests
    // count from.
    Transform& Make(const char* name, Transform& parent, Vec3 p) {
        GameObject& o = world.CreateObject(name, &parent);
        o.transform().SetLocalPosition(p);
        return o.transform();
    }
};

// Swing names linear interpolation while Ease names none and so gets the smooth default. Hold has
// a single key and is a constant pose. The transition to Hold has duration 0, so it switches
// without a blend.
constexpr const char* kSwingSet = R"({
  "parameters": [{"name": "fast", "type": "bool"}],
  "clips": [
    {"name": "Swing", "length": 2, "loop": true, "interpolation": "linear",
     "bones": {"Arm": {"rotation": [[0, 0, 0, 0], [1, 90, 0, 0], [2, 0, 0, 0]]},
               "Hips": {"offset": [[0, 0, 0, 0], [2, 0, -0.4, 0]]}}},
    {"name": "Ease", "length": 1, "loop": false,
     "bones": {"Arm": {"rotation": [[0, 0, 0, 0], [1, 0, 0, 80]]}}},
    {"name": "Hold", "length": 1, "bones": {"Arm": {"rotation": [[0, 0, 30, 0]]}}}
  ],
  "layers": [{"name": "Base", "defaultState": "Swing",
    "states": [{"name": "Swing", "clip": "Swing"}, {"name": "Ease", "clip": "Ease"}, {"name": "Hold", "clip": "Hold"}],
    "transitions": [{"from": "Swing", "to": "Hold", "duration": 0, "conditions": [{"parameter": "fast", "equals": true}]}]}]
})";

} // namespace

// The offset is added to the hips' own height: after 1 frame (0.25 s) the arm is at 90 * 0.25 =
// 22.5 degrees and the hips at 1 - 0.4 * 0.25 / 2 = 0.95. Frame 9 is at 2.25 s, which wraps to
// 0.25 s and must give the same pose again.
TEST(Animator, PoseMatchesTheKeysAtEachTime) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    // Linear keys 0 -> 90 -> 0 over 2 s, looping; the hips sink 0.4 m over the same 2 s.
    struct Case {
        int frames; // of 0.25 s
        float armX;
        float hipsY;
    } cases[] = {{1, 22.5f, 0.95f}, {2, 45, 0.9f}, {4, 90, 0.8f}, {6, 45, 0.7f}, {9, 22.5f, 0.95f}};
    int done = 0;
    for (const Case& c : cases) {
        // The table holds frame counts from the start, so only the difference from the previous
        // row is stepped.
        StepFrames(rig.world, c.frames - done, 0.25);
        done = c.frames;
        EXPECT_LT(LocalAngleTo(rig.arm, {c.armX, 0, 0}), 0.05f) << "after " << c.frames << " frames";
        EXPECT_NEAR(rig.hips.localPosition().y, c.hipsY, 1e-4f) << "after " << c.frames << " frames";
    }
}

TEST(Animator, ABoneDestroyedWhileTheSetPlaysIsLeftAloneAndTheOthersPlayOn) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    StepFrames(rig.world, 1, 0.25);
    rig.world.Destroy(&rig.arm.gameObject());
    StepFrames(rig.world, 1, 0.25); // the arm goes at the end of this frame
    StepFrames(rig.world, 2, 0.25);
    // Four frames of 0.25 s have passed in all, half of the 2 s clip, so the hips are down by 0.2.
    EXPECT_NEAR(rig.hips.localPosition().y, 0.8f, 1e-4f) << "the hips still follow their keys";
}

TEST(Animator, SmoothKeysEaseInAndOutAndNonLoopingClipsHoldTheLastKey) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    rig.animator.Play("Ease");
    StepFrames(rig.world, 1, 0.25);
    // Smoothstep at a quarter of the way: 0.15625 of the turn.
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, 80 * 0.15625f}), 0.05f);
    StepFrames(rig.world, 1, 0.25);
    // Smoothstep crosses the middle at exactly one half: 40 of the 80 degrees.
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, 40}), 0.05f);
    StepFrames(rig.world, 8, 0.25);
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, 80}), 0.05f);
    EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Ease"));
    // The state's time runs on after the clip has ended, here 2.5 s into a 1 s clip, while the
    // pose stays on the last key.
    EXPECT_GT(rig.animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
}

TEST(Animator, BoolTransitionSpeedPlayAndEnable) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    StepFrames(rig.world, 2, 0.25);
    rig.animator.SetBool("fast", true);
    StepFrames(rig.world, 1, 0.25);
    // With duration 0 the new state is current, and its pose on the bones, in the same frame that
    // sees the parameter.
    EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Hold"));
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 30, 0}), 0.05f);

    // Play by name, then hash 0 replays the current state from the given time.
    rig.animator.Play("Base.Ease", -1, 0.5f);
    // A tiny step writes the pose without moving the time noticeably: halfway through Ease is 40
    // degrees.
    StepFrames(rig.world, 1, 0.0001);
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, 40}), 0.1f);
    StepFrames(rig.world, 4, 0.25);
    rig.animator.Play(0, 0, 0);
    // Read with no step in between, so Play must set the time at once.
    EXPECT_NEAR(rig.animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f, 1e-6f);

    // Speed 0 freezes the pose; a disabled animator leaves the bones where they are.
    rig.animator.Play("Ease", 0, 0.25f);
    rig.animator.speed = 0;
    StepFrames(rig.world, 4, 0.25);
    // Ease at a quarter of its length, 12.5 degrees about z.
    Quat frozen = rig.arm.localRotation();
    EXPECT_NEAR(rig.animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-6f);
    // Speed goes back to 1 before disabling, so that from here on only the disabled state can hold
    // the pose.
    rig.animator.speed = 1;
    rig.animator.SetEnabled(false);
    StepFrames(rig.world, 4, 0.25);
    EXPECT_LT(Quat::Angle(rig.arm.localRotation(), frozen), 1e-3f);
    rig.animator.SetEnabled(true);
    StepFrames(rig.world, 1, 0.25);
    // Ease has to go on from where it stopped. Had it restarted from zero, this 0.25 s frame would
    // land on 12.5 degrees again, equal to the frozen pose, and the check would fail.
    EXPECT_GT(Quat::Angle(rig.arm.localRotation(), frozen), 1.0f);
}

TEST(Animator, UnknownParametersAreWarnedOnceAndIgnored) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    ScopedLogCapture log;
    rig.animator.SetTrigger("hit");
    rig.animator.SetTrigger("hit");
    rig.animator.SetFloat("fast", 1); // a bool, not a float
    EXPECT_EQ(log->Count("no trigger parameter 'hit'"), 1u);
    EXPECT_TRUE(log->Contains("no float parameter 'fast'"));
    // The call with the wrong type must not have been converted into the bool either.
    EXPECT_FALSE(rig.animator.GetBool("fast"));
}

namespace {
// A base pose, an empty gesture layer and an additive hit layer driven by "hit" and "animChange".
constexpr const char* kHitSet = R"({
  "parameters": [{"name": "hit", "type": "trigger"}, {"name": "animChange", "type": "float", "default": 0}],
  "clips": [
    {"name": "Stand", "length": 1, "bones": {"Spine": {"rotation": [[0, 5, 0, 0]]}, "Arm": {"rotation": [[0, 0, 0, -10]]}}},
    {"name": "Flinch", "length": 0.5, "loop": false, "interpolation": "linear",
     "bones": {"Spine": {"rotation": [[0, 0, 0, 0], [0.1, 20, 0, 0], [0.4, 20, 0, 0], [0.5, 0, 0, 0]]}}},
    {"name": "Stagger", "length": 0.5, "loop": false, "interpolation": "linear",
     "bones": {"Arm": {"rotation": [[0, 0, 0, 0], [0.1, 0, 0, -40], [0.4, 0, 0, -40], [0.5, 0, 0, 0]]}}}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Stand", "states": [{"name": "Stand", "clip": "Stand"}]},
    {"name": "Gesture", "states": [{"name": "None"}]},
    {"name": "HitReaction", "blending": "additive", "weight": 0, "defaultState": "None",
     "states": [{"name": "None"},
                {"name": "Hit", "blendTree": {"parameter": "animChange",
                  "motions": [{"clip": "Flinch", "threshold": 0}, {"clip": "Stagger", "threshold": 1}]}}],
     "transitions": [{"to": "Hit", "duration": 0, "toSelf": true, "conditions": [{"parameter": "hit"}]},
                     {"from": "Hit", "to": "None", "exitTime": 1, "duration": 0.2}]}
  ]
})";
} // namespace

// Follows one hit from trigger to rest and then repeats it with partial weights. The flinch holds
// 20 degrees between 0.1 s and 0.4 s of its 0.5 s, and the stagger -40 over the same stretch; the
// checks on the angles are timed to fall inside that plateau, where a small difference in time
// does not matter.
TEST(Animator, HitTriggerPlaysTheReactionOnLayerTwoAndBlendsBack) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kHitSet);
    StepFrames(rig.world, 2, 0.05);
    // The additive layer starts with weight 0, so only the stance of 5 degrees shows.
    EXPECT_LT(LocalAngleTo(rig.spine, {5, 0, 0}), 0.05f);

    rig.animator.SetTrigger("hit");
    // The trigger alone would leave the pose unchanged; the layer's weight has to be raised as
    // well.
    rig.animator.SetLayerWeight(2, 1);
    StepFrames(rig.world, 1, 0.1);
    EXPECT_FALSE(rig.animator.GetTrigger("hit")) << "the transition consumes the trigger";
    EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(2).IsName("Hit"));
    StepFrames(rig.world, 1, 0.1);
    EXPECT_LT(LocalAngleTo(rig.spine, {25, 0, 0}), 0.1f) << "the flinch adds 20 degrees to the stance";
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, -10}), 0.05f) << "animChange 0 plays only the flinch";

    // After the clip ends and the 0.2 s fade, the stance is back exactly.
    StepFrames(rig.world, 10, 0.05);
    EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(2).IsName("None"));
    // The 0.5 s just stepped went past the clip's end, so the exit transition has been taken; this
    // further 0.25 s outlasts its 0.2 s fade.
    StepFrames(rig.world, 5, 0.05);
    EXPECT_FALSE(rig.animator.IsInTransition(2));
    EXPECT_LT(LocalAngleTo(rig.spine, {5, 0, 0}), 0.05f);

    // animChange 0.5 blends both reactions half way; layer weight 0.5 halves them again.
    rig.animator.SetFloat("animChange", 0.5f);
    // Expected below: 20 * 0.5 * 0.5 = 5 degrees more on the spine and -40 * 0.5 * 0.5 = -10 more
    // on the arm.
    rig.animator.SetLayerWeight(2, 0.5f);
    rig.animator.SetTrigger("hit");
    // The short frame takes the transition; the next one then puts the reaction about 0.15 s in,
    // on the plateau.
    StepFrames(rig.world, 1, 0.001);
    StepFrames(rig.world, 1, 0.15);
    EXPECT_LT(LocalAngleTo(rig.spine, {5 + 5, 0, 0}), 0.2f);
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, -10 - 10}), 0.2f);
    // A second hit restarts the reaction.
    rig.animator.SetTrigger("hit");
    StepFrames(rig.world, 1, 0.001);
    // The transition allows its own state as target. Without the restart the time would stand near
    // 0.15 / 0.5 = 0.3.
    EXPECT_LT(rig.animator.GetCurrentAnimatorStateInfo(2).normalizedTime, 0.01f);
}

TEST(Animator, AnimatorsComposedInTurnDoNotSeeEachOthersPose) {
    // Animators share their working buffers; one with an overlay playing must leave nothing
    // behind for the next.
    Rig hit, swing, alone;
    // The swing rig is stepped right after the hit rig in each frame and is the one that would
    // pick up leftovers; the third rig plays the same set for comparison.
    hit.animator.runtimeAnimatorController = SetFrom(kHitSet);
    swing.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    alone.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    hit.animator.SetTrigger("hit");
    hit.animator.SetLayerWeight(2, 1);
    // Eight frames of 0.1 s take in the reaction, its exit and the fade.
    for (int frame = 0; frame < 8; ++frame) {
        StepFrames(hit.world, 1, 0.1);
        StepFrames(swing.world, 1, 0.1);
        StepFrames(alone.world, 1, 0.1);
        EXPECT_LT(Quat::Angle(swing.arm.localRotation(), alone.arm.localRotation()), 1e-4f) << "frame " << frame;
        // The swing set has no keys for the spine, the bone the flinch turns, so a leftover from
        // the hit rig would show here first.
        EXPECT_LT(Quat::Angle(swing.spine.localRotation(), alone.spine.localRotation()), 1e-4f) << "frame " << frame;
        EXPECT_LT((swing.hips.localPosition() - alone.hips.localPosition()).Length(), 1e-6f) << "frame " << frame;
    }
}

namespace {
// Sets the look-at from the IK pass, the way the game's head-IK components do.
class LookAtTarget final : public Component, public AnimatorIKHandler {
public:
    // A point in world space, compared by the tests with the head's world position.
    Vec3 target;
    // One per IK pass; the tests use it to count the frames in which the handler was reached.
    int calls = 0;
    void OnAnimatorIK(int layer) override {
        EXPECT_EQ(layer, 0);
        ++calls;
        // Needs an Animator on the same object. The weight and the point are given anew in each
        // pass.
        Animator* a = GetComponent<Animator>();
        a->SetLookAtWeight(1);
        a->SetLookAtPosition(target);
    }
};
} // namespace

TEST(Animator, LookAtTurnsTheHeadTowardThePointWithinTheClamp) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kHitSet);
    auto& ik = rig.root.AddComponent<LookAtTarget>();
    // Taken before the first step, when the spine is still upright. The stance then tilts it and
    // moves the head, so the wanted direction is worked out again from the final head position
    // below.
    Vec3 eye = rig.head.position();
    ik.target = eye + Vec3{1.0f, 0.3f, 1.0f};
    StepFrames(rig.world, 3, 1.0 / 60);
    EXPECT_EQ(ik.calls, 3);
    Vec3 face = rig.head.rotation() * Vec3::Forward();
    Vec3 want = (ik.target - rig.head.position()).Normalized();
    // The dot product of two unit vectors is the cosine of their angle, so exceeding cos(1 degree)
    // means less than 1 degree off.
    EXPECT_GT(Vec3::Dot(face, want), std::cos(1.0f * Mathf::Deg2Rad));
    EXPECT_LT(LocalAngleTo(rig.spine, {5, 0, 0}), 0.05f) << "body weight 0 leaves the spine alone";
    EXPECT_GT(Quat::Angle(rig.neck.localRotation(), Quat::Identity()), 5.0f) << "the neck shares the turn";

    // A point straight behind: clamp 0.5 allows 90 degrees at most.
    ik.target = rig.head.position() + Vec3{0.01f, 0, -1};
    // The target is a touch to one side, since a point exactly behind would leave the direction of
    // the turn undecided.
    StepFrames(rig.world, 1, 1.0 / 60);
    face = rig.head.rotation() * Vec3::Forward();
    // Measured from the animated facing, which the spine pitches by 5 degrees, not from world
    // forward. The clamp keeps rounding from pushing the value outside the range of acos.
    float turned = std::acos(Mathf::Clamp(Vec3::Dot(face, Quat::Euler(5, 0, 0) * Vec3::Forward()), -1.0f, 1.0f)) * Mathf::Rad2Deg;
    EXPECT_NEAR(turned, 90.0f, 1.0f);

    // Weight 0 (the session's look reset) leaves the animated head alone.
    rig.root.GetComponent<LookAtTarget>()->SetEnabled(false);
    // The handler is disabled first; left enabled, it would set the weight back to 1 in the next
    // pass.
    rig.animator.SetLookAtWeight(0);
    StepFrames(rig.world, 1, 1.0 / 60);
    // The set has no keys for the head, so a turn left over from earlier frames would remain
    // visible here.
    EXPECT_LT(Quat::Angle(rig.head.localRotation(), Quat::Identity()), 0.01f);
}

TEST(Animator, IKHandlersAddedOrRemovedLaterAreCalledFromTheNextFrame) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kHitSet);
    // Two frames without a handler, so the later one joins an animator that is already running.
    StepFrames(rig.world, 2, 1.0 / 60);
    auto& ik = rig.root.AddComponent<LookAtTarget>();
    ik.target = rig.head.position() + Vec3{1, 0, 1};
    StepFrames(rig.world, 2, 1.0 / 60);
    EXPECT_EQ(ik.calls, 2);
    // A handler on another object is not this animator's; a second one on its object is, and
    // once destroyed the list is rebuilt without it while the first goes on.
    auto& elsewhere = rig.head.gameObject().AddComponent<LookAtTarget>();
    auto& second = rig.root.AddComponent<LookAtTarget>();
    StepFrames(rig.world, 1, 1.0 / 60);
    EXPECT_EQ(ik.calls, 3);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(elsewhere.calls, 0);
    // Only the component is destroyed; its object and the first handler stay. The reference is not
    // used after this line.
    rig.world.Destroy(&second);
    StepFrames(rig.world, 2, 1.0 / 60);
    // 2 + 1 + 2 frames since the first handler was added, with none missed when the other came and
    // went.
    EXPECT_EQ(ik.calls, 5);
    EXPECT_EQ(elsewhere.calls, 0);
}

TEST(Animator, SwappingTheSetRestartsFromItsDefaults) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kHitSet);
    rig.animator.SetFloat("animChange", 0.7f);
    StepFrames(rig.world, 1, 0.1);
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    // Holds straight after the assignment, with no frame in between.
    EXPECT_EQ(rig.animator.layerCount(), 1);
    rig.animator.runtimeAnimatorController = SetFrom(kHitSet);
    // Coming back to the earlier set does not bring back the 0.7 given before; parameters and
    // layer weights start from what the set declares.
    EXPECT_EQ(rig.animator.GetFloat("animChange"), 0.0f);
    EXPECT_EQ(rig.animator.GetLayerWeight(2), 0.0f);
    StepFrames(rig.world, 1, 0.1);
    // The swing set rotated the arm; the stand pose puts it where this set says.
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, -10}), 0.05f);
}

// An override controller lists the base set's clips in their order (Stand, Flinch, Stagger), each
// with an optional replacement. The second controller wraps the first and must carry its
// replacement along.
TEST(Animator, OverrideSetReplacesClipsAndStacks) {
    Rig rig;
    auto base = SetFrom(kHitSet, "HitBase");
    // FindClip returns a signed index, hence the cast.
    auto stagger = base->clips[static_cast<size_t>(base->FindClip("Stagger"))];
    auto stand = base->clips[static_cast<size_t>(base->FindClip("Stand"))];

    auto first = std::make_shared<AnimatorOverrideController>(base);
    auto list = first->GetOverrides();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].original, stand);
    EXPECT_EQ(list[0].replacement, nullptr);
    list[1].replacement = stagger; // the flinch now plays the stagger
    // Three although a single entry carries a replacement: the result counts the entries, not the
    // clips replaced.
    EXPECT_EQ(first->ApplyOverrides(list), 3);

    // Wrapping keeps the replacement made before.
    auto second = std::make_shared<AnimatorOverrideController>(first);
    EXPECT_EQ(second->GetOverrides()[1].replacement, stagger);
    rig.animator.runtimeAnimatorController = second;
    rig.animator.SetLayerWeight(2, 1);
    rig.animator.SetTrigger("hit");
    // Takes the transition; the following 0.2 s reach the stagger's plateau. The arm is then at
    // -10 - 40 = -50, and the spine keeps its 5 degrees because the flinch slot no longer plays
    // the flinch.
    StepFrames(rig.world, 1, 0.001);
    StepFrames(rig.world, 1, 0.2);
    EXPECT_LT(LocalAngleTo(rig.spine, {5, 0, 0}), 0.05f);
    EXPECT_LT(LocalAngleTo(rig.arm, {0, 0, -50}), 0.2f);

    // Replacing on a set that is already playing takes effect on the next frame.
    EXPECT_TRUE(second->Override("Stand", base->clips[1]));
    EXPECT_FALSE(second->Override("NoSuchClip", stand));
    // Half of the 0.5 s flinch is 0.25 s, on its plateau of 20 degrees. The replacement is played
    // as it is: the flinch put in for Stand is not exchanged for the stagger in turn.
    rig.animator.Play("Stand", 0, 0.5f);
    StepFrames(rig.world, 1, 0.001);
    EXPECT_LT(LocalAngleTo(rig.spine, {20, 0, 0}), 0.2f) << "the stance now plays the flinch, 20 degrees half way";
}

TEST(Animator, RunsInTheAnimationPhaseOfTheFrame) {
    Rig rig;
    rig.animator.runtimeAnimatorController = SetFrom(kSwingSet);
    // The test adds no system itself; the animator's presence in the world must have brought it
    // in.
    auto* system = rig.world.GetSystem<AnimationSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->animatorCount(), 1u);
    // Destruction takes effect with the next step, so the count is read after it.
    rig.world.Destroy(&rig.root);
    StepFrames(rig.world, 1, 0.1);
    EXPECT_EQ(system->animatorCount(), 0u);
    // One more frame with no animator left: it has nothing to compare and only needs to run
    // through.
    StepFrames(rig.world, 1, 0.1);
}
