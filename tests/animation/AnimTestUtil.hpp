#pragma once
// Small helpers for the animation tests: sets written inline, and angle checks.

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/World.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace animtest {

inline std::shared_ptr<engine::AnimationSet> SetFrom(const char* jsonText, const std::string& name = "Inline") {
    std::string error;
    auto set = engine::AnimationLibrary::Global().Parse(nlohmann::json::parse(jsonText), name, &error);
    EXPECT_TRUE(set) << error;
    return set;
}

// Degrees between a bone's local rotation and Euler angles.
inline float LocalAngleTo(const engine::Transform& t, engine::Vec3 euler) {
    return engine::Quat::Angle(t.localRotation(), engine::Quat::Euler(euler));
}

inline void StepFrames(engine::World& w, int frames, double dt) {
    for (int i = 0; i < frames; ++i) w.Step(dt);
}

} // namespace animtest
