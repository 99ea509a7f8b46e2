#pragma once
// Everything the command line can say about one run of the game, as parsed; files named here are
// read and checked by GameApp::Create before anything is written.

#include "platform/app/ApplicationSettings.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ragdoll {

// A value --pref stores before start: an int, a float or a string.
struct PrefPreset {
    std::string key;
    engine::KeyValueStore::Value value;
};

struct LaunchOptions {
    bool help = false;
    bool headless = false;         // no window even when a display exists
    int fps = 60;                  // the virtual clock's frames per second
    std::optional<int64_t> frames; // stop after this many frames
    std::optional<double> seconds; // stop after this many virtual seconds
    std::optional<uint64_t> seed;  // without one, a fresh seed is picked and logged
    std::optional<std::filesystem::path> dataDir;
    std::vector<PrefPreset> prefs;
    std::optional<std::filesystem::path> inputFile;
    bool autoplay = false;
    bool offline = false;
    std::optional<std::filesystem::path> remoteConfigFile;
    std::optional<std::filesystem::path> adsFile;
    std::optional<std::filesystem::path> logFile;
    std::optional<std::filesystem::path> eventsFile;
    std::optional<std::filesystem::path> prefsOut;
    std::optional<std::filesystem::path> uiOut;
    std::optional<std::filesystem::path> screenshot;
    int windowWidth = 540; // the desktop window's size in pixels (--window-size WxH), portrait
    int windowHeight = 960;
    bool overlay = false; // the debug overlay open from the start (--overlay; F1 toggles it)
    std::optional<std::string> scene; // without one, the app settings' start scene
    std::filesystem::path contentDir; // the content folder (default: the source tree's)

    // Chosen by the executable from --headless and the display, not parsed.
    engine::RuntimePlatform platform = engine::RuntimePlatform::Headless;
};

} // namespace ragdoll
