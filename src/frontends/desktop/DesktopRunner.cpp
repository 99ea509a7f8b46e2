#include "frontends/desktop/DesktopRunner.hpp"

#include "frontends/desktop/AudioDevice.hpp"
#include "frontends/desktop/Font.hpp"
#include "frontends/desktop/SceneRenderer.hpp"
#include "frontends/desktop/Screenshot.hpp"
#include "frontends/desktop/UiRenderer.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/FreeMemory.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/storage/KeyValueStore.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/UiSystem.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace ragdoll::desktop {

namespace {

// SDL's window and context, released in the right order however the run ends.
struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlStarted = false;
    ~SdlWindow() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_Quit();
    }
};

double Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// Seconds of CPU the calling thread has used.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sleeps until `deadline` (seconds on Now's clock): coarse sleeps, then a short spin.
void WaitUntil(double deadline) {
    for (;;) {
        double left = deadline - Now();
        if (left <= 0) return;
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
}

bool OpenWindow(SdlWindow& w, const DesktopOptions& o, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display for the window (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    w.sdlStarted = true;
    // Without a display SDL may fall back to drawing off screen; nobody would see that window,
    // so it counts as no display unless asked for (SDL_VIDEODRIVER=offscreen, for screenshots).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        error = "no display for the window (SDL found only its " + driver + " video driver)";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0); // an opaque window whatever the shaders write to alpha
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o.width),
                                std::max(1, o.height), flags);
    if (!w.window) {
        error = std::string("the window could not be created (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        error = std::string("no OpenGL 3.3 core context (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    SDL_GL_MakeCurrent(w.window, w.context);
    SDL_GL_SetSwapInterval(0); // we pace frames ourselves, at the application's cap
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    return true;
}

// Times the world's physics steps from outside: added after the engine's systems, its hook runs
// at the end of each fixed step, so the time since the previous step's end (or the frame's
// start) is one step: the FixedUpdate callbacks, the physics simulation and its contact
// callbacks.
class StepTimer final : public engine::WorldSystem {
public:
    explicit StepTimer(engine::World&) {}
    void BeginFrame() {
        last_ = Now();
        steps_ = 0;
        total_ = 0;
    }
    void OnFixedStep(float) override {
        double now = Now();
        total_ += now - last_;
        last_ = now;
        ++steps_;
    }
    // Milliseconds per step this frame, or -1 when no step ran.
    double StepMs() const { return steps_ ? total_ * 1000.0 / steps_ : -1.0; }

private:
    double last_ = 0, total_ = 0;
    int steps_ = 0;
};

// The mouse is the touch: finger 0, screen pixels with the origin bottom-left.
struct MouseTouch {
    bool down = false;
    engine::Vec2 ToScreen(SDL_Window* window, int x, int y) const {
        int ww = 1, wh = 1, fw = 1, fh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &fw, &fh);
        float sx = static_cast<float>(fw) / static_cast<float>(std::max(1, ww));
        float sy = static_cast<float>(fh) / static_cast<float>(std::max(1, wh));
        return {static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
    }
};

} // namespace

DesktopResult RunDesktop(engine::World& world, const DesktopOptions& o, const DesktopHooks& hooks) {
    DesktopResult result;
    // The software renderer allocates and frees its vertex buffers around every draw; handed back
    // at once, the next draw faults the pages in again (a tenth of the game thread's time).
    engine::KeepFreedMemory(16 << 20, 32 << 20);
    SdlWindow sdl;
    if (!OpenWindow(sdl, o, result.error)) return result;
    AudioDevice sound;
    sound.Open();

    std::string error;
    auto font = Font::Load(o.font.empty() ? std::filesystem::path(Font::kDefaultPath) : o.font, error);
    SceneRenderer scene;
    UiRenderer uiRenderer;
    if (!font || !scene.Init(error) || !uiRenderer.Init(*font, error)) {
        result.error = error;
        return result;
    }
    scene.shadowsEnabled = o.shadows;
    PassTimer passTimer;
    scene.timer = &passTimer;
    DebugOverlay overlay;
    if (!overlay.Init(sdl.window, sdl.context, error)) engine::Log::Warning("Desktop: ", error);
    overlay.visible = o.showOverlay;
    result.opened = true;
    engine::Log::Info("Desktop window ", o.width, "x", o.height, " (", SDL_GetCurrentVideoDriver(), "), OpenGL ",
                      reinterpret_cast<const char*>(glGetString(GL_VERSION)), " on ",
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    auto& render = world.System<engine::RenderSystem>();
    auto& input = world.System<engine::InputSystem>();
    auto& ui = world.System<engine::UiSystem>();
    auto& stepTimer = world.System<StepTimer>();
    UiBatch batch(*font);
    std::vector<engine::UiElement> elements; // this frame's visible UI, its room kept
    MouseTouch mouse;
    SDL_StartTextInput();

    const double start = Now();
    double last = start, nextDeadline = start;
    double fpsWindowStart = start;
    int64_t fpsWindowFrames = 0;
    OverlayInfo info;
    bool quit = false, minimized = false;
    double updateTotal = 0, drawTotal = 0, swapTotal = 0, cpuTotal = 0;

    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (overlay.ProcessEvent(e)) continue;
            switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    engine::Vec2 p = mouse.ToScreen(sdl.window, e.button.x, e.button.y);
                    input.Press(p.x, p.y);
                    mouse.down = true;
                }
                break;
            case SDL_MOUSEMOTION:
                input.SetMousePresent(true);
                if (mouse.down) {
                    engine::Vec2 p = mouse.ToScreen(sdl.window, e.motion.x, e.motion.y);
                    input.Move(p.x, p.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouse.down) {
                    engine::Vec2 p = mouse.ToScreen(sdl.window, e.button.x, e.button.y);
                    input.Release(p.x, p.y);
                    mouse.down = false;
                }
                break;
            case SDL_TEXTINPUT: input.PostText(e.text.text); break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                case SDLK_F1: overlay.visible = !overlay.visible; break;
                case SDLK_BACKSPACE: input.PostKey(engine::Key::Backspace); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: input.PostKey(engine::Key::Return); break;
                case SDLK_ESCAPE: input.PostKey(engine::Key::Escape); break;
                case SDLK_SPACE: input.PostKey(engine::Key::Space); break;
                default: break;
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                case SDL_WINDOWEVENT_ENTER: input.SetMousePresent(true); break;
                case SDL_WINDOWEVENT_LEAVE: input.SetMousePresent(false); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The touch is taken away, as a phone does when something covers the game.
                    if (mouse.down) input.Cancel(0);
                    mouse.down = false;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized = true;
                    world.SetApplicationPaused(true);
                    // A paused app may be ended without a word: what it stored must be on disk.
                    if (auto* app = world.GetSystem<engine::Application>()) app->store().Flush();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    if (minimized) world.SetApplicationPaused(false);
                    minimized = false;
                    break;
                default: break;
                }
                break;
            default: break;
            }
        }
        if (minimized && !quit) {
            // Paused like a phone in the background: no frames until it is back.
            SDL_Delay(50);
            last = Now();
            nextDeadline = last;
            continue;
        }

        int fbW = 1, fbH = 1;
        SDL_GL_GetDrawableSize(sdl.window, &fbW, &fbH);
        render.SetScreenSize(fbW, fbH);
        input.SetScreenSize(fbW, fbH);

        const double frameStart = Now(), cpuStart = ThreadCpu();
        const double dt = result.frames == 0 ? 1.0 / 60.0 : frameStart - last;
        last = frameStart;
        stepTimer.BeginFrame();
        if (hooks.frame) hooks.frame(dt);
        else world.Step(dt);
        sound.Pump(world);
        const double updated = Now();

        passTimer.BeginFrame();
        // The UI's pass counts its layout and batching on the CPU as well as its drawing. It is
        // batched before the 3D view is drawn: under an opaque panel over the whole screen (the
        // splash, the loading screen) none of the view would show, so it is not drawn.
        passTimer.Mark(RenderPass::Ui);
        ui.CollectVisible(elements);
        const engine::InputField* focused = ui.focusedInputField();
        batch.Clear();
        batch.Add(elements, updated - start, focused ? focused->textComponent.get() : nullptr);
        const bool sceneHidden = batch.CoversOpaquely({0, 0, static_cast<float>(fbW), static_cast<float>(fbH)});
        if (!sceneHidden) {
            passTimer.Mark(RenderPass::Scene);
            scene.Draw(render.renderList(), fbW, fbH);
            passTimer.Mark(RenderPass::Ui);
        } else {
            // Cleared all the same, though the panel paints every pixel: the software renderer
            // then starts each tile fresh instead of reading the last frame's pixels back.
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        uiRenderer.Draw(batch, fbW, fbH, fbW, fbH);
        const double drawn = Now();

        // What the overlay shows, smoothed so it can be read.
        auto smooth = [](double& v, double sample) { v = v == 0 ? sample : v * 0.9 + sample * 0.1; };
        smooth(info.updateMs, (updated - frameStart) * 1000.0);
        smooth(info.renderMs, (drawn - updated) * 1000.0);
        if (double step = stepTimer.StepMs(); step >= 0) {
            if (info.physicsStepMs < 0) info.physicsStepMs = 0;
            smooth(info.physicsStepMs, step);
        }
        const auto& rs = render.stats();
        info.meshDraws = rs.meshDraws;
        info.triangles = sceneHidden ? 0 : scene.stats().triangles; // as drawn (coarse meshes where small), the scene pass
        info.lines = rs.lines;
        info.particles = rs.particles;
        info.uiElements = static_cast<int>(elements.size());
        if (auto* physics = world.GetSystem<engine::PhysicsSystem>()) info.bodies = physics->bodyCount();
        info.extra.clear();
        if (hooks.describe) hooks.describe(info);
        for (int p = 0; p < kRenderPassCount; ++p) info.passMs[static_cast<size_t>(p)] = passTimer.Ms(static_cast<RenderPass>(p));
        passTimer.Mark(RenderPass::Overlay);
        overlay.Draw(info, hooks.jumpToLevel);
        passTimer.EndFrame();

        ++result.frames;
        ++fpsWindowFrames;
        if (drawn - fpsWindowStart >= 0.5) {
            info.fps = static_cast<double>(fpsWindowFrames) / (drawn - fpsWindowStart);
            info.frameMs = 1000.0 / std::max(info.fps, 1e-6);
            fpsWindowStart = drawn;
            fpsWindowFrames = 0;
        }

        bool done = quit || (o.frames && result.frames >= *o.frames) || (o.seconds && drawn - start >= *o.seconds) ||
                    (hooks.finished && hooks.finished());
        if (done && o.screenshot) {
            std::string shotError;
            result.screenshotWritten = WriteScreenshot(*o.screenshot, fbW, fbH, shotError);
            if (result.screenshotWritten) engine::Log::Info("Screenshot written to ", o.screenshot->string());
            else {
                result.error = shotError;
                engine::Log::Error(shotError);
            }
        }
        const double beforeSwap = Now();
        SDL_GL_SwapWindow(sdl.window);
        swapTotal += Now() - beforeSwap;
        updateTotal += updated - frameStart;
        drawTotal += Now() - updated;
        cpuTotal += ThreadCpu() - cpuStart;
        if (done) break;

        int cap = o.frameRateCap ? *o.frameRateCap : 60;
        if (!o.frameRateCap)
            if (auto* app = world.GetSystem<engine::Application>()) cap = app->targetFrameRate();
        if (cap > 0) {
            const double period = 1.0 / cap;
            nextDeadline += period;
            if (nextDeadline < Now() - period) nextDeadline = Now(); // fell behind: do not rush to catch up
            WaitUntil(nextDeadline);
        }
    }
    SDL_StopTextInput();
    for (int p = 0; p < kRenderPassCount; ++p) result.passMs[static_cast<size_t>(p)] = passTimer.Ms(static_cast<RenderPass>(p));
    result.realSeconds = Now() - start;
    result.averageFps = result.realSeconds > 0 ? static_cast<double>(result.frames) / result.realSeconds : 0;
    if (result.frames > 0) {
        const double perFrame = 1000.0 / static_cast<double>(result.frames);
        result.updateMs = updateTotal * perFrame;
        result.drawMs = drawTotal * perFrame;
        result.swapMs = swapTotal * perFrame;
        result.threadCpuMs = cpuTotal * perFrame;
    }
    return result;
}

} // namespace ragdoll::desktop
