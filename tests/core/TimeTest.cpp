/*
 * Checks how the world turns real frame time into game time, fixed steps and due times. Clocked
 * notes the real time at which a delayed call, a game-time wait and a real-time wait complete, and
 * RunFor feeds the world even frames. The tests vary the time scale and frame length, then compare
 * those notes and the step counts with hand-worked values.
 */
#include "Probe.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Counts routine and delayed-call completions against real time.
class Clocked : public Component {
public:
    // The value -1 stands for "has not happened yet", since the clock itself starts at 0; the
    // tests check for it with a less-than-zero comparison.
    double pingRealTime = -1;
    double gameWaitRealTime = -1;
    double realWaitRealTime = -1;
    void Ping() { pingRealTime = world().time().unscaledTime; }
    Routine WaitGame(float s) {
        co_await Wait::Seconds(s);
        gameWaitRealTime = world().time().unscaledTime;
    }
    Routine WaitReal(float s) {
        co_await Wait::RealSeconds(s);
        realWaitRealTime = world().time().unscaledTime;
    }
    // Registers Ping under the name that the tests pass to Invoke.
    static void Reflect(TypeBuilder<Clocked>& t) { t.Method("Ping", &Clocked::Ping); }
};

void RunFor(World& w, double seconds, double fps = 60) {
    // Adding a half rounds to the nearest frame, so a product that lands just under a whole number
    // does not lose one: 0.6 s at 60 fps is 36 frames.
    int frames = static_cast<int>(seconds * fps + 0.5);
    for (int i = 0; i < frames; ++i) w.Step(1.0 / fps);
}

} // namespace

TEST(Time, TimeScaleZeroHoldsGameTimeButNotRealTime) {
    World world;
    auto& c = world.CreateObject("c").AddComponent<Clocked>();
    world.SetTimeScale(0);
    c.Invoke("Ping", 0.5f);
    c.StartRoutine(c.WaitGame(0.5f));
    c.StartRoutine(c.WaitReal(0.5f));
    RunFor(world, 2.0);
    EXPECT_LT(c.pingRealTime, 0) << "a delayed call is held at time scale 0";
    EXPECT_LT(c.gameWaitRealTime, 0) << "a game-time wait is held at time scale 0";
    EXPECT_NEAR(c.realWaitRealTime, 0.5, 1.5 / 60) << "a real-time wait goes on";
    EXPECT_EQ(world.time().time, 0.0);
    world.SetTimeScale(1);
    RunFor(world, 0.6);
    // Two real seconds passed at scale 0 without using up any of the delay, so the full 0.5 s
    // still had to run: 2.0 + 0.5 = 2.5. The margin allows a frame and a half.
    EXPECT_NEAR(c.pingRealTime, 2.5, 1.5 / 60);
    EXPECT_NEAR(c.gameWaitRealTime, 2.5, 1.5 / 60);
}

struct ScaledDelayCase {
    float timeScale;
    float delay;
    double expectedRealSeconds;
};

class ScaledDelay : public ::testing::TestWithParam<ScaledDelayCase> {};

TEST_P(ScaledDelay, FiresAfterDelayDividedByTimeScale) {
    const auto& p = GetParam();
    World world;
    auto& c = world.CreateObject("c").AddComponent<Clocked>();
    world.SetTimeScale(p.timeScale);
    c.Invoke("Ping", p.delay);
    c.StartRoutine(c.WaitGame(p.delay));
    RunFor(world, p.expectedRealSeconds + 0.5);
    // Fires on the first frame at or after the deadline.
    EXPECT_GE(c.pingRealTime, p.expectedRealSeconds - 1e-6);
    EXPECT_LT(c.pingRealTime, p.expectedRealSeconds + 1.0 / 60 + 1e-6);
    // The delayed call and the routine's wait must complete in the same frame, as both then read
    // the same clock value.
    EXPECT_NEAR(c.gameWaitRealTime, c.pingRealTime, 1e-9);
}

// The expected time is the delay divided by the scale, for example 0.7 / 0.4 = 1.75 real seconds.
INSTANTIATE_TEST_SUITE_P(Time, ScaledDelay,
                         ::testing::Values(ScaledDelayCase{1.0f, 0.7f, 0.7}, ScaledDelayCase{0.4f, 0.7f, 1.75},
                                           ScaledDelayCase{0.5f, 0.2f, 0.4}, ScaledDelayCase{2.0f, 1.0f, 0.5}));

struct StepCase {
    double frameSeconds;
    float timeScale;
    int expectedSteps; // on the first frame
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, StepsPerFrameFollowGameTime) {
    const auto& p = GetParam();
    Journal j; // outlives the world, whose teardown still reports OnDestroy
    World world;
    auto& probe = world.CreateObject("p").AddComponent<Probe>();
    world.SetTimeScale(p.timeScale);
    world.Step(p.frameSeconds);
    EXPECT_EQ(world.time().fixedStepsThisFrame, p.expectedSteps);
    EXPECT_EQ(probe.fixedUpdates, p.expectedSteps);
}

// Steps are whole multiples of 0.02 s of game time. At half speed a 0.1 s frame gives 0.05 s, or
// 2.5 steps, so 2 run; the capped stall gives 0.333 / 0.02 = 16.7, so 16 run.
INSTANTIATE_TEST_SUITE_P(Time, FixedSteps,
                         ::testing::Values(StepCase{0.02, 1, 1},     // one step a frame at 50 fps
                                           StepCase{1.0 / 60, 1, 0}, // short frame: time carried over
                                           StepCase{0.1, 1, 5},      // behind: several steps
                                           StepCase{0.1, 0.5f, 2},   // slow motion: fewer steps
                                           StepCase{0.1, 0, 0},      // paused game time: none
                                           StepCase{2.0, 1, 16}));   // a stall is capped at 1/3 s

TEST(Time, FrameTimeIsScaledAndFixedStepSeesFixedDelta) {
    // Both callbacks read the same deltaTime field, which has to hold the fixed step during
    // FixedUpdate and the scaled frame time during Update.
    struct Reader : Component {
        float fixedDelta = 0, frameDelta = 0;
        void FixedUpdate() override { fixedDelta = world().time().deltaTime; }
        void Update() override { frameDelta = world().time().deltaTime; }
    };
    World world;
    auto& r = world.CreateObject("r").AddComponent<Reader>();
    world.SetTimeScale(0.5f);
    // Half of 0.05 is 0.025 s of game time, just enough for one fixed step of 0.02; a shorter
    // frame would leave fixedDelta at 0.
    world.Step(0.05);
    EXPECT_FLOAT_EQ(r.frameDelta, 0.025f);
    EXPECT_FLOAT_EQ(r.fixedDelta, 0.02f);
    EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 0.05f);
    EXPECT_DOUBLE_EQ(world.time().unscaledTime, 0.05);
}
