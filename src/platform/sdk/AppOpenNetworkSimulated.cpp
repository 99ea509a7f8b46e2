/*
 * Simulates the second ad network: app-open ads and banner views whose outcomes come from an
 * AdsScenario and the runtime's random source. A request settles its result at once, and Deliver
 * then reports it on the network's thread after the scenario's delay. Pausing the world and
 * drawing through AdsOverlay happen outside those deliveries. Ads and views hold the network
 * weakly, and their queued events hold them weakly in turn, so each may be dropped while something
 * is still pending.
 */
#include "platform/sdk/AppOpenNetworkSimulated.hpp"

#include "platform/core/World.hpp"
#include "platform/sdk/AdsOverlay.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "platform/sdk/ServiceThread.hpp"

#include <cmath>

namespace engine::sdk {

namespace {

constexpr int kNoFill = 3;
constexpr int kNetworkError = 2;

// Shares of 0 and 1 are decided without taking a number, so they are exact and leave the random
// sequence where it was.
bool Draw(Random& random, double share) {
    if (share <= 0) return false;
    if (share >= 1) return true;
    return random.Value() < static_cast<float>(share);
}

AdValue Paid(double dollars) {
    AdValue value;
    // Rounded because the product can land just under a whole number and a plain cast would lose a
    // micro; 0.005 dollars gives 5000.
    value.Value = static_cast<int64_t>(std::llround(dollars * 1000000.0));
    value.CurrencyCode = "USD";
    value.Precision = AdValue::PrecisionType::Estimated;
    return value;
}

// A loaded app-open ad. Shown once; its events come on the network's thread.
class SimulatedAppOpenAd final : public AppOpenAd, public std::enable_shared_from_this<SimulatedAppOpenAd> {
public:
    SimulatedAppOpenAd(std::weak_ptr<AppOpenNetworkSimulated> network, std::string network_name)
        : network_(std::move(network)), networkName_(std::move(network_name)) {}

    bool CanShowAd() const override { return !shown_ && !destroyed_; }
    void Destroy() override { destroyed_ = true; }

    void Show() override {
        auto network = network_.lock();
        if (!network) return;
        std::weak_ptr<SimulatedAppOpenAd> self = weak_from_this();
        // CanShowAd comes first, so a spent ad uses up no random number. A failed draw leaves
        // shown_ false, so the same ad may be shown again later.
        if (!CanShowAd() || Draw(network->runtime().random(), network->scenario().appOpen.failures)) {
            network->Deliver(0, [self] {
                if (auto ad = self.lock()) ad->OnAdFullScreenContentFailed.Invoke(AdError{1, "The ad could not be shown"});
            });
            return;
        }
        shown_ = true;
        World& world = network->runtime().world();
        world.SetApplicationPaused(true);
        const AdValue value = Paid(network->scenario().appOpen.revenue);
        std::weak_ptr<AppOpenNetworkSimulated> weakNetwork = network_;
        AdsOverlay::Of(world).ShowFullScreen("AppOpen", "Welcome back", networkName_, network->scenario().appOpen.countdown,
                                             nullptr, [self, weakNetwork, &world] {
                                                 // The world reference is used only while the network
                                                 // is alive. The pause is lifted before the closed
                                                 // event is queued.
                                                 auto n = weakNetwork.lock();
                                                 if (!n) return;
                                                 world.SetApplicationPaused(false);
                                                 n->Deliver(0, [self] {
                                                     if (auto ad = self.lock()) ad->OnAdFullScreenContentClosed.Invoke();
                                                 });
                                             });
        // One delivery carries all three events, which fixes their order: opened, impression,
        // paid.
        network->Deliver(0, [self, value] {
            auto ad = self.lock();
            if (!ad) return;
            ad->OnAdFullScreenContentOpened.Invoke();
            ad->OnAdImpressionRecorded.Invoke();
            ad->OnAdPaid.Invoke(value);
        });
    }

private:
    std::weak_ptr<AppOpenNetworkSimulated> network_;
    std::string networkName_;
    bool shown_ = false;
    bool destroyed_ = false;
};

// A banner view: visible once loaded, until hidden.
class SimulatedBannerView final : public BannerView, public std::enable_shared_from_this<SimulatedBannerView> {
public:
    SimulatedBannerView(std::weak_ptr<AppOpenNetworkSimulated> network, std::string id, AdPosition position)
        : network_(std::move(network)), id_(std::move(id)), position_(position) {}

    void LoadAd(const AdRequest&) override {
        auto network = network_.lock();
        if (!network) return;
        const auto& scenario = network->scenario().secondBanner;
        const bool online = network->runtime().Online();
        const bool filled = online && Draw(network->runtime().random(), scenario.fill);
        // Taken even when the load is not filled, so a failed load also uses up a network's turn,
        // unlike in LoadAppOpenAd.
        const std::string name = network->NextNetwork(true);
        const AdValue value = Paid(scenario.revenue);
        // Numbers the loads so that only the newest one changes the strip: if a second starts
        // before the first answers, the first finds 2 instead of 1 and stops. Its events are still
        // delivered.
        const int generation = ++generation_;
        std::weak_ptr<SimulatedBannerView> self = weak_from_this();
        if (filled) {
            // The overlay is updated through After rather than Deliver, whose events run on the
            // network's thread.
            network->runtime().After(scenario.latency, [self, generation, name] {
                auto view = self.lock();
                if (!view || view->generation_ != generation || view->destroyed_) return;
                view->loaded_ = true;
                view->label_ = "Banner ad by " + name;
                view->visible_ = true;
                view->Refresh();
            });
        }
        network->Deliver(scenario.latency, [self, filled, online, value] {
            auto view = self.lock();
            if (!view) return;
            if (!filled) {
                view->OnBannerAdLoadFailed.Invoke(online ? AdError{kNoFill, "No fill"} : AdError{kNetworkError, "Network error"});
                return;
            }
            view->OnBannerAdLoaded.Invoke();
            view->OnAdPaid.Invoke(value);
        });
    }
    void Show() override {
        visible_ = true;
        Refresh();
    }
    void Hide() override {
        visible_ = false;
        Refresh();
    }
    void Destroy() override {
        destroyed_ = true;
        Refresh();
    }

private:
    void Refresh() {
        auto network = network_.lock();
        if (!network) return;
        AdsOverlay& overlay = AdsOverlay::Of(network->runtime().world());
        // The strip follows from three flags alone, so a method that changes one must call Refresh
        // afterwards.
        if (!loaded_ || !visible_ || destroyed_) return overlay.HideStrip(id_);
        const bool top = position_ == AdPosition::Top || position_ == AdPosition::TopLeft || position_ == AdPosition::TopRight;
        overlay.ShowStrip(id_, label_,
                          position_ == AdPosition::Center ? AdsOverlay::Place::Centre
                                                          : (top ? AdsOverlay::Place::Top : AdsOverlay::Place::Bottom));
    }

    std::weak_ptr<AppOpenNetworkSimulated> network_;
    std::string id_;
    AdPosition position_;
    std::string label_;
    int generation_ = 0;
    bool loaded_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
};

} // namespace

AppOpenNetworkSimulated::AppOpenNetworkSimulated(SdkRuntime& runtime, AdsScenario scenario)
    : runtime_(runtime), scenario_(std::move(scenario)), thread_(std::make_shared<ServiceThread>("second ad network")) {}

// Drops the token before the other members are destroyed, so events still queued see it expired
// and are skipped. Completions given to Initialize and LoadAppOpenAd are skipped in the same way.
AppOpenNetworkSimulated::~AppOpenNetworkSimulated() { alive_.reset(); }

void AppOpenNetworkSimulated::Deliver(double delay, std::function<void()> event) {
    std::weak_ptr<int> alive = alive_;
    runtime_.CallBack<int>(
        thread_, delay, [] { return 0; },
        [alive, event = std::move(event)](int) {
            if (!alive.expired()) event();
        });
}

std::string AppOpenNetworkSimulated::NextNetwork(bool banner) {
    const auto& networks = banner ? scenario_.secondBanner.networks : scenario_.appOpen.networks;
    // Guards the modulo against an empty list. Otherwise each kind has its own counter, so two
    // networks A and B are served as A, B, A.
    if (networks.empty()) return "Google AdMob";
    size_t& next = banner ? nextBannerNetwork_ : nextAppOpenNetwork_;
    return networks[next++ % networks.size()];
}

void AppOpenNetworkSimulated::Initialize(std::function<void()> done) {
    Deliver(scenario_.initLatency, [done = std::move(done)] {
        if (done) done();
    });
}

void AppOpenNetworkSimulated::LoadAppOpenAd(const std::string&, const AdRequest&, AppOpenLoaded done) {
    const bool online = runtime_.Online();
    const bool filled = online && Draw(runtime_.random(), scenario_.appOpen.fill);
    std::shared_ptr<AppOpenAd> ad;
    // An ad exists only for a filled load, so a null ad later means failure and no turn was used.
    if (filled) ad = std::make_shared<SimulatedAppOpenAd>(weak_from_this(), NextNetwork(false));
    Deliver(scenario_.appOpen.latency, [ad, online, done = std::move(done)] {
        if (!done) return;
        if (ad) return done(ad, nullptr);
        // Lives only for the length of the call, so a receiver that needs the error later must
        // copy it.
        const AdError error = online ? AdError{kNoFill, "No fill"} : AdError{kNetworkError, "Network error"};
        done(nullptr, &error);
    });
}

std::shared_ptr<BannerView> AppOpenNetworkSimulated::CreateBannerView(const std::string& adUnitId, AdSize, AdPosition position) {
    // The counter keeps strips apart when two views share an ad unit: the ids of the first two end
    // in :1 and :2.
    return std::make_shared<SimulatedBannerView>(weak_from_this(), "second-banner:" + adUnitId + ":" + std::to_string(++banners_),
                                                 position);
}

} // namespace engine::sdk

namespace engine {

std::shared_ptr<AppOpenNetworkSdk> AppOpenNetworkSdk::MakeSimulated(sdk::SdkRuntime& runtime) {
    // The scenario is copied here, so later changes to the world's setting do not reach this
    // network. Shared ownership is needed for weak_from_this.
    return std::make_shared<sdk::AppOpenNetworkSimulated>(runtime, sdk::AdsScenarioSetting::Of(runtime.world()));
}

} // namespace engine
