#pragma once
// The simulated second ad network: starts after the scenario's start-up time, loads app-open ads
// and banner views with their fill rate and latency, shows them on the ads overlay and pays each
// impression in micros. Like the real SDK it calls back on its own worker thread: the completion
// handlers and every ad event run there (on a frame the game's clock fixes), so whoever listens
// hands its work to the main thread.

#include "platform/sdk/AdsScenario.hpp"
#include "platform/sdk/AppOpenNetworkSdk.hpp"

#include <memory>
#include <string>

namespace engine::sdk {

class ServiceThread;
class SdkRuntime;

class AppOpenNetworkSimulated final : public AppOpenNetworkSdk, public std::enable_shared_from_this<AppOpenNetworkSimulated> {
public:
    AppOpenNetworkSimulated(SdkRuntime& runtime, AdsScenario scenario);
    ~AppOpenNetworkSimulated() override;

    void Initialize(std::function<void()> done) override;
    void LoadAppOpenAd(const std::string& adUnitId, const AdRequest& request, AppOpenLoaded done) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;

    // Runs `event` on the network's thread `delay` seconds from now, as the SDK delivers its events.
    void Deliver(double delay, std::function<void()> event);
    SdkRuntime& runtime() { return runtime_; }
    const AdsScenario& scenario() const { return scenario_; }
    std::string NextNetwork(bool banner);
    bool alive() const { return alive_ != nullptr; }

private:
    SdkRuntime& runtime_;
    AdsScenario scenario_;
    std::shared_ptr<ServiceThread> thread_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    size_t nextAppOpenNetwork_ = 0, nextBannerNetwork_ = 0;
    int banners_ = 0;
};

} // namespace engine::sdk
