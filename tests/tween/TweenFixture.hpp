/*
 * Gives tween tests a world stepped in fixed frames and a linear float tween to observe.
 */
#pragma once

#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/tween/Tweens.hpp"

#include <gtest/gtest.h>

struct TweenFixture : ::testing::Test {
    engine::World world;
    engine::TweenSystem& tweens = world.System<engine::TweenSystem>();

    // Frames of 1/60 s until `seconds` of real time have passed.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so 0.1 s is 6 steps.
        for (int n = static_cast<int>(seconds * 60 + 0.5); n > 0; --n) world.Step(1.0 / 60.0);
    }

    engine::Tween FloatTween(float& value, float end, float duration) {
        // Both lambdas hold value by reference; it must outlive the tween's last update.
        return engine::DOTo(
                   world, [&value] { return value; }, [&value](float v) { value = v; }, end, duration)
            .SetEase(engine::Ease::Linear);
    }
};
