// The one list of what the game is made of. Engine modules come first so that their systems
// exist when the game modules start; a new module adds one line here.

#include "frontends/app/GameApp.hpp"
#include "frontends/app/GameModules.hpp"
#include "frontends/app/demo/DemoComponents.hpp"

#include "platform/input/InputSystem.hpp"
#include "platform/input/RegisterInputTypes.hpp"
#include "platform/ui/RegisterUiTypes.hpp"
#include "platform/ui/UiSystem.hpp"

namespace ragdoll {

void AddGameModules(ModuleList& modules) {
    // --- engine ------------------------------------------------------------------------------
    // Input latches the pointer first; the UI turns it into clicks in the same input phase.
    modules.Add({"input", engine::RegisterInputTypes, [](GameApp& app) { app.world().System<engine::InputSystem>(); }});
    modules.Add({"ui", engine::RegisterUiTypes, [](GameApp& app) { app.world().System<engine::UiSystem>(); }});

    // --- game --------------------------------------------------------------------------------
    modules.Add({"demo", demo::RegisterDemoTypes, {}});

    // --- the autoplay bot (--autoplay) ----------------------------------------------------------
    // modules.SetAutoplay({"bot", RegisterBotTypes, StartBot});
}

} // namespace ragdoll
