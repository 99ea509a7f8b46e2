/*
 * Samples the easing curves as plain functions of progress, with no world or tween. The first test
 * runs over all listed curves and holds them to the shared end points; the second checks chosen
 * curves against worked values and overshoot.
 */
#include "platform/tween/Ease.hpp"

#include <gtest/gtest.h>

using namespace engine;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (auto& [ease, name] : EnumNames<Ease>::values) {
        EXPECT_EQ(EaseValue(ease, 0), 0) << name;
        EXPECT_EQ(EaseValue(ease, 1), 1) << name;
        // Just before the end a curve must already be near 1, so one that jumps there at the last
        // moment fails.
        EXPECT_NEAR(EaseValue(ease, 0.999f), 1, 0.05f) << name;
    }
}

TEST(Ease, ShapesInBetween) {
    const struct {
        Ease ease;
        float t, value;
    } table[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InCubic, 0.5f, 0.125f},    {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (auto& c : table) EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-5f) << EnumName(c.ease) << " at " << c.t;

    // Back and elastic overshoot the end on the way.
    float maxBack = 0, maxElastic = 0;
    for (int i = 1; i < 100; ++i) {
        maxBack = std::max(maxBack, EaseValue(Ease::OutBack, i / 100.0f));
        maxElastic = std::max(maxElastic, EaseValue(Ease::OutElastic, i / 100.0f));
    }
    EXPECT_GT(maxBack, 1.05f);
    EXPECT_GT(maxElastic, 1.05f);
}
