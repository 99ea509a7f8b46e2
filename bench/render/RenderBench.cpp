// The window bends every skinned body on the CPU once a frame; this is that loop's cost for one
// humanoid body, the fine mesh (range 0) and the coarse one drawn when it is small (range 1).
// Ten bodies a frame are ten of these.

#include "frontends/desktop/CpuSkinning.hpp"
#include "platform/physanim/HumanoidLook.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace engine;

void BM_CpuSkinBody(benchmark::State& state) {
    auto body = humanoid::MakeBodyMesh(state.range(0) == 0 ? humanoid::kBodyCell : humanoid::kShadowCell);
    ragdoll::desktop::SkinSource source;
    source.Build(*body);
    const size_t bones = body->bindposes().size();
    std::vector<Mat4> matrices;
    for (size_t i = 0; i < bones; ++i) matrices.push_back(Mat4::TRS({0.01f * static_cast<float>(i), 0, 0}, Quat::Euler(0, 5.0f * static_cast<float>(i), 0), Vec3::One()));
    std::vector<Color> glows(bones, Color::Black());
    std::vector<float> out;
    for (auto _ : state) {
        ragdoll::desktop::SkinStream(source, matrices.data(), glows.data(), static_cast<uint32_t>(bones), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = static_cast<double>(source.size());
}
BENCHMARK(BM_CpuSkinBody)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
