/*
 * Turns launch options into a running game and takes it down again. Both Create overloads end in
 * Build, which works in a strict order: check the inputs, open the store and hold its writes,
 * build the world, load the start scene, then release the store. A refusal returns false with the
 * reason in `error`, and once the store is on hold it also rolls the store back. Frame steps the
 * world and reports failed store writes. Shutdown writes the exit outputs, ends the world and
 * saves the store; the destructor runs it if the caller did not.
 */
#include "frontends/app/GameApp.hpp"
#include "platform/core/FreeMemory.hpp"

#include "frontends/app/InputFiles.hpp"
#include "frontends/app/ServiceOptions.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/storage/DataFolder.hpp"
#include "platform/storage/StoreRecovery.hpp"

#include "platform/content/ContentLibrary.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/ContentSchema.hpp"
#include "platform/content/Settings.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/sdk/AdsScenario.hpp"
#include "platform/ui/SpriteTable.hpp"
#include "platform/ui/UiSystem.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <random>

namespace ragdoll {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "settings/app.json";
constexpr const char* kSpritesFile = "settings/sprites.json";
constexpr const char* kEventsFileName = "events.jsonl";

// The integer test comes first because is_number() is true for integers too. "null" is what
// remains of the kinds that parsed JSON text can hold.
std::string_view JsonTypeName(const nlohmann::json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a decimal number";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a boolean";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    return "null";
}

// Keys the file leaves out keep their defaults. Keys are applied as they are met, so after a
// failure `settings` may be partly filled.
bool ReadAppSettings(const fs::path& contentDir, AppSettings& settings, std::string& error) {
    fs::path file = contentDir / kSettingsFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) return true; // every key has a default
    nlohmann::json doc;
    if (!ReadJsonFile(file, "settings", doc, error)) return false;
    const std::string label = FileLabel("settings", file);
    if (!doc.is_object()) {
        error = label + ": expected a JSON object, got " + std::string(JsonTypeName(doc));
        return false;
    }
    // The first three branches accept a known key with a good value, so a known key that reaches
    // the later ones has a bad value, and the last branch sees only unknown keys. For example,
    // "targetFrameRate": 59.5 fails the integer test and ends as "expected an integer, got a
    // decimal number". A new key needs an accepting branch, an error branch and a place in the
    // list of known keys.
    for (auto& [key, value] : doc.items()) {
        if (key == "identifier" && value.is_string() && !value.get<std::string>().empty()) {
            settings.identifier = value.get<std::string>();
        } else if (key == "startScene" && value.is_string() && !value.get<std::string>().empty()) {
            settings.startScene = value.get<std::string>();
        } else if (key == "targetFrameRate" && value.is_number_integer()) {
            settings.targetFrameRate = value.get<int>();
        } else if (key == "identifier" || key == "startScene") {
            error = label + ": " + key + ": expected a non-empty string, got " + std::string(JsonTypeName(value));
            return false;
        } else if (key == "targetFrameRate") {
            error = label + ": " + key + ": expected an integer, got " + std::string(JsonTypeName(value));
            return false;
        } else {
            error = label + ": " + key + ": unknown key (known: identifier, startScene, targetFrameRate)";
            return false;
        }
    }
    return true;
}

// The sprites' pixel sizes by name, { "Name": [width, height] }, for SetNativeSize and preserved
// aspect ratios: the pictures themselves are drawn by code.
bool ReadSpriteSizes(const fs::path& contentDir, std::string& error) {
    fs::path file = contentDir / kSpritesFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    nlohmann::json doc;
    if (!ReadJsonFile(file, "sprites", doc, error)) return false;
    const std::string label = FileLabel("sprites", file);
    if (!doc.is_object()) {
        error = label + ": expected a JSON object, got " + std::string(JsonTypeName(doc));
        return false;
    }
    for (auto& [name, value] : doc.items()) {
        // The order of the tests matters: array and length before value[0] and value[1], and
        // is_number() before get<float>(), which throws on a string. [64, 32] passes; [64] and
        // [64, 0] are refused.
        if (name.empty() || !value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number() ||
            !(value[0].get<float>() > 0) || !(value[1].get<float>() > 0)) {
            error = label + ": " + name + ": expected [width, height] in pixels, both above 0";
            return false;
        }
        engine::SpriteTable::Global().Set(name, {value[0].get<float>(), value[1].get<float>()});
    }
    return true;
}

// Floats go out as the shortest decimal that reads back as the same float (0.1, not
// 0.10000000149011612), and stay decimals ("2.0") so a reader can tell them from integers.
nlohmann::json FloatJson(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The buffer is larger than the shortest form of any float needs, so this is only a fallback.
    if (ec != std::errc()) return static_cast<double>(value);
    // Reading the text back as a double is what drops the extra digits: 0.1f prints as "0.1",
    // which becomes the double nearest 0.1, and that is written as 0.1 again.
    return std::strtod(std::string(buffer, end).c_str(), nullptr);
}

bool WriteTextFile(const fs::path& file, std::string_view what, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::out | std::ios::trunc | std::ios::binary);
    if (out) out << text;
    // Flushing here makes a late failure, such as a full disk, show in the stream's state while it
    // can still be reported; the destructor would close the file silently.
    if (out) out.flush();
    if (!out) {
        error = FileLabel(what, file) + ": cannot write the file";
        return false;
    }
    return true;
}

// Joins two 32-bit draws, the first as the high half and the second as the low half: 1 and 2 give
// 0x0000000100000002.
uint64_t FreshSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

} // namespace

std::unique_ptr<GameApp> GameApp::Create(const LaunchOptions& options, std::string& error) {
    ModuleList modules;
    AddGameModules(modules);
    return Create(options, modules, error);
}

std::unique_ptr<GameApp> GameApp::Create(const LaunchOptions& options, const ModuleList& modules, std::string& error) {
    engine::UseOneHeap();
    // The constructor is private, so make_unique cannot be used. When Build fails, the destructor
    // still calls Shutdown on the half-built object, and the flag set below makes that call return
    // at once.
    std::unique_ptr<GameApp> app(new GameApp());
    if (!app->Build(options, modules, error)) {
        app->shutDown_ = true; // a failed start writes no outputs
        return nullptr;
    }
    return app;
}

// Covers callers that never called Shutdown; after an explicit call this does nothing. A message
// about an unwritten output is lost here, so call Shutdown directly to get it.
GameApp::~GameApp() {
    std::string ignored;
    Shutdown(ignored);
}

bool GameApp::Build(const LaunchOptions& options, const ModuleList& modules, std::string& error) {
    options_ = options;

    // --- 1. every input, before anything is written ------------------------------------------
    std::error_code ec;
    if (!fs::is_directory(options_.contentDir, ec)) {
        error = FileLabel("--content", options_.contentDir) + ": not a folder";
        return false;
    }
    if (!ReadAppSettings(options_.contentDir, settings_, error)) return false;
    if (!ReadServiceSettings(options_.contentDir, serviceSettings_, error)) return false;
    if (!ReadSpriteSizes(options_.contentDir, error)) return false;
    const std::string sceneName = options_.scene.value_or(settings_.startScene);
    // Messages name the source of the scene, so the user knows whether to correct the option or
    // the settings file.
    const std::string sceneWhat = options_.scene ? "--scene" : "start scene";

    auto library = std::make_shared<engine::ContentLibrary>(options_.contentDir);
    {
        if (!engine::ContentLibrary::IsValidName(sceneName)) {
            error = sceneWhat + " '" + sceneName + "': not a scene name";
            return false;
        }
        const std::string relative = "scenes/" + sceneName + ".json";
        std::string why;
        auto doc = library->Read(relative, why);
        // CheckDocument runs only if the read gave a document, and `why` holds the reason from
        // whichever step failed. The document serves only for this check; the scene itself is
        // loaded by name near the end of Build.
        if (!doc || !engine::CheckDocument(*doc, engine::DocumentKind::Scene, library->DisplayName(relative), why)) {
            error = sceneWhat + " " + sceneName + ": " + why;
            return false;
        }
    }

    {
        // The layer names of settings/layers.json, before any scene names a layer.
        std::string why;
        if (!engine::Settings(library).ApplyLayers(&why)) {
            error = "settings: " + why;
            return false;
        }
    }

    engine::InputScript script;
    if (options_.inputFile) {
        std::string why;
        if (!engine::InputScript::Load(options_.inputFile->string(), script, why)) {
            error = "--input: " + why;
            return false;
        }
    }

    if (options_.remoteConfigFile) {
        if (!ReadJsonFile(*options_.remoteConfigFile, "--remote-config", remoteConfig_, error)) return false;
        if (!CheckRemoteConfig(remoteConfig_, *options_.remoteConfigFile, error)) return false;
    }
    if (options_.adsFile) {
        if (!ReadJsonFile(*options_.adsFile, "--ads", adsConfig_, error)) return false;
        // The parsed scenario is dropped after the check. What the app keeps and hands out through
        // adsConfig() is the JSON itself.
        engine::sdk::AdsScenario scenario;
        std::string why;
        if (!engine::sdk::AdsScenario::Parse(adsConfig_, scenario, why)) {
            error = FileLabel("--ads", *options_.adsFile) + ": " + why;
            return false;
        }
    }
    // Checked before the run, so that a mistyped path is refused now and not found out at
    // Shutdown, when the results would be lost. Options that were not given are skipped.
    const std::pair<const char*, const std::optional<fs::path>*> outputs[] = {
        {"--events", &options_.eventsFile},
        {"--prefs-out", &options_.prefsOut},
        {"--ui-out", &options_.uiOut},
        {"--screenshot", &options_.screenshot},
    };
    for (auto& [what, path] : outputs)
        if (*path && !CheckWritableFile(**path, what, error)) return false;

    // --- 2. the data folder and the store -----------------------------------------------------
    std::string why;
    auto folder = engine::DataFolder::Resolve(options_.dataDir, &why);
    if (!folder) {
        error = (options_.dataDir ? "--data-dir: " : "data folder: ") + why;
        return false;
    }
    dataFolder_ = *folder;
    const fs::path storeFile = engine::DataFolder::StoreFile(dataFolder_);
    // Must be asked before the store is opened, since opening may create the file. rollBackStore
    // uses the answer to tell a store this run made from one that was already there.
    const bool storeExisted = fs::exists(storeFile, ec);
    engine::StoreOpening opening = engine::OpenStoreSettingAsideBadFile(storeFile);
    if (!opening.store) {
        error = "store: " + opening.error;
        return false;
    }
    store_ = std::move(opening.store);
    // Logged once the log's frame counter runs, below.
    const std::string storeNote = std::move(opening.note);
    // A start that is refused (a start scene that fails to build is a bad input file too) leaves
    // the store's bytes and the data folder as they were: --pref values and whatever the scene
    // writes wait in memory until the start is accepted, and files this run made go away.
    const fs::path events = eventsFile();
    const bool eventsExisted = fs::exists(events, ec);
    store_->Hold();
    const fs::path setAside = opening.setAside;
    // Undoes the store work of a refused start. A good store that was already there only drops its
    // held writes. A store this run created is closed and deleted. If a bad file was set aside,
    // its replacement is deleted first, which frees the name for the old file to move back to.
    auto rollBackStore = [&] {
        store_->Discard();
        if (!storeExisted || !setAside.empty()) {
            // Closes the store before its files, including the -wal and -shm ones beside it, are
            // removed.
            store_.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(storeFile.string() + suffix, ec);
        }
        // A bad store file moved aside goes back: the next start will find it and say so again.
        if (!setAside.empty()) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                if (fs::exists(setAside.string() + suffix, ec))
                    fs::rename(setAside.string() + suffix, storeFile.string() + suffix, ec);
        }
        if (!eventsExisted) fs::remove(events, ec);
    };
    for (const PrefPreset& pref : options_.prefs) {
        if (!store_->Set(pref.key, pref.value)) {
            error = "--pref " + pref.key + ": " + store_->LastError();
            rollBackStore();
            return false;
        }
    }

    // --- 3. the world -------------------------------------------------------------------------
    seed_ = options_.seed.value_or(FreshSeed());
    engine::Random::Global().Seed(seed_);

    world_ = std::make_unique<engine::World>();
    engine::ApplicationSettings appSettings;
    appSettings.identifier = settings_.identifier;
    appSettings.targetFrameRate = settings_.targetFrameRate;
    appSettings.platform = options_.platform;
    appSettings.reachability =
        options_.offline ? engine::NetworkReachability::NotReachable : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    appSettings.persistentDataPath = dataFolder_;
    // application_ only points at a system the world owns, so it has to be cleared wherever world_
    // is reset.
    application_ = &world_->AddSystem<engine::Application>(*world_, appSettings);
    application_->SetStore(store_.get());

    // The seed is logged even when it was picked here, so the run can be repeated with --seed.
    engine::Log::Info("ragdoll ", settings_.identifier, " on ", engine::ToString(options_.platform), ": scene ", sceneName,
                      ", seed ", seed_, ", data folder ", dataFolder_.string(), options_.offline ? ", offline" : "");
    if (!storeNote.empty()) engine::Log::Error(storeNote);

    // All types are registered before any module starts and before the scene loads, because
    // content refers to component types by name. The bot's types are registered even without
    // --autoplay, so content that names them does not depend on that option.
    for (const GameModule& m : modules.modules())
        if (m.registerTypes) m.registerTypes();
    if (modules.autoplay() && modules.autoplay()->registerTypes) modules.autoplay()->registerTypes();

    engine::ContentLoader::Install(*world_, library);
    for (const GameModule& m : modules.modules())
        if (m.start) m.start(*this);

    // Waits until the modules have started, as that is when they add their systems, and comes
    // before the first frame so the script can play from the beginning.
    if (options_.inputFile) world_->System<engine::InputSystem>().SetScript(std::move(script));

    if (!world_->LoadSceneNow(sceneName, &why)) {
        error = sceneWhat + " " + sceneName + ": " + why;
        world_.reset(); // its components may hold the store
        application_ = nullptr;
        // Runs after the world has ended, so values that components store while being destroyed
        // are still on hold and are discarded with the rest.
        rollBackStore();
        return false;
    }
    // The start is accepted: from here on nothing is rolled back, and the bot below already plays
    // against a released store.
    store_->Release();

    if (options_.autoplay) {
        if (modules.autoplay() && modules.autoplay()->start) {
            engine::Log::Info("autoplay: ", modules.autoplay()->name, " plays");
            modules.autoplay()->start(*this);
        } else {
            engine::Log::Warning("--autoplay: no autoplay bot exists yet; the game runs without one");
        }
    }
    return true;
}

// Without --events the path is built from dataFolder_, so it is right only once Build has resolved
// that folder.
fs::path GameApp::eventsFile() const { return options_.eventsFile.value_or(dataFolder_ / kEventsFileName); }

// A failed write is logged and the run goes on. Not to be called after Shutdown, which leaves
// world_ null.
void GameApp::Frame(double realSeconds) {
    world_->Step(realSeconds);
    // Commits fail on the store's writer thread; the run hears of it here, on its own thread.
    if (std::string failure = store_->TakeWriteFailure(); !failure.empty()) engine::Log::Error(failure);
}

nlohmann::json GameApp::VisibleUi() {
    auto* ui = world_->GetSystem<engine::UiSystem>();
    // A world without a UI system gives an empty array, so --ui-out has the same shape either way.
    return ui ? engine::UiElementsToJson(ui->CollectVisible()) : nlohmann::json::array();
}

nlohmann::json GameApp::PrefsJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& entry : store_->Snapshot()) {
        // `v` is a const reference, so decay_t is needed before its type can equal float. A stored
        // float 2 is written as 2.0, an integer 2 as 2.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, float>) out[entry.key] = FloatJson(v);
                else out[entry.key] = v;
            },
            entry.value);
    }
    return out;
}

bool GameApp::Shutdown(std::string& error) {
    if (shutDown_ || !world_ || !store_) return true;
    shutDown_ = true;
    bool ok = true;
    // The UI has to be collected while the world still exists; it is written to its file after the
    // world has ended.
    nlohmann::json ui = options_.uiOut ? VisibleUi() : nlohmann::json();
    world_.reset(); // OnDestroy of every object runs now and may still write the store
    application_ = nullptr;
    if (options_.uiOut && !WriteTextFile(*options_.uiOut, "--ui-out", ui.dump(2) + "\n", error)) ok = false;
    if (options_.prefsOut) {
        std::string why;
        // Prefs are read after the world has ended, so they include what OnDestroy callbacks
        // stored. A separate `why` keeps the first message: if --ui-out failed too, `error` still
        // tells about that one.
        if (!WriteTextFile(*options_.prefsOut, "--prefs-out", PrefsJson().dump(2) + "\n", why)) {
            if (ok) error = why;
            ok = false;
        }
    }
    // A failed save is only logged; the result speaks for the output files alone.
    if (!store_->Save()) engine::Log::Warning(store_->LastError());
    return ok;
}

} // namespace ragdoll
