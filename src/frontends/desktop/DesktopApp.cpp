#include "frontends/desktop/DesktopApp.hpp"

#include "frontends/app/GameApp.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/World.hpp"
#include "platform/ui/InputField.hpp"

namespace ragdoll::desktop {

namespace {

// The level flow's component, found by its registered name so the front end needs no game header.
engine::Component* FindLevelFlow(engine::World& world) {
    const engine::TypeInfo* type = engine::TypeRegistry::Global().Find("UIManager");
    if (!type) return nullptr;
    for (engine::Component* c : world.FindObjectsOfType<engine::Component>())
        if (&c->GetType() == type) return c;
    return nullptr;
}

// The game's debug jump: its level input gets the zero-based level, then DebugRestart runs.
bool GameLevelJump(engine::World& world, int zeroBasedLevel) {
    engine::Component* flow = FindLevelFlow(world);
    if (!flow) return false;
    const engine::FieldInfo* field = flow->GetType().FindField("inputField");
    if (!field) return false;
    nlohmann::json id = field->write(*flow);
    if (!id.is_number_integer()) return false;
    for (engine::InputField* input : world.FindObjectsOfType<engine::InputField>(true))
        if (input->GetInstanceID() == id.get<int64_t>()) {
            input->SetText(std::to_string(zeroBasedLevel));
            return engine::CallMethod(*flow, "DebugRestart");
        }
    return false;
}

} // namespace

DesktopOptions OptionsFor(const GameApp& app) {
    DesktopOptions o;
    const LaunchOptions& l = app.options();
    o.screenshot = l.screenshot;
    o.frames = l.frames;
    o.seconds = l.seconds;
    return o;
}

DesktopResult RunDesktop(GameApp& app, const DesktopOptions& options) {
    DesktopHooks hooks;
    hooks.frame = [&app](double dt) { app.Frame(dt); };
    hooks.describe = [&app](OverlayInfo& info) {
        const engine::KeyValueStore& store = app.store();
        // The number the HUD shows: the first pass's index, then the count after it, plus one.
        info.level = (store.GetInt("AllLevelCompleted", 0) != 0 ? store.GetInt("AfterGameCompleteLevelNum", 0)
                                                                : store.GetInt("LevelNum", 0)) +
                     1;
        info.extra.emplace_back("scene", app.world().sceneName());
    };
    hooks.jumpToLevel = [&app](int level) {
        engine::World& world = app.world();
        if (GameLevelJump(world, level - 1)) return;
        // No level flow in this scene: store the level and reload, as the game's jump would.
        app.store().SetInt("LevelNum", level - 1);
        engine::Log::Info("Level jump to ", level, ": reloading ", world.sceneName());
        world.LoadScene(world.sceneName());
    };
    return RunDesktop(app.world(), options, hooks);
}

} // namespace ragdoll::desktop
