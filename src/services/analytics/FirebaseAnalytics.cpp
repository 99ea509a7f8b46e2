/*
 * Brings up Firebase analytics and remote config in a chain of asynchronous steps: dependency
 * check, collection on, fetch, activation, then ShowData, which stores the values the game uses.
 * SDK callbacks are handed to the main thread before they touch the component. The static isReady
 * flag opens the way for events and user properties; until the dependency check succeeds they are
 * dropped, not queued. The fetched level config and the ad scheme are kept in Prefs, so they
 * outlast the run.
 */
#include "services/analytics/FirebaseAnalytics.hpp"

#include "platform/core/JsonText.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/AnalyticsSdk.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <iomanip>
#include <sstream>

namespace game {

namespace {

engine::sdk::AnalyticsSdk& SdkOf(engine::World& world) {
    return engine::sdk::SdkRuntime::Of(world).Get<engine::sdk::AnalyticsSdk>();
}

// A continuation of the SDK, running on its thread, goes on on the main thread, if the component
// is still there.
template <class Fn>
void OnMainThread(engine::World& world, engine::Ref<FirebaseAnalytics> self, Fn fn) {
    // The Ref is resolved when the job runs, so a component destroyed in the meantime is skipped.
    world.mainThread().Post([self, fn = std::move(fn)]() mutable {
        if (FirebaseAnalytics* a = self.get()) fn(*a);
    });
}

// On false, why holds the reason for the log: either what the parser reported or the type found,
// so the text {"a":1} gives "a JSON object".
bool IsJsonArray(const std::string& text, std::string& why) {
    const auto doc = engine::ParseJsonText(text, "mode_config_json", why);
    if (!doc) return false;
    if (doc->is_array()) return true;
    why = std::string("a JSON ") + doc->type_name();
    return false;
}

// Fixed to two decimals: 12.5 becomes "12.50 s".
std::string ClockText(double seconds) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << seconds << " s";
    return out.str();
}

} // namespace

void FirebaseAnalytics::Reflect(engine::TypeBuilder<FirebaseAnalytics>& t) {
    t.Field("isFetched", &FirebaseAnalytics::isFetched);
    t.Field("onDataShown", &FirebaseAnalytics::onDataShown);
    t.Method("InitializedFirebase", &FirebaseAnalytics::InitializedFirebase);
    t.Method("InitilizeFetchFireBaseRemote", &FirebaseAnalytics::InitilizeFetchFireBaseRemote);
    t.Method("ShowData", &FirebaseAnalytics::ShowData);
}

// Static members outlive a world, so they have to be put back by hand before another one starts,
// or isReady would let events through before the new dependency check.
void FirebaseAnalytics::ResetStatics() {
    Instance = nullptr;
    isReady = false;
    isInitialized = false;
    resolutionFailed = false;
}

void FirebaseAnalytics::Start() {
    if (!Instance) {
        // Event() does nothing while Instance is empty, so the component registers before it
        // starts the SDK.
        Instance = this;
        if (!transform().parent()) world().DontDestroyOnLoad(gameObject());
    }
    InitializedFirebase();
}

engine::sdk::AnalyticsSdk* FirebaseAnalytics::Sdk() {
    engine::World* world = engine::World::Current();
    return world ? &SdkOf(*world) : nullptr;
}

bool FirebaseAnalytics::IsInternetAvailable() const {
    auto* app = world().GetSystem<engine::Application>();
    // A world without an Application system counts as online here, whereas
    // Korv_AdsManager::IsInternetAvailable answers false when there is no world.
    return !app || app->isOnline();
}

void FirebaseAnalytics::InitializedFirebase() {
    if (!IsInternetAvailable()) return; // nothing retries: analytics stays off for this run
    engine::World& w = world();
    engine::Ref<FirebaseAnalytics> self = this;
    try {
        SdkOf(w).CheckAndFixDependenciesAsync([&w, self](engine::sdk::DependencyStatus status) {
            OnMainThread(w, self, [status](FirebaseAnalytics& a) { a.OnDependencies(static_cast<int>(status)); });
        });
    } catch (const std::exception&) {
        resolutionFailed = true;
    }
}

void FirebaseAnalytics::OnDependencies(int code) {
    const auto status = static_cast<engine::sdk::DependencyStatus>(code);
    if (status != engine::sdk::DependencyStatus::Available) {
        resolutionFailed = true;
        engine::Log::Error("Could not resolve all Firebase dependencies: ", engine::sdk::ToString(status));
        return;
    }
    SdkOf(world()).SetAnalyticsCollectionEnabled(true);
    // Set only after collection is enabled, because from here on EventDelay passes events to the
    // SDK.
    isReady = true;
    isInitialized = true;
    engine::Log::Info("Firebase is initialized");
    InitilizeMessaging();
    InitilizeFetchFireBaseDataAsync();
}

void FirebaseAnalytics::InitilizeMessaging() {
    if (Prefs::GetInt(keys::FirebaseNotifications, 0) != 0) return;
    Prefs::SetInt(keys::FirebaseNotifications, 1);
    auto& sdk = SdkOf(world());
    engine::Ref<FirebaseAnalytics> self = this;
    engine::World& w = world();
    sdk.AddTokenReceived([&w, self](const std::string& token) {
        OnMainThread(w, self, [token](FirebaseAnalytics& a) { a.OnTokenReceived(token); });
    });
    sdk.AddMessageReceived([&w, self](const std::string& message) {
        OnMainThread(w, self, [message](FirebaseAnalytics& a) { a.OnMessageReceived(message); });
    });
}

void FirebaseAnalytics::InitilizeFetchFireBaseDataAsync() {
    engine::Log::Info("Fetching data called...");
    engine::World& w = world();
    engine::Ref<FirebaseAnalytics> self = this;
    SdkOf(w).FetchAsync(0, [&w, self](bool) { OnMainThread(w, self, [](FirebaseAnalytics& a) { a.FetchComplete(); }); });
}

// Looks at the SDK's fetch information only, not at how the task ended.
void FirebaseAnalytics::FetchComplete() {
    auto& sdk = SdkOf(world());
    const engine::sdk::FetchInfo info = sdk.Info();
    switch (info.lastFetchStatus) {
    case engine::sdk::LastFetchStatus::Success: {
        engine::World& w = world();
        engine::Ref<FirebaseAnalytics> self = this;
        // The fetched values must be activated before ShowData reads them with GetValue. The fetch
        // time is captured by value, since info is gone by the time the callback runs.
        sdk.ActivateAsync([&w, self, fetchTime = info.fetchTime](bool) {
            OnMainThread(w, self, [fetchTime](FirebaseAnalytics& a) {
                engine::Log::Info("Remote data loaded and ready (last fetch time ", ClockText(fetchTime), ").");
                engine::Log::Info("LastFetchStatus.Success & ShowData() called");
                a.ShowData();
            });
        });
        break;
    }
    // After a failed or pending fetch ShowData is not called from here, so isFetched stays as it
    // was and onDataShown is not raised. Listeners must not count on the event arriving in every
    // run.
    case engine::sdk::LastFetchStatus::Failure:
        if (info.lastFetchFailureReason == engine::sdk::FetchFailureReason::Throttled)
            engine::Log::Info("Fetch throttled until ", ClockText(info.throttledEndTime));
        else if (info.lastFetchFailureReason == engine::sdk::FetchFailureReason::Error)
            engine::Log::Info("Fetch failed for unknown reason");
        break;
    case engine::sdk::LastFetchStatus::Pending: engine::Log::Info("Latest Fetch call still pending."); break;
    }
}

void FirebaseAnalytics::ShowData() {
    engine::Log::Info("REMOTE CONFIG INITIALIZED SUCCESSFULLY...");
    // The first config stored on a device wins: if one run caches a list of levels and the remote
    // value changes later, the next run still finds the key and keeps the old list.
    if (Prefs::HasKey(keys::CachedModeConfig)) {
        engine::Log::Error("User Already Have Mode Config Fetched :: ", Prefs::GetString(keys::CachedModeConfig));
    } else if (auto text = SdkOf(world()).GetValue("mode_config_json"); text && !text->empty()) {
        // Cached once and never replaced: a text that is not even a JSON array would keep the
        // built-in levels on this device for good, so it is not cached and a corrected value
        // can still arrive with a later fetch.
        std::string why;
        if (IsJsonArray(*text, why)) {
            Prefs::SetString(keys::CachedModeConfig, *text);
            engine::Log::Error("Mode Config Fetch Complete and Saved........");
            Prefs::Save();
        } else {
            engine::Log::Error("Mode config received is not a JSON array, not cached (", why, "): ", *text);
        }
    } else {
        // Reached both when the SDK has no such value and when the value is empty. Nothing is
        // stored, so a later fetch can still fill the cache.
        engine::Log::Error("Remote config Recived is Null.....");
    }
    if (Prefs::HasKey(keys::AdOnWin)) {
        engine::Log::Info("Working Activity...............GlobalThread.AdOnWin : ", GlobalThread::AdOnWin());
    } else {
        // With no stored choice the device gets the win-screen ad scheme, the value 1 that
        // InGameAd::ResetTimer tests for. A stored value is left alone.
        GlobalThread::SetAdOnWin(1);
        engine::Log::Error("Ad On Win Screen Activated............... : ", GlobalThread::AdOnWin());
    }
    // Set after the Prefs are written and before the event, so a listener finds both the flag and
    // the stored values ready.
    isFetched = true;
    onDataShown.Invoke();
}

void FirebaseAnalytics::Event(const std::string& name, const std::string& parameterName, const std::string& parameterValue) {
    if (!Instance) return;
    EventDelay(name, parameterName, parameterValue);
}

// Sends at once, despite its name. Without a finished initialization or a current world the event
// is lost, and an exception from the SDK is logged and goes no further, so a failed event cannot
// interrupt play.
void FirebaseAnalytics::EventDelay(const std::string& name, const std::string& parameterName, const std::string& parameterValue) {
    if (!isReady) return;
    auto* sdk = Sdk();
    if (!sdk) return;
    try {
        sdk->LogEvent(name, parameterName, parameterValue);
    } catch (const std::exception&) {
        engine::Log::Error("Failed to log event");
    }
}

void FirebaseAnalytics::SetUserProperty(const std::string& name, const std::string& property) {
    // The same rule as for events: a property set before initialization has finished is dropped
    // and has to be set again by the caller.
    if (!isReady) return;
    if (auto* sdk = Sdk()) sdk->SetUserProperty(name, property);
}

} // namespace game
