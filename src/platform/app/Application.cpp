/*
 * Keeps the application's settings and carries out the few actions that need more than a stored
 * value. Opening an address goes through a replaceable opener, which the constructor sets only on
 * the desktop. The store is either one handed in or a private in-memory one made on demand.
 */
#include "platform/app/Application.hpp"

#include "platform/app/SystemBrowser.hpp"
#include "platform/core/Log.hpp"
#include "platform/storage/KeyValueStore.hpp"

namespace engine {

std::string_view ToString(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::Desktop: return "desktop";
    case RuntimePlatform::Headless: return "headless";
    }
    // Reached only by a value outside the enumerators.
    return "headless";
}

std::string_view ToString(NetworkReachability reachability) {
    switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

Application::Application(World& /*world*/, ApplicationSettings settings) : settings_(std::move(settings)) {
    // Reads settings_, as the parameter has been moved from. On other platforms opener_ stays
    // empty, which OpenURL checks.
    if (settings_.platform == RuntimePlatform::Desktop) {
        opener_ = [browser = SystemBrowser()](const std::string& address, std::string& error) {
            return browser.Open(address, error);
        };
    }
}

Application::~Application() = default;

void Application::SetInternetReachability(NetworkReachability reachability) {
    if (reachability == settings_.reachability) return;
    settings_.reachability = reachability;
    Log::Info("Internet reachability: ", ToString(reachability));
}

void Application::SetTargetFrameRate(int framesPerSecond) { settings_.targetFrameRate = framesPerSecond; }

void Application::SetSleepTimeout(int timeout) { settings_.sleepTimeout = timeout; }

// A store set from outside wins and is not owned here. The private one is kept once made, so
// SetStore(nullptr) returns to its earlier contents.
KeyValueStore& Application::store() {
    if (store_) return *store_;
    if (!ownStore_) ownStore_ = KeyValueStore::InMemory();
    return *ownStore_;
}

void Application::SetStore(KeyValueStore* store) { store_ = store; }

bool Application::OpenURL(std::string_view address) {
    std::string text(address);
    // Recorded before the attempt, so refused addresses are listed too.
    requestedUrls_.push_back(text);
    if (!opener_) {
        Log::Info("Open address ", text, " (", ToString(settings_.platform), ": not opened)");
        return false;
    }
    Log::Info("Open address ", text);
    std::string error;
    if (opener_(text, error)) return true;
    Log::Warning(error);
    return false;
}

} // namespace engine
