/*
 * Tests coroutine routines that a component starts and the world resumes as it steps. Runner
 * writes a line to steps at each point its routines reach, and the tests compare or count those
 * lines after a number of world steps. They cover the kinds of wait, nesting, what a waiting
 * routine keeps alive, and the ways a routine ends: by finishing, by being stopped, or with its
 * object.
 */
#include "Probe.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Runner : public Component {
public:
    std::vector<std::string> steps;
    bool flag = false;

    // Writes before each wait, so the first line appears inside StartRoutine. Frames(2) gives
    // frame0 at once, frame1 on the first step and done on the second.
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("frame" + std::to_string(i));
            co_await Wait::NextFrame();
        }
        steps.push_back("done");
    }
    Routine UntilFlag() {
        // The condition captures the component by pointer, so the wait must not outlive it.
        co_await Wait::Until([this] { return flag; });
        steps.push_back("flag");
    }
    Routine Child() {
        steps.push_back("child-start");
        co_await Wait::NextFrame();
        steps.push_back("child-end");
    }
    Routine Parent() {
        steps.push_back("parent-start");
        // The parent goes on only once the child has run to its end, not at the child's first
        // wait.
        co_await Child();
        steps.push_back("parent-end");
    }
    // A condition that owns what it captures is named before the co_await.
    Routine OwningCondition(std::shared_ptr<bool> ready) {
        std::function<bool()> isReady = [ready] { return *ready; };
        co_await Wait::Until(isReady);
        steps.push_back("owned");
    }
    Routine EndOfFrame() {
        co_await Wait::EndOfFrame();
        steps.push_back("end-of-frame");
    }
    Routine StopsItself() {
        steps.push_back("before");
        // This stops the very routine that is executing. Its body still runs on to the next
        // co_await, so its frame has to stay valid until then.
        StopAllRoutines();
        co_await Wait::NextFrame();
        steps.push_back("after");
    }
    // Marks where LateUpdate falls in each step. It also adds a line per step while the component
    // is enabled, which is why many tests count or filter lines instead of comparing the whole
    // list.
    void LateUpdate() override { steps.push_back("late"); }
};

} // namespace

TEST(Routine, RunsToItsFirstWaitAtOnceThenOneStepPerFrame) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    RoutineHandle h = r.StartRoutine(r.Frames(2));
    EXPECT_EQ(r.steps, (std::vector<std::string>{"frame0"}));
    EXPECT_TRUE(world.routines().IsRunning(h));
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_FALSE(world.routines().IsRunning(h));
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "done"), 1);
}

TEST(Routine, WaitsForAConditionAndForANestedRoutine) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    r.StartRoutine(r.UntilFlag());
    r.StartRoutine(r.Parent());
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "flag"), 0);
    r.flag = true;
    world.Step(kFrame);
    std::vector<std::string> order;
    for (auto& s : r.steps)
        if (s != "late") order.push_back(s);
    // UntilFlag was started first but finishes last, since its flag is set only before the third
    // step.
    EXPECT_EQ(order, (std::vector<std::string>{"parent-start", "child-start", "child-end", "parent-end", "flag"}));
}

TEST(Routine, ANamedConditionKeepsWhatItOwnsAlive) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    auto ready = std::make_shared<bool>(false);
    r.StartRoutine(r.OwningCondition(ready));
    EXPECT_EQ(ready.use_count(), 4); // here, the parameter, the named condition and its copy in the wait
    world.Step(kFrame);
    *ready = true;
    world.Step(kFrame);
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "owned"), 1);
    world.Step(kFrame);
    // Only the test's own pointer is left: the finished routine has given up its parameter, the
    // named condition and the wait's copy.
    EXPECT_EQ(ready.use_count(), 1);
}

TEST(Routine, EndOfFrameRunsAfterLateUpdate) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    r.StartRoutine(r.EndOfFrame());
    world.Step(kFrame);
    EXPECT_EQ(r.steps, (std::vector<std::string>{"late", "end-of-frame"}));
}

TEST(Routine, RunsOnInADisabledComponent) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    r.StartRoutine(r.Frames(3));
    r.SetEnabled(false);
    for (int i = 0; i < 4; ++i) world.Step(kFrame);
    // Three waits need three steps, and the fourth is spare. The last line can be "done" only
    // because a disabled component gets no LateUpdate, which would otherwise add "late" after it.
    EXPECT_EQ(r.steps.back(), "done");
}

// The name serves both as the test's suffix and to pick the extra checks for one case. The action
// is a plain function pointer, so its lambdas cannot capture anything.
struct EndCase {
    const char* name;
    void (*end)(World&, GameObject&);
};

class RoutineEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RoutineEnds, WithItsOwnersObject) {
    World world;
    GameObject& go = world.CreateObject("r");
    auto& r = go.AddComponent<Runner>();
    // Points into the component, so it is read only in the deactivated case, where the object
    // still exists.
    std::vector<std::string>* steps = &r.steps;
    // A hundred waits cannot run out in three steps, so if the routine is gone, the action ended
    // it.
    RoutineHandle h = r.StartRoutine(r.Frames(100));
    world.Step(kFrame);
    GetParam().end(world, go);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_FALSE(world.routines().IsRunning(h));
    EXPECT_EQ(world.routines().runningCount(), 0u);
    if (std::string(GetParam().name) == "deactivated") {
        // The start gives frame0 and the first step adds frame1 and "late", three lines in all. A
        // routine that ran on would add frame2 and frame3 and pass the limit.
        EXPECT_LE(steps->size(), 4u);
        // Switching back on does not revive it.
        go.SetActive(true);
        size_t before = steps->size();
        world.Step(kFrame);
        EXPECT_EQ(std::count(steps->begin() + static_cast<long>(before), steps->end(), "frame3"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Routine, RoutineEnds,
                         ::testing::Values(EndCase{"deactivated", [](World&, GameObject& g) { g.SetActive(false); }},
                                           EndCase{"parentDeactivated",
                                                   [](World& w, GameObject& g) {
                                                       GameObject& p = w.CreateObject("parent");
                                                       g.transform().SetParent(&p.transform());
                                                       // Only the parent is switched off, so the routine
                                                       // must end because its object became inactive
                                                       // through the hierarchy.
                                                       p.SetActive(false);
                                                   }},
                                           EndCase{"destroyed", [](World& w, GameObject& g) { w.Destroy(&g); }}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Routine, StoppingItselfFromInsideIsSafe) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    // The routine runs to its first wait inside this call, so StopAllRoutines happens before
    // StartRoutine has returned a handle.
    r.StartRoutine(r.StopsItself());
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "after"), 0);
    EXPECT_EQ(world.routines().runningCount(), 0u);
}

TEST(Routine, StopOneLeavesTheOthers) {
    World world;
    auto& r = world.CreateObject("r").AddComponent<Runner>();
    RoutineHandle a = r.StartRoutine(r.Frames(5));
    RoutineHandle b = r.StartRoutine(r.UntilFlag());
    r.StopRoutine(a);
    // Stopping also clears the caller's handle, not just the routine behind it.
    EXPECT_FALSE(a.valid());
    EXPECT_TRUE(world.routines().IsRunning(b));
    r.flag = true;
    world.Step(kFrame);
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "flag"), 1);
    EXPECT_EQ(std::count(r.steps.begin(), r.steps.end(), "done"), 0);
}

TEST(Routine, CannotStartOnAnInactiveObject) {
    World world;
    GameObject& go = world.CreateObject("r");
    auto& r = go.AddComponent<Runner>();
    go.SetActive(false);
    // Set up before the refused start so that its message is captured.
    ScopedLogCapture log;
    RoutineHandle h = r.StartRoutine(r.Frames(1));
    EXPECT_FALSE(h.valid());
    // Calling Frames has already created the coroutine, yet its body has not run: that waits until
    // StartRoutine accepts it.
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(log->Contains("inactive"));
}
