// The desktop window for real, under a virtual X server (xvfb-run, see CMakeLists.txt): the
// sample scene and the game app are drawn, screenshots are read back and their regions checked,
// the mouse is pushed through SDL's event queue as a person would click.

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "frontends/desktop/DesktopApp.hpp"
#include "frontends/desktop/DesktopRunner.hpp"
#include "frontends/desktop/SampleScene.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiSystem.hpp"

#include "platform/render/SkinnedMeshRenderer.hpp"
#include <SDL.h>
#include <cmath>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace ragdoll::desktop;
using engine::Color;
using engine::Rect;
namespace fs = std::filesystem;

namespace {

// A screenshot as floats, rows from the bottom like the screen coordinates.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    static Picture Load(const fs::path& file) {
        Picture p;
        int n = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &n, 3);
        if (!data) return p;
        p.rgb.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
        stbi_image_free(data);
        return p;
    }
    Color At(int x, int yFromBottom) const {
        size_t i = (static_cast<size_t>(height - 1 - yFromBottom) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f};
    }
    // Colours in a sample of every 7th pixel, at 5 bits a channel: a blank screen has a few.
    size_t DistinctColours() const {
        std::set<int> colours;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 7)
            colours.insert((rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | (rgb[i + 2] >> 3));
        return colours.size();
    }
    // Share of the pixels of `r` (screen pixels, bottom-left origin) that pass `test`.
    double Share(const Rect& r, const std::function<bool(Color)>& test) const {
        int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(width, static_cast<int>(r.xMax()));
        int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(height, static_cast<int>(r.yMax()));
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (test(At(x, y))) ++hit;
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0.0;
    }
};

bool Greenish(Color c) { return c.g > c.r + 0.12f && c.g > c.b + 0.12f; }
bool Reddish(Color c) { return c.r > 0.35f && c.r > c.g * 2.0f && c.r > c.b * 2.0f; }
bool White(Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }
bool Yellowish(Color c) { return c.r > 0.7f && c.g > 0.5f && c.b < 0.35f; }

struct WindowTest : ::testing::Test {
    apptest::TestFolder folder;
    engine::World world;
    SampleScene scene;

    void SetUp() override { BuildSampleScene(world, 3, scene); }

    // A loaded virtual X server now and then refuses a window; a run that never opened one ran no
    // frame and no hook, so it is tried once more before a test counts it.
    DesktopResult Run(const DesktopOptions& o, const DesktopHooks& hooks = {}) {
        DesktopResult r = RunDesktop(world, o, hooks);
        if (!r.opened) r = RunDesktop(world, o, hooks);
        return r;
    }
    Rect ElementRect(const std::string& name) {
        for (const engine::UiElement& e : world.GetSystem<engine::UiSystem>()->CollectVisible())
            if (e.name == name) return e.rect;
        ADD_FAILURE() << "no visible " << name;
        return {};
    }
};

// Run by hand without a display the window tests skip; under CTest's virtual server
// (RAGDOLL_NEED_WINDOW=1) a window that does not come up fails them.
bool WindowRequired() {
    const char* v = std::getenv("RAGDOLL_NEED_WINDOW");
    return v && std::string(v) == "1";
}

#define SKIP_WITHOUT_WINDOW(result)                                                                                              \
    if (!(result).opened) {                                                                                                      \
        if (WindowRequired()) FAIL() << "no window: " << (result).error;                                                         \
        GTEST_SKIP() << "no window here: " << (result).error;                                                                    \
    }

TEST_F(WindowTest, ScreenshotShowsTheFloorTheFiguresAndTheLabel) {
    DesktopOptions o;
    o.frames = 20;
    o.screenshot = folder / "shot.png";
    DesktopResult r = Run(o);
    SKIP_WITHOUT_WINDOW(r);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_TRUE(r.screenshotWritten);
    EXPECT_EQ(r.frames, 20);

    Picture pic = Picture::Load(*o.screenshot);
    ASSERT_EQ(pic.width, 540);
    ASSERT_EQ(pic.height, 960);

    // Not blank: many different colours.
    EXPECT_GT(pic.DistinctColours(), 50u);

    // The floor fills the lower part of the screen (above the button).
    EXPECT_GT(pic.Share({0, 150, 540, 250}, Greenish), 0.6);
    // The figures stand in the middle in their colour; the sky above them has none of it.
    EXPECT_GT(pic.Share({60, 350, 420, 250}, Reddish), 0.05);
    EXPECT_LT(pic.Share({0, 800, 540, 60}, Reddish), 0.001);

    // The label's rectangle holds text: some white pixels, far from a filled box.
    Rect label = ElementRect("LevelLabel");
    double white = pic.Share(label, White);
    EXPECT_GT(white, 0.04);
    EXPECT_LT(white, 0.6);
    EXPECT_LT(pic.Share({label.x, label.y - label.height, label.width, label.height}, White), 0.01) << "nothing below it";
}

TEST_F(WindowTest, TheMouseIsTheTouchAndClicksReachButtons) {
    Rect button = ElementRect("TapButton");
    ASSERT_GT(button.width, 0);
    auto push = [](Uint32 type, int x, int yFromBottom) {
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        int wh = 0;
        SDL_GetWindowSize(w, nullptr, &wh);
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = wh - yFromBottom;
        SDL_PushEvent(&e);
    };
    auto& input = world.System<engine::InputSystem>();
    int frame = 0, touchFrames = 0;
    bool sawPress = false, sawRelease = false;
    DesktopHooks hooks;
    hooks.frame = [&](double dt) {
        world.Step(dt);
        ++frame;
        if (input.touchCount() == 1) ++touchFrames;
        sawPress |= input.GetMouseButtonDown(0);
        sawRelease |= input.GetMouseButtonUp(0);
        int cx = static_cast<int>(button.Center().x), cy = static_cast<int>(button.Center().y);
        if (frame == 3) push(SDL_MOUSEBUTTONDOWN, cx, cy); // on the button: a click
        if (frame == 6) push(SDL_MOUSEBUTTONUP, cx, cy);
        if (frame == 9) push(SDL_MOUSEBUTTONDOWN, 270, 500); // on the game: no click
        if (frame == 11) push(SDL_MOUSEBUTTONUP, 270, 500);
    };
    DesktopOptions o;
    o.frames = 15;
    DesktopResult r = Run(o, hooks);
    SKIP_WITHOUT_WINDOW(r);
    EXPECT_TRUE(sawPress);
    EXPECT_TRUE(sawRelease);
    EXPECT_GE(touchFrames, 4);
    EXPECT_EQ(scene.clicks, 1);
    EXPECT_NEAR(input.mousePosition().x, 270, 1);
    EXPECT_NEAR(input.mousePosition().y, 500, 1) << "screen y counts from the bottom";
}

TEST_F(WindowTest, AHeldButtonIsDrawnPressed) {
    Rect button = ElementRect("TapButton");
    // Just under the top edge of the raised button, a row that a pressed button leaves.
    Rect topRow{button.x + 40, button.yMax() - 2, button.width - 80, 1};
    auto shoot = [&](bool hold, const fs::path& file) {
        DesktopHooks hooks;
        int frame = 0;
        hooks.frame = [&](double dt) {
            if (hold && ++frame == 2) {
                SDL_Window* w = SDL_GL_GetCurrentWindow();
                SDL_Event e{};
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.windowID = SDL_GetWindowID(w);
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = static_cast<int>(button.Center().x);
                e.button.y = 960 - static_cast<int>(button.Center().y);
                SDL_PushEvent(&e);
            }
            world.Step(dt);
        };
        DesktopOptions o;
        o.frames = 6;
        o.screenshot = file;
        return Run(o, hooks);
    };
    DesktopResult up = shoot(false, folder / "up.png");
    SKIP_WITHOUT_WINDOW(up);
    DesktopResult down = shoot(true, folder / "down.png");
    ASSERT_TRUE(down.opened) << "no second window: " << down.error;
    ASSERT_TRUE(up.screenshotWritten && down.screenshotWritten) << up.error << " / " << down.error;
    EXPECT_GT(Picture::Load(folder / "up.png").Share(topRow, Yellowish), 0.9);
    EXPECT_LT(Picture::Load(folder / "down.png").Share(topRow, Yellowish), 0.1);
}

TEST_F(WindowTest, ScreenCoordinatesFollowTheWindowSize) {
    DesktopHooks hooks;
    int frame = 0;
    hooks.frame = [&](double dt) {
        if (++frame == 2) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 600, 800);
        world.Step(dt);
    };
    DesktopOptions o;
    o.frames = 10;
    DesktopResult r = Run(o, hooks);
    SKIP_WITHOUT_WINDOW(r);
    EXPECT_EQ(world.GetSystem<engine::RenderSystem>()->screenWidth(), 600);
    EXPECT_EQ(world.GetSystem<engine::RenderSystem>()->screenHeight(), 800);
    EXPECT_EQ(world.GetSystem<engine::InputSystem>()->screenWidth(), 600);
    EXPECT_NEAR(ElementRect("LevelLabel").Center().x, 300, 1) << "the HUD recentres";
}

TEST_F(WindowTest, AScreenshotThatCannotBeWrittenIsReported) {
    DesktopOptions o;
    o.frames = 2;
    o.screenshot = folder / "missing-folder" / "shot.png";
    DesktopResult r = Run(o);
    SKIP_WITHOUT_WINDOW(r);
    EXPECT_FALSE(r.screenshotWritten);
    EXPECT_NE(r.error.find("missing-folder"), std::string::npos) << r.error;
}

TEST_F(WindowTest, FramesArePacedAtTheCap) {
    DesktopOptions o;
    o.frames = 30;
    o.frameRateCap = 30;
    DesktopResult r = Run(o);
    SKIP_WITHOUT_WINDOW(r);
    // 29 waits of a thirtieth of a second; never faster than the cap.
    EXPECT_GE(r.realSeconds, 29.0 / 30.0 - 0.02);
}

// The overlay's render time by pass: each pass drawn gets time of its own, a pass left out none.
TEST_F(WindowTest, TheRenderTimeIsMeasuredByPass) {
    DesktopOptions o;
    o.frames = 20;
    o.frameRateCap = 0;
    DesktopResult lit = Run(o);
    SKIP_WITHOUT_WINDOW(lit);
    auto ms = [](const DesktopResult& r, RenderPass p) { return r.passMs[static_cast<size_t>(p)]; };
    for (RenderPass p : {RenderPass::Shadow, RenderPass::Scene, RenderPass::Ui}) EXPECT_GT(ms(lit, p), 0) << RenderPassName(p);
    EXPECT_GE(ms(lit, RenderPass::Effects), 0) << "the sample's particles and line";
    o.shadows = false;
    DesktopResult flat = Run(o);
    // A second window straight after the first has failed to come up on a loaded machine's
    // virtual server now and then; one more try tells that apart from a real fault.
    if (!flat.opened) flat = Run(o);
    ASSERT_TRUE(flat.opened) << flat.error;
    ASSERT_EQ(flat.frames, 20) << flat.error;
    EXPECT_EQ(ms(flat, RenderPass::Shadow), 0) << "no shadow map drawn";
    EXPECT_GT(ms(flat, RenderPass::Scene), 0);
}

// A UI panel that paints the whole screen at full alpha hides the 3D view: the view is not drawn,
// and the frame is the panel's colour in every pixel, as it would be over the view. A little
// see-through, the panel shows the view, and it is drawn.
TEST_F(WindowTest, TheSceneIsNotDrawnUnderAnOpaquePanelOverTheWholeScreen) {
    engine::GameObject* canvas = world.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    engine::GameObject& panel = world.CreateObject("Cover", &canvas->transform());
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& image = panel.AddComponent<engine::Image>();
    image.color = Color(0.2f, 0.4f, 0.6f); // 51, 102, 153 of 255
    image.raycastTarget = false;

    DesktopOptions o;
    o.frames = 20;
    o.frameRateCap = 0;
    o.screenshot = folder / "covered.png";
    DesktopResult covered = Run(o);
    SKIP_WITHOUT_WINDOW(covered);
    ASSERT_TRUE(covered.screenshotWritten) << covered.error;
    auto ms = [](const DesktopResult& r, RenderPass p) { return r.passMs[static_cast<size_t>(p)]; };
    for (RenderPass p : {RenderPass::Shadow, RenderPass::Scene, RenderPass::Effects})
        EXPECT_EQ(ms(covered, p), 0) << RenderPassName(p) << " not drawn";
    EXPECT_GT(ms(covered, RenderPass::Ui), 0);
    // Pixels, of every pixel, that are not the opaque panel's colour.
    auto notPanel = [](const Picture& pic) {
        size_t others = 0;
        for (size_t i = 0; i + 2 < pic.rgb.size(); i += 3)
            if (pic.rgb[i] != 51 || pic.rgb[i + 1] != 102 || pic.rgb[i + 2] != 153) ++others;
        return pic.rgb.empty() ? 1.0 : static_cast<double>(others) / static_cast<double>(pic.rgb.size() / 3);
    };
    Picture pic = Picture::Load(folder / "covered.png");
    ASSERT_EQ(pic.width, 540);
    EXPECT_EQ(notPanel(pic), 0.0);

    image.color = Color(0.2f, 0.4f, 0.6f, 0.97f);
    o.screenshot = folder / "see-through.png";
    DesktopResult seeThrough = Run(o);
    ASSERT_TRUE(seeThrough.opened && seeThrough.screenshotWritten) << seeThrough.error;
    EXPECT_GT(ms(seeThrough, RenderPass::Scene), 0);
    EXPECT_GT(notPanel(Picture::Load(folder / "see-through.png")), 0.5) << "the view shows through";
}

TEST(WindowWithoutDisplay, ReportsInsteadOfCrashing) {
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    setenv("DISPLAY", ":9999", 1); // no server there
    unsetenv("WAYLAND_DISPLAY");
    engine::World world;
    DesktopOptions o;
    o.frames = 1;
    DesktopResult r = RunDesktop(world, o);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    if (r.opened) GTEST_SKIP() << "a video driver came up without an X display";
    EXPECT_NE(r.error.find("no display"), std::string::npos) << r.error;
    EXPECT_EQ(r.frames, 0);
}

// The game app in a window for `frames` frames, ending with a screenshot in `folder`.
ragdoll::LaunchOptions GameInAWindow(const apptest::TestFolder& folder, int frames, const std::string& shot) {
    ragdoll::LaunchOptions lo;
    lo.contentDir = RAGDOLL_CONTENT_DIR;
    lo.dataDir = folder / "data";
    lo.seed = 1;
    lo.frames = frames;
    lo.screenshot = folder / shot;
    lo.platform = engine::RuntimePlatform::Desktop;
    return lo;
}

TEST(WindowWithTheGame, RunsTheAppAndShowsItsScene) {
    apptest::TestFolder folder;
    // Past the start-up splash, which waits for the first remote fetch on a fresh data folder.
    ragdoll::LaunchOptions lo = GameInAWindow(folder, 150, "game.png");
    std::string error;
    auto app = ragdoll::GameApp::Create(lo, error);
    ASSERT_TRUE(app) << error;
    DesktopResult r = RunDesktop(*app);
    SKIP_WITHOUT_WINDOW(r);
    EXPECT_EQ(r.frames, 150);
    ASSERT_TRUE(r.screenshotWritten) << r.error;
    Picture pic = Picture::Load(folder / "game.png");
    ASSERT_EQ(pic.width, 540);
    EXPECT_GT(pic.DistinctColours(), 20u) << "the scene is drawn, not a cleared screen";
    EXPECT_GT(app->world().GetSystem<engine::RenderSystem>()->stats().meshDraws, 0);
    EXPECT_TRUE(app->Shutdown(error)) << error;
}

// The window on the game's first level with the bot playing: the floor, a ragdoll in its own
// colour and the HUD's level label are on the screen.
TEST(WindowWithTheGame, TheBotPlaysALevelAndTheScreenShowsIt) {
    apptest::TestFolder folder;
    ragdoll::LaunchOptions lo = GameInAWindow(folder, 150, "level.png");
    lo.scene = "Gameplay";
    lo.seed = 2;
    lo.autoplay = true;
    std::string error;
    auto app = ragdoll::GameApp::Create(lo, error);
    ASSERT_TRUE(app) << error;
    DesktopResult r = RunDesktop(*app);
    SKIP_WITHOUT_WINDOW(r);
    ASSERT_TRUE(r.screenshotWritten) << r.error;
    Picture pic = Picture::Load(folder / "level.png");
    ASSERT_EQ(pic.width, 540);

    // Colours compared by their mix (r:g:b), which lighting scales but hardly changes.
    auto like = [](Color want, float tolerance) {
        float ws = want.r + want.g + want.b;
        return [=](Color c) {
            float s = c.r + c.g + c.b;
            if (s < 0.15f) return false;
            return std::fabs(c.r / s - want.r / ws) + std::fabs(c.g / s - want.g / ws) + std::fabs(c.b / s - want.b / ws) <
                   tolerance;
        };
    };
    engine::Color body = engine::Color::White();
    bool found = false;
    for (auto* skin : app->world().FindObjectsOfType<engine::SkinnedMeshRenderer>())
        if (auto m = skin->sharedMaterial()) {
            body = m->color;
            found = true;
            break;
        }
    ASSERT_TRUE(found) << "the level has a ragdoll";
    // Between the HUD rows, where only the level is drawn.
    EXPECT_GT(pic.Share({0, 150, 540, 620}, like(body, 0.15f)), 0.001) << "a ragdoll in its colour (shaded, rim-lit)";
    EXPECT_GT(pic.Share({0, 120, 540, 200}, like({0.5f, 0.54f, 0.46f}, 0.06f)), 0.5)
        << "the floor, its tiles and the shadows on it";

    nlohmann::json ui = app->VisibleUi();
    bool label = false, modeScreen = false;
    for (auto& e : ui) {
        if (e["name"] == "ModeManagerScreen") modeScreen = true;
        if (e["name"] == "Levelno") {
            label = true;
            EXPECT_EQ(e["text"].get<std::string>().rfind("Level ", 0), 0u) << e["text"];
            Rect rect{e["rect"][0].get<float>(), e["rect"][1].get<float>(), e["rect"][2].get<float>(), e["rect"][3].get<float>()};
            double white = pic.Share(rect, White);
            EXPECT_GT(white, 0.02) << "the label's text is drawn";
            EXPECT_LT(white, 0.7);
        }
    }
    EXPECT_TRUE(label);
    EXPECT_FALSE(modeScreen) << "the bot closed the first-run mode screen";
    EXPECT_TRUE(app->Shutdown(error)) << error;
}

} // namespace
