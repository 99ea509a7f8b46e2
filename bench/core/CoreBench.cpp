// What the engine itself costs: frames of updating components, and scheduling delayed calls
// and routines.

#include "platform/core/Core.hpp"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0;
    void Update() override {
        angle += 90.0f * world().time().deltaTime;
        transform().SetLocalRotation(Quat::Euler(0, angle, 0));
    }
    void Tick() { angle += 1; }
    Routine Wait() { co_await Wait::Seconds(1000.0f); }
    static void Reflect(TypeBuilder<Spinner>& t) { t.Method("Tick", &Spinner::Tick); }
};

void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("spinner").AddComponent<Spinner>();
    world.Step(1.0 / 60);
    for (auto _ : state) world.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ScheduleDelayedCalls(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        World world;
        auto& s = world.CreateObject("s").AddComponent<Spinner>();
        for (int i = 0; i < n; ++i) s.Invoke("Tick", 0.5f + 0.0001f * static_cast<float>(i));
        world.Step(1.0 / 60);
        benchmark::DoNotOptimize(world.invoker().pendingCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScheduleDelayedCalls)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StartRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        World world;
        auto& s = world.CreateObject("s").AddComponent<Spinner>();
        for (int i = 0; i < n; ++i) s.StartRoutine(s.Wait());
        world.Step(1.0 / 60);
        benchmark::DoNotOptimize(world.routines().runningCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StartRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
