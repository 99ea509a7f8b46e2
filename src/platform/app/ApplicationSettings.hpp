#pragma once
// What the application facade starts with. Defaults live here and nowhere else; the app's
// settings file and the command line override them.

#include <filesystem>
#include <string>

namespace engine {

// Where the game believes it runs. The desktop has a window and a system browser; headless has a
// virtual clock and opens nothing.
enum class RuntimePlatform { Desktop, Headless };

// How the device reaches the internet, as the services see it.
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Screen sleep timeout in seconds, or one of these.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct ApplicationSettings {
    std::string identifier = "com.studio.ragdoll";
    int targetFrameRate = 60; // frames per second the desktop caps at; <= 0: uncapped
    int sleepTimeout = SleepTimeout::SystemSetting;
    RuntimePlatform platform = RuntimePlatform::Headless;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::filesystem::path persistentDataPath; // the data folder; empty when the app has none (tests)
};

std::string_view ToString(RuntimePlatform platform);
std::string_view ToString(NetworkReachability reachability);

} // namespace engine
