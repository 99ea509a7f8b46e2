/*
 * Simulates the analytics SDK in memory. Events go to the EventLog while collection is on; remote
 * values move from the runtime to fetched_ on a fetch and to active_ on an activation, and
 * GetValue reads only active_. The dependency check, fetch and activation each give
 * SdkRuntime::CallBack a delay, a job that updates state under the mutex, and the caller's
 * continuation, which receives the job's result.
 */
#include "platform/sdk/AnalyticsSdk.hpp"

#include "platform/sdk/EventLog.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <mutex>
#include <stdexcept>

namespace engine::sdk {

std::string_view ToString(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return "UnavailableOther";
}

namespace {

// Remote values as the SDK serves them: text, whatever their type in the file.
std::string AsText(const nlohmann::json& v) {
    // Strings skip dump, which would put quotes around them; a number becomes its digits and an
    // object its compact JSON.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    return v.dump();
}

class SimulatedAnalytics final : public AnalyticsSdk, public SimulatedAnalyticsControls {
public:
    explicit SimulatedAnalytics(SdkRuntime& runtime) : runtime_(runtime) {}

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override {
        if (throwOnCheck_) throw std::runtime_error("the analytics SDK could not start its dependency check");
        // Copied now because dependencies_ has no lock; a status set after this call affects only
        // later checks.
        const DependencyStatus status = dependencies_;
        runtime_.CallBack<DependencyStatus>(
            thread_, runtime_.settings().callLatency,
            [this, status] {
                std::lock_guard lock(mutex_);
                checked_ = status == DependencyStatus::Available;
                return status;
            },
            std::move(continuation));
    }

    void SetAnalyticsCollectionEnabled(bool enabled) override {
        std::lock_guard lock(mutex_);
        collecting_ = enabled;
    }

    void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue) override {
        if (Collecting()) EventLog::Record("analytics", name, parameterName, parameterValue);
    }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
        nlohmann::json params = nlohmann::json::object();
        // Each value keeps its type, text or number, in the JSON. If two parameters share a name,
        // the later one replaces the earlier.
        for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        Send(name, std::move(params));
    }
    void LogEvent(const std::string& name) override {
        if (Collecting()) EventLog::Record("analytics", name);
    }

    void SetUserProperty(const std::string& name, const std::string& property) override {
        std::lock_guard lock(mutex_);
        userProperties_[name] = property;
    }

    void AddTokenReceived(std::function<void(const std::string&)> handler) override {
        std::lock_guard lock(mutex_);
        tokenHandlers_.push_back(std::move(handler));
    }
    void AddMessageReceived(std::function<void(const std::string&)> handler) override {
        std::lock_guard lock(mutex_);
        messageHandlers_.push_back(std::move(handler));
    }

    // The cache expiration is ignored, so each call fetches afresh. The outcome is settled here on
    // the calling thread, and the job only publishes it once the delay has passed.
    void FetchAsync(double, std::function<void(bool)> continuation) override {
        const bool online = runtime_.Online();
        nlohmann::json served = online ? runtime_.remoteValues() : nlohmann::json();
        const double now = runtime_.Now();
        const double latency = online ? runtime_.settings().fetchLatency : runtime_.settings().fetchTimeout;
        FetchInfo outcome;
        // Stamped with the expected time of the answer: a call at 10 with a latency of 2 records
        // 12.
        outcome.fetchTime = now + latency;
        // A forced result wins over the online state and serves one fetch only; the delay still
        // follows the online state.
        if (nextStatus_) {
            outcome.lastFetchStatus = *nextStatus_;
            outcome.lastFetchFailureReason = nextReason_;
            if (nextReason_ == FetchFailureReason::Throttled) outcome.throttledEndTime = now + 3600;
            nextStatus_.reset();
        } else if (online) {
            outcome.lastFetchStatus = LastFetchStatus::Success;
        } else {
            outcome.lastFetchStatus = LastFetchStatus::Failure;
            outcome.lastFetchFailureReason = FetchFailureReason::Error;
        }
        {
            // Shows Pending until the job replaces info_. The lock ends before the job is queued,
            // since the job takes the same non-recursive mutex.
            std::lock_guard lock(mutex_);
            info_.lastFetchStatus = LastFetchStatus::Pending;
        }
        runtime_.CallBack<bool>(
            thread_, latency,
            [this, outcome, served = std::move(served)] {
                std::lock_guard lock(mutex_);
                const FetchInfo before = info_;
                info_ = outcome;
                if (outcome.lastFetchStatus == LastFetchStatus::Success) {
                    // Rebuilt from empty so keys no longer served disappear. A success forced
                    // while offline has a null document with no items, which leaves fetched_
                    // empty.
                    fetched_ = nlohmann::json::object();
                    for (auto& [key, value] : served.items()) fetched_[key] = AsText(value);
                } else {
                    // A failure keeps the time of the last success: after a success at 12, a
                    // failed fetch at 20 still reports 12.
                    info_.fetchTime = before.fetchTime;
                }
                return outcome.lastFetchStatus == LastFetchStatus::Success;
            },
            std::move(continuation));
    }

    FetchInfo Info() const override {
        std::lock_guard lock(mutex_);
        return info_;
    }

    void ActivateAsync(std::function<void(bool)> continuation) override {
        runtime_.CallBack<bool>(
            thread_, runtime_.settings().callLatency,
            [this] {
                std::lock_guard lock(mutex_);
                // Compared before the copy, so a second activation with no new values in between
                // reports false.
                const bool changed = active_ != fetched_;
                active_ = fetched_;
                return changed;
            },
            std::move(continuation));
    }

    std::optional<std::string> GetValue(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = active_.find(key);
        if (it == active_.end()) return std::nullopt;
        // The conversion cannot fail on type, because AsText turned each value into a string
        // before it was stored.
        return it->get<std::string>();
    }

    // --- tests -----------------------------------------------------------------------------
    void SetDependencyStatus(DependencyStatus status) override { dependencies_ = status; }
    void SetThrowOnDependencyCheck(bool fail) override { throwOnCheck_ = fail; }
    void SetThrowOnLogEvent(bool fail) override {
        std::lock_guard lock(mutex_);
        throwOnLog_ = fail;
    }
    void SetNextFetch(LastFetchStatus status, FetchFailureReason reason) override {
        nextStatus_ = status;
        nextReason_ = reason;
    }
    int tokenHandlers() const override {
        std::lock_guard lock(mutex_);
        return static_cast<int>(tokenHandlers_.size());
    }
    int messageHandlers() const override {
        std::lock_guard lock(mutex_);
        return static_cast<int>(messageHandlers_.size());
    }

private:
    // Whether an event is taken (throws where the SDK refuses it).
    bool Collecting() const {
        std::lock_guard lock(mutex_);
        // Tested before collecting_, so a refusal throws even when collection is off.
        if (throwOnLog_) throw std::runtime_error("the analytics SDK refused the event");
        return collecting_;
    }
    void Send(const std::string& name, const nlohmann::json& params) {
        if (Collecting()) EventLog::Record("analytics", name, params);
    }

    // Held by reference, so the runtime must outlive this object and the jobs on its thread.
    SdkRuntime& runtime_;
    // Main thread only.
    DependencyStatus dependencies_ = DependencyStatus::Available;
    bool throwOnCheck_ = false;
    std::optional<LastFetchStatus> nextStatus_;
    FetchFailureReason nextReason_ = FetchFailureReason::Invalid;
    // Shared with the SDK's thread.
    mutable std::mutex mutex_;
    bool checked_ = false;
    bool collecting_ = true; // as the real SDK: on unless switched off
    bool throwOnLog_ = false;
    FetchInfo info_;
    // Both stages start as empty objects, so activating before the first fetch finds them equal
    // and reports no change.
    nlohmann::json fetched_ = nlohmann::json::object();
    nlohmann::json active_ = nlohmann::json::object();
    nlohmann::json userProperties_ = nlohmann::json::object();
    std::vector<std::function<void(const std::string&)>> tokenHandlers_, messageHandlers_;
    // Last: the thread's jobs use the members above, so it is joined before they go.
    std::shared_ptr<ServiceThread> thread_ = std::make_shared<ServiceThread>("analytics");
};

} // namespace

std::shared_ptr<AnalyticsSdk> AnalyticsSdk::MakeSimulated(SdkRuntime& runtime) {
    return std::make_shared<SimulatedAnalytics>(runtime);
}

} // namespace engine::sdk
