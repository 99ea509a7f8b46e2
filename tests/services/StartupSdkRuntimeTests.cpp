// The simulated SDKs' calls: work on service threads, completions seen on the frame the game's
// clock fixes, whatever the threads' speed; continuations on a service thread with what they post
// run in the same drain; nothing is delivered once the runtime is gone. Run under ThreadSanitizer
// too (the tsan preset).

#include "platform/app/Application.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::sdk::SdkRuntime;
using engine::sdk::ServiceThread;

struct Seen {
    std::string what;
    int64_t frame;
};

class SdkRuntimeTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::vector<Seen> seen; // main thread only
    std::thread::id mainId = std::this_thread::get_id();

    SdkRuntime& runtime() { return SdkRuntime::Of(*world); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(0.1); // 10 frames a second of virtual time
    }
    void Saw(std::string what) {
        EXPECT_EQ(std::this_thread::get_id(), mainId) << what;
        seen.push_back({std::move(what), world->time().frameCount});
    }
};

// Slow and fast workers alike: the result is seen on the first frame whose clock reaches the due
// time, and results due together come in the order the calls were made.
TEST_F(SdkRuntimeTest, CompletionsLandOnTheFrameTheClockFixesInCallOrder) {
    struct Case {
        std::string name;
        double latency;
        int workMs; // how long the worker takes, in real milliseconds
    };
    const std::vector<Case> cases = {
        {"slow worker, short latency", 0.25, 120}, // the main thread waits for it on frame 3
        {"fast worker, same latency", 0.25, 0},
        {"instant", 0.0, 0},
        {"long latency", 1.05, 5},
    };
    Frames(1); // clock at 0.1 s, frame 1
    for (const Case& c : cases) {
        auto thread = std::make_shared<ServiceThread>(c.name);
        runtime().Call<int>(
            thread, c.latency,
            [ms = c.workMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return ms;
            },
            [this, name = c.name, thread](int) { Saw(name); });
    }
    Frames(12);
    ASSERT_EQ(seen.size(), cases.size());
    EXPECT_EQ(seen[0].what, "instant");
    EXPECT_EQ(seen[0].frame, 2);
    EXPECT_EQ(seen[1].what, "slow worker, short latency"); // called first, due with the next
    EXPECT_EQ(seen[1].frame, 4);                           // 0.1 + 0.25 = 0.35 s: frame 4 (0.4 s)
    EXPECT_EQ(seen[2].what, "fast worker, same latency");
    EXPECT_EQ(seen[2].frame, 4);
    EXPECT_EQ(seen[3].what, "long latency");
    EXPECT_EQ(seen[3].frame, 12); // 1.15 s
}

// An SDK that calls back on its own thread: the continuation runs there, at the due time, and the
// work it hands to the main thread runs in that same frame's drain, in order.
TEST_F(SdkRuntimeTest, ContinuationsOnTheServiceThreadPostIntoTheDueFrame) {
    auto thread = std::make_shared<ServiceThread>("analytics");
    std::atomic<bool> onServiceThread{false};
    for (int i = 0; i < 3; ++i) {
        runtime().CallBack<int>(
            thread, 0.3, [i] { return i; },
            [this, thread, &onServiceThread](int value) {
                onServiceThread = thread->IsThisThread();
                world->mainThread().Post([this, value] { Saw("first " + std::to_string(value)); });
                world->mainThread().Post([this, value] { Saw("then " + std::to_string(value)); });
            });
    }
    Frames(2);
    EXPECT_TRUE(seen.empty());
    Frames(1); // 0.3 s
    EXPECT_TRUE(onServiceThread);
    ASSERT_EQ(seen.size(), 6u);
    const char* order[] = {"first 0", "then 0", "first 1", "then 1", "first 2", "then 2"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].what, order[i]);
        EXPECT_EQ(seen[i].frame, 3);
    }
}

// Timers count on the unscaled clock: a time scale of 0 (a menu open) does not hold a download.
TEST_F(SdkRuntimeTest, TimersRunOnTheUnscaledClock) {
    world->SetTimeScale(0);
    runtime().After(0.5, [this] { Saw("timeout"); });
    Frames(4);
    EXPECT_TRUE(seen.empty());
    Frames(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].frame, 5);
}

// The world ends with calls in flight and a worker still busy: nothing is delivered, nothing
// hangs, and the threads are joined.
TEST_F(SdkRuntimeTest, EndingTheWorldDropsCallsInFlight) {
    auto delivered = std::make_shared<std::atomic<int>>(0);
    auto thread = std::make_shared<ServiceThread>("remote config");
    {
        for (int i = 0; i < 5; ++i)
            runtime().Call<int>(
                thread, 0.2,
                [] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return 1;
                },
                [delivered](int) { ++*delivered; });
        runtime().After(0.2, [delivered] { ++*delivered; });
    }
    Frames(1);
    world.reset();
    thread.reset(); // drops what it has not started and joins
    EXPECT_EQ(*delivered, 0);
}

// Offline is the application's reachability, as every service sees it.
TEST_F(SdkRuntimeTest, OnlineFollowsTheApplicationsReachability) {
    auto& app = world->AddSystem<engine::Application>(*world);
    EXPECT_TRUE(runtime().Online());
    app.SetInternetReachability(engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(runtime().Online());
}

} // namespace
