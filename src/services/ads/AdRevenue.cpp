/*
 * Passes ad earnings and analytics events on to the SDKs that the given world's SdkRuntime holds.
 * The two methods share no state and do not call each other.
 */
#include "services/ads/AdRevenue.hpp"

#include "platform/core/Log.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <exception>

namespace game {

void AdRevenue::ReportToAttribution(engine::World& world, engine::sdk::MediationNetwork network, double revenue,
                                    const std::map<std::string, std::string>& extra) {
    engine::sdk::AdRevenueData data;
    data.monetizationNetwork = std::string(kMonetizationNetwork);
    data.mediationNetwork = network;
    data.currency = "USD";
    data.revenue = revenue;
    engine::sdk::SdkRuntime::Of(world).Get<engine::sdk::AttributionSdk>().LogAdRevenue(data, extra);
}

void AdRevenue::LogAnalyticsEvent(engine::World& world, const std::string& name,
                                  const std::vector<engine::sdk::AnalyticsParameter>& parameters) {
    auto& sdk = engine::sdk::SdkRuntime::Of(world).Get<engine::sdk::AnalyticsSdk>();
    // A std::exception thrown by the SDK ends here as a log line, so the caller carries on:
    // AdsManagerWrapper::OnRevenuePaid still sends its attribution report after a failed event.
    try {
        if (parameters.empty()) sdk.LogEvent(name);
        else sdk.LogEvent(name, parameters);
    } catch (const std::exception&) {
        engine::Log::Error("Failed to log event");
    }
}

} // namespace game
