// The one list of what the game is made of. Engine modules come first so that their systems
// exist when the game modules start; a new module adds one line here.

#include "frontends/app/GameApp.hpp"
#include "frontends/app/GameModules.hpp"
#include "frontends/app/demo/DemoComponents.hpp"

#if RAGDOLL_HAVE_INPUT
#include "platform/input/InputSystem.hpp"
#include "platform/input/RegisterInputTypes.hpp"
#endif

namespace ragdoll {

void AddGameModules(ModuleList& modules) {
    // --- engine ------------------------------------------------------------------------------
#if RAGDOLL_HAVE_INPUT
    modules.Add({"input", engine::RegisterInputTypes, [](GameApp& app) { app.world().System<engine::InputSystem>(); }});
#endif

    // --- game --------------------------------------------------------------------------------
    modules.Add({"demo", demo::RegisterDemoTypes, {}});

    // --- the autoplay bot (--autoplay) ----------------------------------------------------------
    // modules.SetAutoplay({"bot", RegisterBotTypes, StartBot});
}

} // namespace ragdoll
