// The main-thread queue keeps its places for reuse: a place run once and kept again must wait for
// its new worker as a fresh one would, and carry nothing of what it ran before.

#include "platform/core/MainThreadQueue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using engine::MainThreadQueue;

TEST(MainThreadQueue, APlaceKeptAgainWaitsForItsNewWorkerAndRunsOnlyItsNewWork) {
    MainThreadQueue queue;
    std::vector<int> ran;
    for (int round = 0; round < 3; ++round) {
        // The round's place reuses the last round's, run and handed back by the drain.
        MainThreadQueue::Completion late = queue.Expect(round + 1.0);
        MainThreadQueue::Completion dropped = queue.Expect(round + 1.0);
        std::thread worker([&, round, done = std::move(late)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done.Deliver([&ran, round] { ran.push_back(round); });
        });
        dropped = {}; // finished empty: nothing of an earlier round runs in its place
        queue.Drain(round + 0.5);
        EXPECT_EQ(ran.size(), static_cast<size_t>(round)) << "not due yet";
        queue.Drain(round + 1.0); // waits for the worker
        ASSERT_EQ(ran.size(), static_cast<size_t>(round + 1)) << "round " << round;
        EXPECT_EQ(ran.back(), round);
        worker.join();
        EXPECT_TRUE(queue.Empty());
    }
}

TEST(MainThreadQueue, PlacesRunByDueTimeThenInTheOrderTheyWereKept) {
    MainThreadQueue queue;
    std::vector<char> ran;
    auto c = queue.Expect(2.0);
    auto a = queue.Expect(1.0);
    auto b = queue.Expect(1.0);
    queue.PostAt(0.5, [&] { ran.push_back('t'); }); // a timer due before places kept earlier
    queue.Post([&] { ran.push_back('p'); });
    b.Deliver([&] { ran.push_back('b'); });
    c.Deliver([&] { ran.push_back('c'); });
    a.Deliver([&] { ran.push_back('a'); });
    queue.Drain(1.0);
    EXPECT_EQ(ran, (std::vector<char>{'t', 'a', 'b', 'p'}));
    queue.Drain(2.0);
    EXPECT_EQ(ran.back(), 'c');
}

} // namespace
