#pragma once
// What the engine costs on top of the library it wraps: an engine scene and a scene written
// directly on the library, with the same content, timed against each other in one run.
//
// They run in alternating blocks of steps. Inside a block each side runs warm, as it would
// alone in a game; stepping them turn about instead measures both with caches the other side
// has just filled with its own data, which says more about the pair than about either. The
// blocks alternate often enough (about 100 times a second) that drifts of a shared machine
// (load, clock) reach both sides alike. Each block starts with one untimed step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Each step function runs one frame and returns the physics steps it took (an engine frame
// may take several; a bare step takes one). Reports, as counters:
//   "ratio"            engine time per physics step over bare time per physics step, the median
//                      over pairs of neighbouring blocks: a pair ran under the same conditions,
//                      and a pair that a burst of load from elsewhere hit counts once, not by
//                      how long it took;
//   "meanRatio"        the same over the whole run's totals, for comparison;
//   "engineMsPerStep", "bareMsPerStep" (whole-run means) and "stepsPerBlock".
template <class EngineStep, class BareStep>
void MeasureEngineOverBare(benchmark::State& state, EngineStep&& engineStep, BareStep&& bareStep, double blockSeconds = 0.02) {
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };

    Clock::time_point probe = Clock::now();
    engineStep();
    int block = std::clamp(static_cast<int>(blockSeconds / std::max(since(probe), 1e-7)), 8, 1000);

    double engineSeconds = 0, bareSeconds = 0;
    int64_t engineSteps = 0, bareSteps = 0;
    std::vector<double> pairRatios;
    // Runs one block; returns its seconds per physics step.
    auto runBlock = [block, &since](auto& step, double& seconds, int64_t& steps) {
        step();
        int64_t taken = 0;
        Clock::time_point start = Clock::now();
        for (int i = 0; i < block; ++i) taken += step();
        double s = since(start);
        seconds += s;
        steps += taken;
        return taken > 0 ? s / static_cast<double>(taken) : 0.0;
    };
    for (auto _ : state) {
        double engine = runBlock(engineStep, engineSeconds, engineSteps);
        double bare = runBlock(bareStep, bareSeconds, bareSteps);
        if (bare > 0) pairRatios.push_back(engine / bare);
    }
    double enginePerStep = engineSteps > 0 ? engineSeconds / static_cast<double>(engineSteps) : 0;
    double barePerStep = bareSteps > 0 ? bareSeconds / static_cast<double>(bareSteps) : 0;
    double median = 0;
    if (!pairRatios.empty()) {
        auto mid = pairRatios.begin() + static_cast<std::ptrdiff_t>(pairRatios.size() / 2);
        std::nth_element(pairRatios.begin(), mid, pairRatios.end());
        median = *mid;
    }
    state.counters["ratio"] = median;
    state.counters["meanRatio"] = barePerStep > 0 ? enginePerStep / barePerStep : 0;
    state.counters["engineMsPerStep"] = enginePerStep * 1e3;
    state.counters["bareMsPerStep"] = barePerStep * 1e3;
    state.counters["stepsPerBlock"] = block;
}

} // namespace bench
