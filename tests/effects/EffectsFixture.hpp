#pragma once
// A world with the render and audio systems, every effects type registered, and a clock that
// steps it in even frames.

#include "game/effects/RegisterEffectsTypes.hpp"

#include "platform/audio/AudioSystem.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Render.hpp"

#include <gtest/gtest.h>

struct EffectsFixture : ::testing::Test {
    engine::World world;

    EffectsFixture() {
        engine::RegisterRenderTypes();
        engine::RegisterAudioTypes();
        game::RegisterEffectsTypes();
        world.System<engine::RenderSystem>();
    }

    // Steps `seconds` of game time in frames of `dt`.
    void Run(double seconds, double dt = 1.0 / 60.0) {
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i) world.Step(dt);
    }

    engine::Camera& MakeMainCamera() {
        engine::GameObject& go = world.CreateObject("Main Camera");
        go.tag = "MainCamera";
        return go.AddComponent<engine::Camera>();
    }
};
