#pragma once
// Where ad revenue is reported: the attribution SDK (every paid ad of both networks) and the
// analytics SDK's own events with parameter lists ("ad_impression").

#include "platform/sdk/AnalyticsSdk.hpp"
#include "platform/sdk/AttributionSdk.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

class AdRevenue {
public:
    // The attribution SDK's monetisation network for every payment of the game.
    static constexpr std::string_view kMonetizationNetwork = "af_ad_revenue";

    // An ad-revenue event for the attribution SDK, in US dollars.
    static void ReportToAttribution(engine::World& world, engine::sdk::MediationNetwork network, double revenue,
                                    const std::map<std::string, std::string>& extra);
    // An analytics event with a list of parameters (strings and numbers), or with a name only,
    // logged through the analytics SDK itself.
    static void LogAnalyticsEvent(engine::World& world, const std::string& name,
                                  const std::vector<engine::sdk::AnalyticsParameter>& parameters = {});
};

} // namespace game
