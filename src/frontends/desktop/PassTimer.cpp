/*
 * Times passes by charging the span between two glFinish calls to the pass marked at the start of
 * that span. In unmeasured frames Mark and EndFrame return at once.
 */
#include "frontends/desktop/PassTimer.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

namespace ragdoll::desktop {

namespace {
double Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }
} // namespace

std::string_view RenderPassName(RenderPass pass) {
    switch (pass) {
    case RenderPass::Shadow: return "shadow";
    case RenderPass::Scene: return "scene";
    case RenderPass::Effects: return "lines and particles";
    case RenderPass::Ui: return "ui";
    case RenderPass::Overlay: return "overlay";
    }
    return "?";
}

void PassTimer::BeginFrame() {
    measuring_ = frame_++ % kSampleEvery == 0;
    current_ = -1;
    if (!measuring_) return;
    sum_.fill(0);
    glFinish(); // the previous frame's drawing is not this frame's
    since_ = Now();
}

void PassTimer::Split() {
    glFinish();
    const double now = Now();
    // Before the first Mark current_ is -1, so that time is dropped; a pass marked twice adds up.
    if (current_ >= 0) sum_[static_cast<size_t>(current_)] += (now - since_) * 1000.0;
    since_ = now;
}

void PassTimer::Mark(RenderPass pass) {
    if (!measuring_) return;
    Split();
    current_ = static_cast<int>(pass);
}

void PassTimer::EndFrame() {
    if (!measuring_) return;
    Split();
    // The first sample is taken whole, later ones weigh a fifth: 10 ms followed by 20 ms gives 12.
    for (size_t p = 0; p < sum_.size(); ++p) ms_[p] = ms_[p] < 0 ? sum_[p] : ms_[p] * 0.8 + sum_[p] * 0.2;
    measuring_ = false;
    current_ = -1;
}

} // namespace ragdoll::desktop
