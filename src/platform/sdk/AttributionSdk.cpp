/*
 * Turns ad revenue and level progression calls into EventLog records. Enum values are first mapped
 * to fixed lower-case words, which are what a reader of the log sees. Attribution drops payments
 * until Start has been given a non-empty key, while progression records its events whether or not
 * keys were supplied.
 */
#include "platform/sdk/AttributionSdk.hpp"
#include "platform/sdk/ProgressionSdk.hpp"

#include "platform/core/Log.hpp"
#include "platform/sdk/EventLog.hpp"

namespace engine::sdk {

std::string_view ToString(MediationNetwork network) {
    switch (network) {
    case MediationNetwork::ApplovinMax: return "applovin_max";
    case MediationNetwork::GoogleAdMob: return "google_admob";
    case MediationNetwork::Custom: return "custom";
    }
    // Reached only by a value outside the enumerators, since each of them returns inside the
    // switch.
    return "custom";
}

std::string_view ToString(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
    }
    return "start";
}

namespace {

class SimulatedAttribution final : public AttributionSdk {
public:
    void Start(const std::string& devKey, const std::string&) override {
        // Only the presence of a key is kept, not the key. A later Start with an empty one turns
        // recording off again.
        started_ = !devKey.empty();
        if (!started_) Log::Warning("Attribution: no SDK key in the settings; ad revenue is not sent");
    }
    void LogAdRevenue(const AdRevenueData& data, const std::map<std::string, std::string>& extra) override {
        if (!started_) return;
        nlohmann::json params = {{"monetizationNetwork", data.monetizationNetwork},
                                 {"mediationNetwork", std::string(ToString(data.mediationNetwork))},
                                 {"revenue", data.revenue},
                                 {"currency", data.currency}};
        // Extras go in last, so one whose key matches a standard field, such as "revenue",
        // replaces that field and stores it as text.
        for (const auto& [key, value] : extra) params[key] = value;
        EventLog::Record("attribution", data.monetizationNetwork, params);
    }

private:
    bool started_ = false;
};

class SimulatedProgression final : public ProgressionSdk {
public:
    void Initialize(const std::string& gameKey, const std::string& secretKey) override {
        if (gameKey.empty() || secretKey.empty()) Log::Warning("Progression analytics: no game key in the settings");
    }
    void NewProgressionEvent(ProgressionStatus status, const std::string& progression) override {
        Log::Info("Progression ", ToString(status), ": ", progression);
        EventLog::Record("progression", progression, "status", ToString(status));
    }
};

} // namespace

std::shared_ptr<AttributionSdk> AttributionSdk::MakeSimulated(SdkRuntime&) { return std::make_shared<SimulatedAttribution>(); }
std::shared_ptr<ProgressionSdk> ProgressionSdk::MakeSimulated(SdkRuntime&) { return std::make_shared<SimulatedProgression>(); }

} // namespace engine::sdk
