#pragma once
// The application facade game code asks about the app itself: its identifier, the platform, the
// internet reachability, the frame-rate cap, the screen sleep timeout, the data folder and the
// device store, and opening an address in the browser.
//
// One per world: `world.System<Application>()` gets it (a default headless one in tests); the
// front ends add it with the real settings before anything else.

#include "platform/app/ApplicationSettings.hpp"
#include "platform/core/WorldSystem.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class KeyValueStore;
class World;

class Application final : public WorldSystem {
public:
    // Hands an address to whatever shows it; false with `error` when it could not.
    using UrlOpener = std::function<bool(const std::string& address, std::string& error)>;

    explicit Application(World& world, ApplicationSettings settings = {});
    ~Application() override;

    const std::string& identifier() const { return settings_.identifier; }
    RuntimePlatform platform() const { return settings_.platform; }
    bool isHeadless() const { return settings_.platform == RuntimePlatform::Headless; }

    NetworkReachability internetReachability() const { return settings_.reachability; }
    void SetInternetReachability(NetworkReachability reachability);
    bool isOnline() const { return settings_.reachability != NetworkReachability::NotReachable; }

    // The desktop caps its frame rate at this; the headless clock runs at --fps whatever it says.
    int targetFrameRate() const { return settings_.targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond);

    // Seconds of inactivity before the screen may sleep, or SleepTimeout::NeverSleep /
    // SleepTimeout::SystemSetting.
    int sleepTimeout() const { return settings_.sleepTimeout; }
    void SetSleepTimeout(int timeout);

    // The data folder that holds the store and the event files; empty when there is none.
    const std::filesystem::path& persistentDataPath() const { return settings_.persistentDataPath; }

    // The device store. The front end hands in the store it opened in the data folder; without
    // one (tests, tools) the application keeps an in-memory store of its own.
    KeyValueStore& store();
    void SetStore(KeyValueStore* store);

    // Logs the address, then on the desktop hands it to the system browser (http and https
    // addresses only); headless it is only logged. Returns whether it was handed on.
    bool OpenURL(std::string_view address);
    // Every address OpenURL was asked to open, in order, opened or not.
    const std::vector<std::string>& requestedUrls() const { return requestedUrls_; }
    // Replaces the opener (the desktop default is the system browser, headless has none).
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

private:
    ApplicationSettings settings_;
    UrlOpener opener_;
    std::vector<std::string> requestedUrls_;
    KeyValueStore* store_ = nullptr;
    std::unique_ptr<KeyValueStore> ownStore_;
};

} // namespace engine
