/*
 * Wraps Dear ImGui's context and its SDL and OpenGL backends around a single debug window. Init
 * must succeed first: it sets ready_, without which events, drawing and teardown do nothing.
 * Events then feed ImGui before Draw builds and renders the window from the caller's numbers. The
 * `visible` flag is flipped from outside and also gates events and drawing.
 */
#include "frontends/desktop/DebugOverlay.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <string>

namespace ragdoll::desktop {

// Shuts the backends down before the context they live in. The OpenGL context must still exist
// here, so the overlay has to be destroyed before the window's owner.
DebugOverlay::~DebugOverlay() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool DebugOverlay::Init(SDL_Window* window, void* glContext, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // no imgui.ini next to the game
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the debug overlay could not start";
        ImGui::DestroyContext();
        return false;
    }
    ready_ = true;
    return true;
}

// ImGui works out the capture flags when a frame begins, so the answer reflects the last Draw.
// While hidden nothing is consumed, and input goes on to the game.
bool DebugOverlay::ProcessEvent(const SDL_Event& event) {
    if (!ready_ || !visible) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN:
    case SDL_KEYUP: return io.WantCaptureKeyboard;
    default: return false;
    }
}

// Returns before any NewFrame call when hidden, so each ImGui frame begun here also reaches
// Render.
void DebugOverlay::Draw(const OverlayInfo& info, const std::function<void(int)>& jump) {
    if (!ready_ || !visible) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Applies only at first appearance; after that the window stays where it was dragged.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Debug (F1)", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("%.1f fps  (%.2f ms a frame)", info.fps, info.frameMs);
    ImGui::Text("update %.2f ms   render %.2f ms", info.updateMs, info.renderMs);
    // EndTable may be called only when BeginTable returned true, unlike End below, which must
    // always match Begin.
    if (ImGui::BeginTable("passes", 2, ImGuiTableFlags_SizingFixedFit)) {
        for (int p = 0; p < kRenderPassCount; ++p) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(std::string(RenderPassName(static_cast<RenderPass>(p))).c_str());
            ImGui::TableNextColumn();
            const double ms = info.passMs[static_cast<size_t>(p)];
            if (ms >= 0) ImGui::Text("%6.2f ms", ms);
            else ImGui::TextDisabled("  --");
        }
        ImGui::EndTable();
    }
    if (info.physicsStepMs >= 0) ImGui::Text("physics step %.2f ms", info.physicsStepMs);
    else ImGui::TextDisabled("physics step: none ran yet");
    if (info.bodies >= 0) ImGui::Text("bodies %d", info.bodies);
    ImGui::Text("meshes %d (%d triangles drawn)  lines %d", info.meshDraws, info.triangles, info.lines);
    ImGui::Text("particles %d  ui %d", info.particles, info.uiElements);
    for (const auto& [k, v] : info.extra) ImGui::Text("%s %s", k.c_str(), v.c_str());
    if (info.level >= 0) {
        ImGui::Separator();
        ImGui::Text("level %d", info.level);
        if (jump) {
            ImGui::SetNextItemWidth(90);
            ImGui::InputInt("##level", &jumpTo_);
            // Levels count from one here, so typing 0 or -5 snaps back to 1. There is no upper
            // limit.
            if (jumpTo_ < 1) jumpTo_ = 1;
            ImGui::SameLine();
            // Runs the callback at once, in the middle of the ImGui frame, so `jump` must not call
            // Draw itself.
            if (ImGui::Button("Jump to level")) jump(jumpTo_);
        }
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace ragdoll::desktop
