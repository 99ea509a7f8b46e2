#pragma once
// The F1 debug overlay (Dear ImGui): frame rate and times, what the frame drew, the physics
// bodies, the level number and a level jump.

#include "frontends/desktop/PassTimer.hpp"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace ragdoll::desktop {

struct OverlayInfo {
    double fps = 0;
    double frameMs = 0;  // whole frame, measured over the last half second
    double updateMs = 0; // the world's step (game, physics, animation)
    double renderMs = 0; // our drawing, as the CPU sees it
    // Each pass's drawing time in milliseconds (RenderPass order); < 0 until the first measured frame.
    std::array<double, kRenderPassCount> passMs{-1, -1, -1, -1, -1};
    double physicsStepMs = -1; // one fixed step (FixedUpdate, physics, contacts); < 0 before the first
    int bodies = -1;           // < 0 when the world has no physics
    int meshDraws = 0, triangles = 0, lines = 0, particles = 0, uiElements = 0;
    int level = -1; // the player's level number; < 0 when the game has none
    std::vector<std::pair<std::string, std::string>> extra;
};

class DebugOverlay {
public:
    DebugOverlay() = default;
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool Init(SDL_Window* window, void* glContext, std::string& error);
    // True when the overlay used the event (the mouse over its window, typing into it).
    bool ProcessEvent(const SDL_Event& event);
    // Draws it when visible; `jump` is called with the level the person asked for.
    void Draw(const OverlayInfo& info, const std::function<void(int)>& jump);

    bool visible = false;

private:
    bool ready_ = false;
    int jumpTo_ = 1;
};

} // namespace ragdoll::desktop
