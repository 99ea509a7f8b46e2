// The animation module's share of a ragdoll frame, apart from the physics step: N standing
// ragdolls built by the ragdoll builder, playing the idle set.
//   AnimatorEvaluate: every animator of the scene (body and eyes) advanced one frame.
//   MuscleRigFixedUpdate: every rig's drive and pin for one physics step, after the animators
//   moved the targets (that part is not timed). Bodies are not simulated here, so this is the
//   rig's own cost: reading the targets, the joint targets and the pin velocity changes.

#include "platform/animation/Animator.hpp"
#include "platform/physanim/MuscleRig.hpp"

#include "common/StandingRagdolls.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace engine;

constexpr float kDt = 0.02f;

struct Scene {
    World world;
    std::vector<humanoid::RagdollParts> ragdolls;

    explicit Scene(int n) : ragdolls(bench::BuildStandingRagdolls(world, n)) {
        for (int i = 0; i < 25; ++i) world.Step(kDt); // settled and playing
    }
    void Animate() {
        for (const humanoid::RagdollParts& r : ragdolls) {
            r.animator->Evaluate(kDt);
            if (r.eyesAnimator) r.eyesAnimator->Evaluate(kDt);
        }
    }
};

void BM_AnimatorEvaluate(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Animate();
    state.counters["animators"] = static_cast<double>(2 * state.range(0));
}
BENCHMARK(BM_AnimatorEvaluate)->Arg(1)->Arg(10)->Arg(160)->Unit(benchmark::kMicrosecond);

void BM_MuscleRigFixedUpdate(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        scene.Animate();
        auto t0 = Clock::now();
        for (const humanoid::RagdollParts& r : scene.ragdolls) r.rig->FixedUpdate();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["muscles"] = static_cast<double>(15 * state.range(0));
}
BENCHMARK(BM_MuscleRigFixedUpdate)->Arg(1)->Arg(10)->Arg(160)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
