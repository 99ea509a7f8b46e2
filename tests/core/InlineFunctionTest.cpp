// A callable kept in place: its captures live exactly as long as the function that holds them,
// through moves, reassignment and reset.

#include "platform/core/InlineFunction.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::InlineFunction;

TEST(InlineFunction, CapturesAreMovedAndDestroyedExactlyOnce) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    InlineFunction<int(int)> f = [held = std::move(held)](int x) { return *held + x; };
    ASSERT_TRUE(f);
    EXPECT_EQ(f(1), 8);
    EXPECT_EQ(watch.use_count(), 1);

    InlineFunction<int(int)> g = std::move(f);
    EXPECT_FALSE(f) << "moved from";
    EXPECT_EQ(g(2), 9);
    EXPECT_EQ(watch.use_count(), 1) << "moved, not copied";

    std::vector<InlineFunction<int(int)>> list;
    list.push_back(std::move(g));
    list.reserve(16); // moves the element again
    EXPECT_EQ(list[0](3), 10);
    EXPECT_EQ(watch.use_count(), 1);

    list[0] = [](int x) { return -x; }; // the old captures go
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(list[0](3), -3);
    list[0].Reset();
    EXPECT_FALSE(list[0]);
}

TEST(InlineFunction, ArgumentsAndMutableStateReachTheCallable) {
    std::string seen;
    InlineFunction<void(const std::string&)> f = [&seen, calls = 0](const std::string& s) mutable {
        seen += s + std::to_string(++calls);
    };
    f("a");
    f("b");
    EXPECT_EQ(seen, "a1b2");
}

} // namespace
