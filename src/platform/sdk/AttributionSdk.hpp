#pragma once
// The attribution SDK: it receives the ad revenue of both ad networks. Called on the main thread;
// the simulated SDK sends each payment to the EventLog as kind "attribution", named by its
// monetisation network, with the mediation network, revenue, currency and the extra parameters.

#include <map>
#include <memory>
#include <string>

namespace engine::sdk {

class SdkRuntime;

enum class MediationNetwork { ApplovinMax, GoogleAdMob, Custom };
std::string_view ToString(MediationNetwork network);

struct AdRevenueData {
    std::string monetizationNetwork;
    MediationNetwork mediationNetwork = MediationNetwork::Custom;
    std::string currency = "USD";
    double revenue = 0;
};

class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;
    // The SDK's key and the app's identifier (settings); without a key payments are not sent.
    virtual void Start(const std::string& devKey, const std::string& appId) = 0;
    virtual void LogAdRevenue(const AdRevenueData& data, const std::map<std::string, std::string>& extra) = 0;

    static std::shared_ptr<AttributionSdk> MakeSimulated(SdkRuntime& runtime);
};

} // namespace engine::sdk
