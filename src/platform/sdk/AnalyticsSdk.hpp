#pragma once
// The analytics and messaging SDK with its own remote values, as the game uses it: the dependency
// check, analytics collection, events with one string parameter, with a parameter list or with a
// name only, user properties, the messaging handlers, and its remote configuration (fetch with a
// cache expiration, the last fetch's information, activation, values as text).
//
// Like the real SDK, the asynchronous steps (dependency check, fetch, activation) call their
// continuations on the SDK's own thread: a continuation that touches game state hands itself to
// the main thread (world.mainThread().Post) first. Through SdkRuntime::CallBack such a post runs
// in the same frame's drain, on the frame the game's clock fixes. Everything else is called on the
// main thread.
//
// The simulated SDK sends events to the EventLog (kind "analytics"), serves the runtime's remote
// values (--remote-config: "mode_config_json" and the rest as text) and, offline, fails a fetch
// with reason error after the runtime's fetch timeout. Tests set the dependency status it reports.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine::sdk {

class SdkRuntime;

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
std::string_view ToString(DependencyStatus status);

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct FetchInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    double throttledEndTime = 0; // seconds of the game's clock
    double fetchTime = 0;        // seconds of the game's clock of the last successful fetch
};

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    // May throw when the SDK cannot even start the check. `continuation` runs on the SDK's thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;

    // May throw when the SDK refuses the event.
    virtual void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& property) = 0;

    virtual void AddTokenReceived(std::function<void(const std::string& token)> handler) = 0;
    virtual void AddMessageReceived(std::function<void(const std::string& message)> handler) = 0;

    // Remote configuration. `continuation(completed)` runs on the SDK's thread; FetchInfo() tells
    // how the fetch went.
    virtual void FetchAsync(double cacheExpirationSeconds, std::function<void(bool completed)> continuation) = 0;
    virtual FetchInfo Info() const = 0;
    virtual void ActivateAsync(std::function<void(bool activated)> continuation) = 0;
    // The activated value of `key` as text; none when the key has no value.
    virtual std::optional<std::string> GetValue(const std::string& key) const = 0;

    static std::shared_ptr<AnalyticsSdk> MakeSimulated(SdkRuntime& runtime);
};

// What the simulated SDK can be told by tests.
class SimulatedAnalyticsControls {
public:
    virtual ~SimulatedAnalyticsControls() = default;
    virtual void SetDependencyStatus(DependencyStatus status) = 0;
    virtual void SetThrowOnDependencyCheck(bool fail) = 0;
    virtual void SetThrowOnLogEvent(bool fail) = 0;
    virtual void SetNextFetch(LastFetchStatus status, FetchFailureReason reason) = 0;
    virtual int tokenHandlers() const = 0;
    virtual int messageHandlers() const = 0;
};

} // namespace engine::sdk
