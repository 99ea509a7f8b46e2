#pragma once
// The world's clocks. Game time is scaled by timeScale and capped per frame; real time is not.

#include <cstdint>

namespace engine {

struct TimeSettings {
    float fixedDeltaTime = 0.02f;        // one physics step, in game seconds
    float maximumDeltaTime = 0.3333333f; // cap on one frame's game time, so a stall cannot explode the step count
    float timeScale = 1.0f;
};

struct TimeState {
    float deltaTime = 0;         // this frame's game time (fixedDeltaTime inside a physics step)
    float unscaledDeltaTime = 0; // this frame's real time
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;
    float timeScale = 1.0f;
    double time = 0;         // game seconds since the world started
    double fixedTime = 0;    // game time of the last physics step
    double unscaledTime = 0; // real seconds since the world started
    int64_t frameCount = 0;
    int fixedStepsThisFrame = 0;
    bool inFixedStep = false;
};

} // namespace engine
