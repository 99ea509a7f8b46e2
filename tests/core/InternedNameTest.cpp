/*
 * Checks that equal texts give equal names whichever string type they are built from, and that
 * this still holds when several threads build the same names at once.
 */
#include "platform/core/InternedName.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace engine;

TEST(InternedName, EqualTextsAreOneNameAndReadBackAsMade) {
    InternedName a = std::string("mixamorig:LeftArm");
    InternedName b = "mixamorig:LeftArm";
    InternedName c = std::string_view("mixamorig:RightArm");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.view(), "mixamorig:LeftArm");
    EXPECT_TRUE(c == std::string_view("mixamorig:RightArm"));
    EXPECT_TRUE(InternedName().empty());
    EXPECT_TRUE(InternedName("").empty());
    EXPECT_EQ(InternedName(), InternedName(""));
}

TEST(InternedName, ThreadsMakingTheSameNamesAgreeOnThem) {
    // Content is read on loading threads while the main thread names its own muscles.
    constexpr int kThreads = 4, kNames = 200;
    // The outer vector gets its full size before the threads start and each thread appends only to
    // its own entry, so the test itself needs no lock.
    std::vector<std::vector<InternedName>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kNames; ++i) made[static_cast<size_t>(t)].push_back("interned-test-" + std::to_string(i));
        });
    for (std::thread& th : threads) th.join();
    for (int i = 0; i < kNames; ++i) {
        // The first thread's name is the reference that the other three must equal, after its text
        // has been checked.
        const InternedName first = made[0][static_cast<size_t>(i)];
        EXPECT_EQ(first.view(), "interned-test-" + std::to_string(i));
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(made[static_cast<size_t>(t)][static_cast<size_t>(i)], first);
    }
}
