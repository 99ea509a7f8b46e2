#pragma once
// How the parts of the game join the app without the front ends knowing them. Each module
// registers its component types (so content can name them) and may do start-up work once the
// world exists: add its systems, create persistent objects. The one list of modules is
// AddGameModules() in Modules.cpp; a new module adds a line there.
//
// The autoplay bot is a module of its own, started only with --autoplay.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ragdoll {

class GameApp;

struct GameModule {
    std::string name;
    // Registers the module's component types: TypeRegistry::Global().Ensure<T>() for each.
    std::function<void()> registerTypes;
    // Runs once the world, the application facade and the store exist, before the start scene
    // loads. Modules start in list order, so engine modules (physics, input, ui) come first.
    std::function<void(GameApp&)> start;
};

class ModuleList {
public:
    ModuleList& Add(GameModule module);
    // The bot that plays with --autoplay; started after the start scene is loaded.
    ModuleList& SetAutoplay(GameModule bot);

    const std::vector<GameModule>& modules() const { return modules_; }
    const std::optional<GameModule>& autoplay() const { return autoplay_; }

private:
    std::vector<GameModule> modules_;
    std::optional<GameModule> autoplay_;
};

// Every module of the game, in start order (Modules.cpp).
void AddGameModules(ModuleList& modules);

} // namespace ragdoll
