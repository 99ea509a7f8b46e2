#pragma once
// The game as one object, shared by the front ends: a world with every engine system and game
// module, the application facade, the device store in the data folder and the start scene.
//
//   std::string error;
//   auto app = GameApp::Create(options, error);   // nullptr: bad input, `error` says what
//   while (running) app->Frame(1.0 / 60);         // one world frame
//   app->Shutdown(error);                         // exit outputs, store saved, world ended
//
// Create checks every input first (content folder, start scene, settings (app, services), --input,
// --remote-config, --ads and the output paths) and only then creates the data folder, opens the
// store and presets the --pref values: a bad input leaves the store untouched.

#include "frontends/app/GameModules.hpp"
#include "frontends/app/LaunchOptions.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace ragdoll {

// The app's own settings, content/settings/app.json (every key optional).
struct AppSettings {
    std::string identifier = engine::ApplicationSettings{}.identifier;
    std::string startScene = "Demo";
    int targetFrameRate = engine::ApplicationSettings{}.targetFrameRate;
};

class GameApp {
public:
    // Builds the app with the modules of AddGameModules().
    static std::unique_ptr<GameApp> Create(const LaunchOptions& options, std::string& error);
    // Builds the app with the given modules (tests).
    static std::unique_ptr<GameApp> Create(const LaunchOptions& options, const ModuleList& modules, std::string& error);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    engine::World& world() { return *world_; }
    engine::Application& application() { return *application_; }
    engine::KeyValueStore& store() { return *store_; }
    const LaunchOptions& options() const { return options_; }
    const AppSettings& settings() const { return settings_; }

    // The seed every random choice of this run derives from (--seed, or the one picked).
    uint64_t seed() const { return seed_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    // Where the services write their JSON-lines events: --events, else the data folder's.
    std::filesystem::path eventsFile() const;
    // The parsed --remote-config and --ads files; null when not given.
    const nlohmann::json& remoteConfig() const { return remoteConfig_; }
    const nlohmann::json& adsConfig() const { return adsConfig_; }
    // The services' settings, content/settings/services.json (checked before anything is written).
    const engine::sdk::ServiceSettings& serviceSettings() const { return serviceSettings_; }

    // One frame of `realSeconds` of real (or virtual) time.
    void Frame(double realSeconds);

    // The visible UI elements as --ui-out writes them: [{name, text?, rect [x,y,w,h]}].
    nlohmann::json VisibleUi();
    // The store as --prefs-out writes it: {key: value}, ints as integers, floats as decimals.
    nlohmann::json PrefsJson() const;

    // Writes --prefs-out and --ui-out, ends the world (its OnDestroy callbacks may still write
    // the store) and folds the store's log into its file. False with `error` when an output could
    // not be written. Runs once; later calls return true.
    bool Shutdown(std::string& error);

private:
    GameApp() = default;
    bool Build(const LaunchOptions& options, const ModuleList& modules, std::string& error);

    LaunchOptions options_;
    AppSettings settings_;
    uint64_t seed_ = 0;
    std::filesystem::path dataFolder_;
    nlohmann::json remoteConfig_;
    nlohmann::json adsConfig_;
    engine::sdk::ServiceSettings serviceSettings_;
    // Declared before the world so the world, whose components may use it, ends first.
    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::World> world_;
    engine::Application* application_ = nullptr;
    bool shutDown_ = false;
};

} // namespace ragdoll
