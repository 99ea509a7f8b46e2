#pragma once
// The desktop front end: an SDL2 window with an OpenGL 3.3 core context that shows a world.
// Each frame it feeds the mouse to the input system as the touch (left button down, drag, up),
// steps the world by the real time since the last frame, draws the render list (not when an
// opaque UI panel hides the whole screen) and the UI, and waits out the rest of the frame at the
// application's frame-rate cap.
//
//   DesktopOptions options;            // 540 x 960, resizable
//   DesktopResult r = RunDesktop(world, options);
//   if (!r.opened) { /* no display or no OpenGL 3.3: r.error says which; run headless */ }

#include "frontends/desktop/DebugOverlay.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class World;
}

namespace ragdoll::desktop {

struct DesktopOptions {
    int width = 540; // portrait, like the phone
    int height = 960;
    bool resizable = true;
    std::string title = "Ragdoll";
    std::optional<std::filesystem::path> screenshot; // PNG of the last frame
    std::optional<int64_t> frames;                   // stop after this many frames
    std::optional<double> seconds;                   // stop after this much real time
    // Frames per second to cap at; unset follows the application facade (60 by default),
    // <= 0 runs uncapped (for measuring).
    std::optional<int> frameRateCap;
    bool showOverlay = false;   // F1 toggles it
    bool shadows = true;        // the sun's shadow map
    std::filesystem::path font; // empty: DejaVu Sans
};

struct DesktopHooks {
    // Advances the game by `realSeconds`; unset, the runner steps the world itself.
    std::function<void(double realSeconds)> frame;
    // Adds what the overlay should show about the game (level number, ...).
    std::function<void(OverlayInfo&)> describe;
    // The overlay's level jump.
    std::function<void(int level)> jumpToLevel;
    // Asked after each frame; true ends the run (the last frame is the screenshot).
    std::function<bool()> finished;
};

struct DesktopResult {
    bool opened = false; // the window and the OpenGL context came up
    std::string error;   // why not, or what failed later (screenshot)
    int64_t frames = 0;
    double realSeconds = 0;
    double averageFps = 0;
    bool screenshotWritten = false;
    // Each pass's drawing time in milliseconds a frame (RenderPass order), smoothed over the
    // measured frames; < 0 when none was measured, 0 for a pass that drew nothing.
    std::array<double, kRenderPassCount> passMs{-1, -1, -1, -1, -1};
    // Milliseconds a frame on average before the wait for the frame-rate cap: the game's update,
    // the drawing (the swap included: on a software renderer the pixels are drawn when the frame
    // is flushed, and it is shown), and the game thread's own CPU time in both (what is left
    // when other programs take turns on the machine's cores).
    double updateMs = 0, drawMs = 0, swapMs = 0, threadCpuMs = 0;
};

// Runs until the window is closed or the frame / time limit is reached. Never throws for a
// missing display: `opened` is false and `error` explains.
DesktopResult RunDesktop(engine::World& world, const DesktopOptions& options, const DesktopHooks& hooks = {});

} // namespace ragdoll::desktop
