#include "frontends/desktop/DesktopApp.hpp"

#include "frontends/app/GameApp.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/session/UIManager.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/InputField.hpp"

namespace ragdoll::desktop {

namespace {

// The game's debug jump: the level flow's level input gets the zero-based level, then its
// DebugRestart runs.
bool GameLevelJump(engine::World& world, int zeroBasedLevel) {
    game::UIManager* flow = world.FindObjectOfType<game::UIManager>();
    if (!flow || !flow->inputField) return false;
    flow->inputField->SetText(std::to_string(zeroBasedLevel));
    flow->DebugRestart();
    return true;
}

} // namespace

DesktopOptions OptionsFor(const GameApp& app) {
    DesktopOptions o;
    const LaunchOptions& l = app.options();
    o.screenshot = l.screenshot;
    o.width = l.windowWidth;
    o.height = l.windowHeight;
    o.frames = l.frames;
    o.seconds = l.seconds;
    o.showOverlay = l.overlay;
    return o;
}

DesktopResult RunDesktop(GameApp& app, const DesktopOptions& options) {
    DesktopHooks hooks;
    hooks.frame = [&app](double dt) { app.Frame(dt); };
    hooks.describe = [&app](OverlayInfo& info) {
        const engine::KeyValueStore& store = app.store();
        // The number the HUD shows: the first pass's index, then the count after it, plus one.
        namespace keys = game::keys;
        info.level = (store.GetInt(keys::AllLevelCompleted, 0) != 0 ? store.GetInt(keys::AfterGameCompleteLevelNum, 0)
                                                                    : store.GetInt(keys::LevelNum, 0)) +
                     1;
        info.extra.emplace_back("scene", app.world().sceneName());
    };
    hooks.jumpToLevel = [&app](int level) {
        engine::World& world = app.world();
        if (GameLevelJump(world, level - 1)) return;
        // No level flow in this scene: store the level and reload, as the game's jump would.
        app.store().SetInt(game::keys::LevelNum, level - 1);
        engine::Log::Info("Level jump to ", level, ": reloading ", world.sceneName());
        world.LoadScene(world.sceneName());
    };
    return RunDesktop(app.world(), options, hooks);
}

} // namespace ragdoll::desktop
