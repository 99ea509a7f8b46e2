#pragma once
// The analytics component: owns the analytics and messaging SDK. When it starts online it runs
// the SDK's dependency check; once the SDK is available, events may be logged (isReady), the
// messaging handlers are registered once per install ("FirebaseNotifications") and the SDK's own
// remote values are fetched: the first fetch on an install caches "mode_config_json" as
// "cached_mode_config" (never replaced afterwards) and, when the key is absent, switches the
// in-game ads to the win-screen scheme ("AdOnWin" = 1). Offline at start it stays off for the run.
//
// The SDK's continuations run on its own thread; each one hands itself to the main thread before
// it touches a flag or the store. After a processed fetch (ShowData) the content-bound
// onDataShown list runs: the start-up scene binds it to the mode configuration holder on this
// object's first child, which loads the cached configuration.
//
// The first component that starts is Instance and survives scene loads.

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <string>

namespace engine::sdk {
class AnalyticsSdk;
}

namespace game {

class FirebaseAnalytics final : public engine::Component {
public:
    static inline engine::Ref<FirebaseAnalytics> Instance;
    static inline bool isReady = false;
    static inline bool isInitialized = false;
    static inline bool resolutionFailed = false;

    bool isFetched = false;           // the first remote fetch has been processed
    engine::CallbackList onDataShown; // designer: what ShowData runs last (the mode configuration)

    static void Reflect(engine::TypeBuilder<FirebaseAnalytics>& t);
    // The process-lifetime flags back to app start (tests).
    static void ResetStatics();

    // Dropped without an Instance; otherwise EventDelay.
    static void Event(const std::string& name, const std::string& parameterName, const std::string& parameterValue);
    // Dropped while not ready; otherwise the event with its one string parameter is logged
    // ("Failed to log event" when the SDK throws).
    static void EventDelay(const std::string& name, const std::string& parameterName, const std::string& parameterValue);
    // Sets a user property while ready.
    static void SetUserProperty(const std::string& name, const std::string& property);
    // The SDK of the running world, for those that log through it directly (revenue events).
    static engine::sdk::AnalyticsSdk* Sdk();

    bool IsInternetAvailable() const;
    void InitializedFirebase();
    void InitilizeMessaging();
    void InitilizeFetchFireBaseRemote() { InitilizeFetchFireBaseDataAsync(); }
    void InitilizeFetchFireBaseDataAsync();
    void FetchComplete();
    void ShowData();
    void OnTokenReceived(const std::string&) {}
    void OnMessageReceived(const std::string&) {}

    void Start() override;

private:
    void OnDependencies(int status);
};

} // namespace game
