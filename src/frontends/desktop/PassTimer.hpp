#pragma once
// How long each pass of a frame takes to draw (the sun's shadow map, the lit scene, the effects'
// lines and particles, the UI, the debug overlay). Every few frames one frame is measured: at
// each pass boundary the timer waits for OpenGL to finish what it was given (glFinish) and reads
// the clock, so the time is the pass's drawing on any driver, the software renderer's deferred
// rasterisation included (GPU timestamp queries there only see commands being queued). The other
// frames run without waiting.
//
//   timer.BeginFrame();
//   timer.Mark(RenderPass::Shadow);  ... draw ...
//   timer.Mark(RenderPass::Scene);   ... draw ...
//   timer.EndFrame();
//   double ms = timer.Ms(RenderPass::Shadow);

#include <array>
#include <cstdint>
#include <string_view>

namespace ragdoll::desktop {

enum class RenderPass { Shadow, Scene, Effects, Ui, Overlay };
inline constexpr int kRenderPassCount = 5;
std::string_view RenderPassName(RenderPass pass);

class PassTimer {
public:
    // One frame in this many is measured.
    static constexpr int kSampleEvery = 8;

    void BeginFrame();
    // What is drawn from here on counts to `pass`, until the next mark or the end of the frame.
    void Mark(RenderPass pass);
    void EndFrame();

    // Milliseconds of `pass` in a frame, smoothed over the measured frames; -1 before the first.
    double Ms(RenderPass pass) const { return ms_[static_cast<size_t>(pass)]; }
    bool measuring() const { return measuring_; }

private:
    void Split(); // waits for the drawing so far and gives its time to the current pass

    std::array<double, kRenderPassCount> ms_{-1, -1, -1, -1, -1};
    std::array<double, kRenderPassCount> sum_{};
    int64_t frame_ = 0;
    int current_ = -1;
    double since_ = 0;
    bool measuring_ = false;
};

} // namespace ragdoll::desktop
