// The one list of what the game is made of. Engine modules come first so that their systems
// exist when the game modules start; a new module adds one line here.

#include "frontends/app/GameApp.hpp"
#include "frontends/app/GameModules.hpp"
#include "frontends/app/ServiceOptions.hpp"
#include "frontends/app/demo/DemoComponents.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/bot/AutoplayBot.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/modes/RegisterModesTypes.hpp"
#include "game/props/RegisterPropsTypes.hpp"
#include "game/ragdoll/RegisterRagdollTypes.hpp"
#include "game/session/RegisterSessionTypes.hpp"
#include "services/ads/RegisterAdsTypes.hpp"
#include "services/analytics/RegisterAnalyticsTypes.hpp"
#include "services/rateus/RegisterRateUsTypes.hpp"
#include "services/remoteconfig/RegisterRemoteConfigTypes.hpp"
#include "services/startup/RegisterStartupTypes.hpp"

#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/AnimationSystem.hpp"
#include "platform/animation/RegisterAnimationTypes.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/input/RegisterInputTypes.hpp"
#include "platform/physanim/RegisterPhysAnimTypes.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/render/MeshLibrary.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/sdk/AdsScenario.hpp"
#include "platform/tween/RegisterTweenTypes.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "platform/ui/RegisterUiTypes.hpp"
#include "platform/ui/UiSystem.hpp"

namespace ragdoll {

void AddGameModules(ModuleList& modules) {
    // --- engine ------------------------------------------------------------------------------
    modules.Add({"physics", engine::RegisterPhysicsTypes, [](GameApp& app) { app.world().System<engine::PhysicsSystem>(); }});
    // Input latches the pointer first; the UI turns it into clicks in the same input phase.
    modules.Add({"input", engine::RegisterInputTypes, [](GameApp& app) { app.world().System<engine::InputSystem>(); }});
    modules.Add({"ui", engine::RegisterUiTypes, [](GameApp& app) { app.world().System<engine::UiSystem>(); }});
    modules.Add({"tween", engine::RegisterTweenTypes, [](GameApp& app) { app.world().System<engine::TweenSystem>(); }});
    modules.Add({"animation", engine::RegisterAnimationTypes, [](GameApp& app) {
                     // Animation sets are read from the content folder the run was given.
                     engine::AnimationLibrary::Global().SetDirectory((app.options().contentDir / "animations").string());
                     engine::AnimationSystem::Install(app.world());
                 }});
    modules.Add({"physanim", engine::RegisterPhysAnimTypes, {}});
    modules.Add({"audio", engine::RegisterAudioTypes, [](GameApp& app) {
                     // Only the desktop sends the mix to a sound device.
                     app.world().System<engine::AudioSystem>().SetKeepOutput(!app.application().isHeadless());
                     // The clips content names by name are made before the first scene reads them.
                     const auto clips = app.options().contentDir / "audio";
                     std::string error;
                     if (std::filesystem::is_directory(clips) && !engine::AudioClipLibrary::Global().LoadFolder(clips, error))
                         engine::Log::Error("audio: ", error);
                 }});
    modules.Add({"render", engine::RegisterRenderTypes, [](GameApp& app) {
                     // Headless nobody draws the frame's list; particles and trails still advance.
                     app.world().System<engine::RenderSystem>().SetCollectEnabled(!app.application().isHeadless());
                     // A window makes the meshes content names while its scenes and levels load,
                     // not on the first frame that shows them (a tenth of a second's hitch).
                     engine::MeshLibrary::Global().SetMakeWhenFound(!app.application().isHeadless());
                 }});

    // --- game: its component types, so that content can name them ----------------------------
    modules.Add({"session", game::RegisterSessionTypes, {}});
    modules.Add({"modes", game::RegisterModesTypes, {}});
    modules.Add({"attacks", game::RegisterAttackTypes, {}});
    modules.Add({"ragdoll", game::RegisterRagdollTypes, {}});
    modules.Add({"effects", game::RegisterEffectsTypes, {}});
    modules.Add({"props", game::RegisterPropsTypes, {}});
    modules.Add({"demo", demo::RegisterDemoTypes, {}});

    // --- outside services ----------------------------------------------------------------------
    modules.Add({"remote config", game::RegisterRemoteConfigTypes, {}});
    // The simulated SDKs, their settings, --remote-config, --events; --offline is the
    // application's reachability.
    modules.Add({"analytics", game::RegisterAnalyticsTypes, [](GameApp& app) { StartServices(app, app.serviceSettings()); }});
    modules.Add({"start-up", game::RegisterStartupTypes, {}});
    modules.Add({"ads", game::RegisterAdsTypes, [](GameApp& app) {
                     // The simulated ad networks behave as --ads says (checked when the app was made).
                     std::string unused;
                     if (!app.adsConfig().is_null())
                         engine::sdk::AdsScenario::Parse(app.adsConfig(), engine::sdk::AdsScenarioSetting::Of(app.world()),
                                                         unused);
                 }});
    modules.Add({"rate us", game::RegisterRateUsTypes, {}});

    // --- the autoplay bot (--autoplay) ----------------------------------------------------------
    modules.SetAutoplay({"bot", {}, [](GameApp& app) { game::bot::StartAutoplayBot(app.world(), app.seed()); }});
}

} // namespace ragdoll
