#pragma once
// A world with the ads components, the remote switches and two scripted ad networks: the
// mediation SDK answers when the test says so, the second network's answers can come from another
// thread, as the real one's do.

#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/AnalyticsSdk.hpp"
#include "platform/sdk/AppOpenNetworkSdk.hpp"
#include "platform/sdk/AttributionSdk.hpp"
#include "platform/sdk/MediationSdk.hpp"
#include "platform/sdk/SdkRuntime.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/ads/Korv_AdsManager.hpp"
#include "services/ads/MyAdsManagernew.hpp"
#include "services/ads/RegisterAdsTypes.hpp"
#include "services/analytics/AnalyticsEvents.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/remoteconfig/RegisterRemoteConfigTypes.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace adstest {

using namespace game;

// The mediation SDK, answering only when told.
class ScriptedMediation final : public engine::MediationSdk {
public:
    std::string key;
    bool initialized = false;
    int initCalls = 0, debuggerOpened = 0;
    // Units the test declares loaded. The Load calls below only record the request and add nothing
    // here, so a test inserts the unit itself before it asks for a show.
    std::set<std::string> interstitialReady, rewardedReady;
    std::vector<std::string> interstitialLoads, rewardedLoads, interstitialShows, rewardedShows;
    std::vector<std::string> bannersCreated, bannerShows, bannerHides;
    std::map<std::string, std::string> bannerExtras;
    std::string networkName = "AppLovin";
    double revenue = 0.01;

    void SetHasUserConsent(bool) override {}
    void SetSdkKey(const std::string& k) override { key = k; }
    // Only counts the request; FinishInit gives the answer, so a test can look at the state
    // between the two.
    void InitializeSdk() override { ++initCalls; }
    bool IsInitialized() const override { return initialized; }
    void ShowMediationDebugger() override { ++debuggerOpened; }
    void LoadInterstitial(const std::string& unit) override { interstitialLoads.push_back(unit); }
    bool IsInterstitialReady(const std::string& unit) const override { return interstitialReady.count(unit) > 0; }
    // The unit is spent before the events go out, so a listener that asks IsInterstitialReady from
    // inside them already gets false. Displayed and revenue fire within this call, while hidden
    // waits for CloseInterstitial. Readiness is not checked here: a show without a loaded ad is
    // recorded too.
    void ShowInterstitial(const std::string& unit, const std::string&, const std::string&) override {
        interstitialShows.push_back(unit);
        interstitialReady.erase(unit);
        OnInterstitialDisplayed.Invoke(unit, Info(unit, "INTER"));
        OnInterstitialRevenuePaid.Invoke(unit, Info(unit, "INTER"));
    }
    void LoadRewardedAd(const std::string& unit) override { rewardedLoads.push_back(unit); }
    bool IsRewardedAdReady(const std::string& unit) const override { return rewardedReady.count(unit) > 0; }
    // Raises no event, unlike the interstitial: the reward and the close both come from
    // WatchRewarded.
    void ShowRewardedAd(const std::string& unit, const std::string&) override {
        rewardedShows.push_back(unit);
        rewardedReady.erase(unit);
    }
    void CreateBanner(const std::string& unit, engine::MediationBannerPosition) override { bannersCreated.push_back(unit); }
    void SetBannerExtraParameter(const std::string& unit, const std::string& k, const std::string& v) override {
        // Keyed by unit and parameter joined with a dot: unit "banner" with key "k" is stored
        // under "banner.k", and a second value for the same pair replaces the first.
        bannerExtras[unit + "." + k] = v;
    }
    void ShowBanner(const std::string& unit) override { bannerShows.push_back(unit); }
    void HideBanner(const std::string& unit) override { bannerHides.push_back(unit); }
    void CreateMRec(const std::string&, engine::MediationBannerPosition) override {}
    void ShowMRec(const std::string&) override {}
    void HideMRec(const std::string&) override {}

    // Reads networkName and revenue at the moment of the event, so a test that changes them
    // affects only the events raised afterwards.
    engine::MediationAdInfo Info(const std::string& unit, const std::string& format) const {
        return {networkName, unit, format, revenue};
    }
    // The SDK reports its initialisation.
    void FinishInit() {
        // Set before the event, so that a listener asking IsInitialized gets true.
        initialized = true;
        OnSdkInitialized.Invoke();
    }
    // The player closes the interstitial.
    void CloseInterstitial(const std::string& unit) { OnInterstitialHidden.Invoke(unit, Info(unit, "INTER")); }
    // The player watches to the end: the reward is raised before the close, both within this call.
    void WatchRewarded(const std::string& unit) {
        OnRewardedAdReceivedReward.Invoke(unit, engine::MediationReward{"gun", 1}, Info(unit, "REWARDED"));
        OnRewardedAdHidden.Invoke(unit, Info(unit, "REWARDED"));
    }
};

// The second network; its answers come from a thread of its own when `offThread` is set.
class ScriptedSecondNetwork final : public engine::AppOpenNetworkSdk {
public:
    // Showing does not spend the ad: CanShowAd turns false only through Destroy, and a second Show
    // is visible as `shows` being 2. The tests raise the inherited events (opened, closed, paid)
    // themselves.
    class Ad final : public engine::AppOpenAd {
    public:
        int shows = 0;
        bool destroyed = false;
        void Show() override { ++shows; }
        void Destroy() override { destroyed = true; }
        bool CanShowAd() const override { return !destroyed; }
    };
    // Loading only counts. The test decides the outcome by invoking OnBannerAdLoaded or
    // OnBannerAdLoadFailed on the banner.
    class Banner final : public engine::BannerView {
    public:
        int loads = 0, shows = 0, hides = 0;
        void LoadAd(const engine::AdRequest&) override { ++loads; }
        void Show() override { ++shows; }
        void Hide() override { ++hides; }
        void Destroy() override {}
    };

    // On by default, so the tests go through the hand-over to the main thread unless one turns it
    // off.
    bool offThread = true;
    // Empty until the manager asks for initialisation, which is how a test sees that it never did.
    std::function<void()> initDone;
    // Callbacks of the loads still unanswered, oldest first. AnswerLoad removes from here, while
    // loadUnits keeps a record of answered loads as well.
    std::vector<AppOpenLoaded> pendingLoads;
    std::vector<std::string> loadUnits;
    // Shares ownership of each banner handed out, so its counters can be read whatever the manager
    // does with its own pointer.
    std::vector<std::shared_ptr<Banner>> banners;

    void Initialize(std::function<void()> done) override { initDone = std::move(done); }
    void LoadAppOpenAd(const std::string& unit, const engine::AdRequest&, AppOpenLoaded done) override {
        loadUnits.push_back(unit);
        pendingLoads.push_back(std::move(done));
    }
    std::shared_ptr<engine::BannerView> CreateBannerView(const std::string&, engine::AdSize, engine::AdPosition) override {
        banners.push_back(std::make_shared<Banner>());
        return banners.back();
    }

    // Runs `fn` where the SDK would: on a thread of its own (joined before returning), or here.
    void Deliver(const std::function<void()>& fn) {
        if (!offThread) return fn();
        // Joining makes the delivery look synchronous to the test: whatever `fn` wrote is visible
        // once this returns, though it ran under another thread id. An `fn` that waits for the
        // main thread would therefore hang.
        std::thread t(fn);
        t.join();
    }
    // Needs an earlier Initialize call: an empty callback throws, and on the delivering thread
    // that ends the whole process.
    void FinishInit() {
        auto done = initDone;
        Deliver([done] { done(); });
    }
    // Answers the oldest load with an ad (or an error); returns the ad.
    std::shared_ptr<Ad> AnswerLoad(bool fill = true) {
        // Needs at least one pending load. The callback leaves the list before it runs, so a load
        // requested from inside it is queued behind the others and not erased by mistake.
        auto done = pendingLoads.front();
        pendingLoads.erase(pendingLoads.begin());
        auto ad = fill ? std::make_shared<Ad>() : nullptr;
        Deliver([done, ad] {
            // The callback gets either an ad and a null error, or a null ad and this error. The
            // error lives on this lambda's stack, so the pointer is valid only during the call.
            engine::AdError error{3, "no fill"};
            done(ad, ad ? nullptr : &error);
        });
        // Null when `fill` is false.
        return ad;
    }
};

// The defaults open the gate of each ad kind and placement, so a test changes just the switch it
// is about. With admobBanner off, banners go to the mediation SDK.
struct AdsSwitches {
    bool hideAll = false;
    bool interstitial = true, banner = true, rewarded = true, appOpen = true, appOpenOnStart = true, appOpenOnResume = true;
    bool onComplete = true, admobBanner = false;
    bool useNoInternetPopup = true, flexible = false;
    int adTimer = 30, adStartsFromLevel = 0;
};

class AdsTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> world;
    engine::ScopedLogCapture log;
    std::shared_ptr<ScriptedMediation> mediation = std::make_shared<ScriptedMediation>();
    std::shared_ptr<ScriptedSecondNetwork> second = std::make_shared<ScriptedSecondNetwork>();
    // Null until AddConfig and AddAds fill them in. The world owns the components, so none of
    // these pointers may be used after it is reset.
    RemoteConfigManager* config = nullptr;
    AdsManagerWrapper* wrapper = nullptr;
    MyAdsManagernew* secondManager = nullptr;
    InGameAd* ingame = nullptr;
    std::vector<std::pair<engine::Event*, engine::Event::Token>> subscriptions;
    // What the game was told: the player's controls and the stopped firing.
    bool gameOver = false;
    int periodicBreaks = 0, winBreaks = 0;

    void SetUp() override {
        RegisterAdsTypes();
        RegisterRemoteConfigTypes();
        // Statics outlive a test within one process, so each one the ads code leaves behind is put
        // back here before the new world exists.
        GlobalThread::ResetStatics();
        InGameAd::IsAdReady = true;
        Korv_AdsManager::AdLapsedTime = 0;
        Korv_AdsManager::SetFullScreenAdShown(false);
        // Hugely negative, so that no reading left by an earlier test carries over into this one's
        // clock, which starts again with the new world.
        AdsManagerWrapper::Time1ForAds = -1e300;
        FirebaseAnalytics::ResetStatics();
        AnalyticsEvents::Clear();
        world = std::make_unique<engine::World>();
        // Both go in before any component exists, so the components find them when they start. A
        // test that wants the simulated networks installs those over these, also before AddAds.
        engine::sdk::SdkRuntime::Of(*world).Install<engine::MediationSdk>(mediation);
        engine::sdk::SdkRuntime::Of(*world).Install<engine::AppOpenNetworkSdk>(second);
        engine::sdk::SdkRuntime::Of(*world).Get<engine::sdk::AttributionSdk>().Start("test-key", "app");
        // Both kinds of break raise gameOver and AdBreakEnded lowers it; the counters tell which
        // kind it was.
        Listen(InGameAd::PeriodicAdBreakStarted, [this] {
            gameOver = true;
            ++periodicBreaks;
        });
        Listen(InGameAd::WinScreenAdBreakStarted, [this] {
            gameOver = true;
            ++winBreaks;
        });
        Listen(InGameAd::AdBreakEnded, [this] { gameOver = false; });
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << engine::ToString(r.level) << "] " << r.text << "\n";
        // The InGameAd events are static and the handlers capture this fixture, so a subscription
        // left in place would call into a destroyed object during the next test.
        for (auto& [e, token] : subscriptions) e->Unsubscribe(token);
        // Reset here and not left to the destructor: `world` is declared first and would be
        // destroyed last, after the log capture and this fixture's hold on both networks.
        world.reset();
    }
    // Keeps the event's address for TearDown, which unsubscribes before the world goes, so events
    // owned by world objects can be listened to as well.
    void Listen(engine::Event& e, std::function<void()> fn) { subscriptions.push_back({&e, e.Subscribe(std::move(fn))}); }

    void SetOnline(bool online) {
        world->System<engine::Application>().SetInternetReachability(
            online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork : engine::NetworkReachability::NotReachable);
    }

    // Belongs before AddAds when the start-up itself should see the switches.
    void AddConfig(const AdsSwitches& s = {}) {
        auto& c = world->CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>();
        using P = AD_Placeholders;
        using T = RemoteConfigVariableType;
        auto flag = [&](P p, bool v) { c.Entry(p, T::BoolType).boolValue = v; };
        flag(P::HideAllAds, s.hideAll);
        flag(P::CanShowInterstitial, s.interstitial);
        flag(P::CanShowBanner, s.banner);
        flag(P::CanShowRewarded, s.rewarded);
        flag(P::CanShowAppOpen, s.appOpen);
        flag(P::CanShowAppOpenOnStart, s.appOpenOnStart);
        flag(P::CanShowAppOpenOnResume, s.appOpenOnResume);
        flag(P::ShowAdOnComplete, s.onComplete);
        flag(P::ShowAdmobBanner, s.admobBanner);
        flag(P::UseNoInternetPopup, s.useNoInternetPopup);
        flag(P::FlexibleNetworkCheck, s.flexible);
        c.Entry(P::AdTimer, T::IntegerType).integerValue = s.adTimer;
        c.Entry(P::AdStartsFromLevel, T::IntegerType).integerValue = s.adStartsFromLevel;
        // ServeConfig reads the entries through this pointer, so it is set first.
        config = &c;
        ServeConfig();
    }
    // Needs AddConfig first. Changes the entry and the served value together, so it can flip a
    // switch in the middle of a test.
    void SetSwitch(AD_Placeholders key, bool value) {
        config->Entry(key, RemoteConfigVariableType::BoolType).boolValue = value;
        ServeConfig();
    }
    // The remote service serves what the entries hold, so a fetch that completes changes nothing.
    void ServeConfig() {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& v : config->remoteConfigVariables) {
            const std::string name(PlaceholderName(v.placeholderName));
            // Booleans go out as JSON booleans and any other type as its integerValue: by default
            // CanShowBanner is served as true and AdTimer as 30.
            if (v.variableType == RemoteConfigVariableType::BoolType) values[name] = v.boolValue;
            else values[name] = v.integerValue;
        }
        engine::sdk::SdkRuntime::Of(*world).SetRemoteValues(values);
    }

    // The ads components as the start-up scene holds them; the mediation SDK initialised.
    void AddAds(bool initialise = true) {
        {
            // The batch covers the creation of the components and the filling of their fields, and
            // its scope closes before the first Frame, so each Start finds its ids and object
            // references set.
            engine::World::LoadBatch batch(*world);
            auto& w = world->CreateObject("AdsManager").AddComponent<AdsManagerWrapper>();
            w.InterID = "inter";
            w.RewardedID = "rewarded";
            w.BannerID = "banner";
            w.RectBannerID = "rect";
            w.SdkKey = "key";
            w.useNoInternetPopup = true;
            auto& panel = world->CreateObject("NoInternetPanel");
            w.NoInternetPanel = &panel;
            w.NoInternetPanelCloseButton = &world->CreateObject("CloseButton", &panel.transform());
            auto& s = world->CreateObject("SecondNetwork").AddComponent<MyAdsManagernew>();
            s.appOpenId_Three_Gb = "appopen-live";
            s.admobBannerId_Three_Gb = "banner-live";
            s.simpleBanner = &world->CreateObject("SimpleBanner");
            auto& g = world->CreateObject("InGameAd").AddComponent<InGameAd>();
            g.AdLoading = &world->CreateObject("AdLoading");
            wrapper = &w;
            secondManager = &s;
            ingame = &g;
        }
        Frame(); // every Start
        // Pass false when the second network will not have been asked to initialise (offline) or
        // when a simulated network replaces one of the scripted ones: FinishInit would then have
        // no callback to run.
        if (initialise) {
            mediation->FinishInit();
            second->FinishInit();
            Frame(); // the second network's answer is handed over
        }
    }

    void Frame() { world->Step(1.0 / 60.0); }
    void Run(double seconds) {
        // The small tolerance keeps rounding in the summed steps from adding a frame: 0.2 s is 12
        // frames, not 13. A duration that is no whole number of frames rounds up.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) Frame();
    }
    double Now() const { return world->time().unscaledTime; }
    // Both strings must match exactly. The record was cleared in SetUp, so this counts the current
    // test's events alone.
    int Count(std::string_view kind, std::string_view name) const {
        int n = 0;
        for (const auto& e : AnalyticsEvents::Recorded()) n += e.kind == kind && e.name == name;
        return n;
    }
};

} // namespace adstest
