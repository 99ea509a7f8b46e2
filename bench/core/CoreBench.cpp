// What the engine itself costs: frames of updating components, and scheduling delayed calls
// and routines.

#include "platform/core/Core.hpp"

#include <benchmark/benchmark.h>

#include <vector>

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

// Reads a buffer larger than a core's own caches, as the physics step does between two uses
// of the transforms, so their cache lines come from the shared cache as they do in a game.
void EvictCaches() {
    static std::vector<uint64_t> junk(1u << 19); // 4 MB
    uint64_t sum = 0;
    for (size_t i = 0; i < junk.size(); i += 8) sum += junk[i]++;
    benchmark::DoNotOptimize(sum);
}

// Starts a timed iteration with cold caches (the eviction is not timed) and moves the
// animation time `t` on.
void ColdIteration(benchmark::State& state, float& t) {
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    t += 0.01f;
}

// The physics write-back: every body's world pose set under one unmoving parent.
void BM_TransformSetWorldPoseOfBodies(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    Transform& parent = world.CreateObject("puppet").transform();
    std::vector<Transform*> bodies;
    for (int i = 0; i < n; ++i) {
        GameObject& o = world.CreateObject("body", &parent);
        world.CreateObject("part", &o.transform()); // a child that nobody reads, as the bones' items
        bodies.push_back(&o.transform());
    }
    float t = 0;
    for (auto _ : state) {
        ColdIteration(state, t);
        for (int i = 0; i < n; ++i)
            bodies[static_cast<size_t>(i)]->SetPositionAndRotation({static_cast<float>(i), t, 0},
                                                                   Quat::Euler(0, t * 10 + static_cast<float>(i), 0));
        uint32_t v = 0;
        for (Transform* b : bodies) v += b->changeVersion();
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformSetWorldPoseOfBodies)->Arg(2400)->Unit(benchmark::kMicrosecond);

// The animated skeletons: local rotations written down a chain, then every bone's world pose read.
void BM_TransformPoseAndReadSkeletons(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    constexpr int kBones = 19;
    std::vector<Transform*> bones;
    for (int s = 0; s < n; ++s) {
        Transform* parent = &world.CreateObject("character").transform();
        Transform* hips = nullptr;
        for (int b = 0; b < kBones; ++b) {
            // A chain of four from the hips, the other fifteen bones hanging off the hips.
            Transform* at = b == 0 ? parent : (b < 4 ? bones.back() : hips);
            GameObject& o = world.CreateObject("bone", at);
            o.transform().SetLocalPosition({0, 0.1f, 0});
            if (b == 0) hips = &o.transform();
            bones.push_back(&o.transform());
        }
    }
    float t = 0;
    for (auto _ : state) {
        ColdIteration(state, t);
        for (size_t i = 0; i < bones.size(); ++i) bones[i]->SetLocalRotation(Quat::Euler(t, static_cast<float>(i), 0));
        Vec3 sum;
        for (Transform* b : bones) sum += b->position();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bones.size()));
}
BENCHMARK(BM_TransformPoseAndReadSkeletons)->Arg(160)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
