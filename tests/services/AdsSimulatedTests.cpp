// The simulated ad networks on the SDK runtime: the --ads scenario, fill and latency on the game's
// clock, the overlays a player sees and closes, revenue, and the second network's events arriving
// on its own thread.

#include "platform/input/InputSystem.hpp"
#include "platform/sdk/AdsOverlay.hpp"
#include "platform/sdk/AdsScenario.hpp"
#include "platform/sdk/AppOpenNetworkSimulated.hpp"
#include "platform/sdk/MediationSimulated.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiSystem.hpp"
#include "services/AdsFixture.hpp"

namespace adstest {
namespace {

using engine::sdk::AdsScenario;

// Writes down the app's pause and resume, as the game's components get them.
class PauseListener final : public engine::Component {
public:
    // Borrowed from the test and null until it is set, so a pause that arrives before then is
    // dropped. The vector must exist for as long as pauses can arrive.
    std::vector<std::string>* out = nullptr;
    static void Reflect(engine::TypeBuilder<PauseListener>&) {}
    void OnApplicationPause(bool p) override {
        if (out) out->push_back(p ? "paused" : "resumed");
    }
};

// --- the scenario file -----------------------------------------------------------------------------

struct BadScenario {
    // `message` is compared as a whole, including the offending value, so any change to the
    // parser's wording has to be repeated in the table below.
    const char* json;
    const char* message;
};

class AdsScenarioBadTest : public ::testing::TestWithParam<BadScenario> {};

TEST_P(AdsScenarioBadTest, IsRefusedNamingTheField) {
    AdsScenario s;
    std::string error;
    EXPECT_FALSE(AdsScenario::Parse(nlohmann::json::parse(GetParam().json), s, error));
    EXPECT_EQ(error, GetParam().message);
}

// The unknown-key rows spell out the known keys in the parser's order, so a new key or ad kind has
// to be added there too. List entries are named by index from 0: in ["A", 3] the bad one is
// networks[1].
INSTANTIATE_TEST_SUITE_P(
    Files, AdsScenarioBadTest,
    ::testing::Values(
        BadScenario{"[1]", "expected a JSON object of ad kinds, got [1]"},
        BadScenario{R"({"interstitial": {"fill": 2}})", "interstitial.fill: expected a number from 0 to 1, got 2"},
        BadScenario{R"({"rewarded": {"latency": -1}})", "rewarded.latency: expected a number of 0 or more, got -1"},
        BadScenario{R"({"banner": {"revenue": "much"}})", "banner.revenue: expected a number of 0 or more, got \"much\""},
        BadScenario{R"({"appOpen": {"networks": []}})", "appOpen.networks: expected a non-empty array of network names, got []"},
        BadScenario{R"({"appOpen": {"networks": ["A", 3]}})", "appOpen.networks[1]: expected a network name, got 3"},
        BadScenario{R"({"interstitial": {"fil": 1}})",
                    "interstitial.fil: unknown key (known: fill, latency, failures, revenue, networks, countdown)"},
        BadScenario{R"({"video": {}})",
                    "video: unknown key (known: initLatency, interstitial, rewarded, banner, rectBanner, appOpen, "
                    "secondBanner)"},
        BadScenario{R"({"rectBanner": 1})",
                    "rectBanner: expected an object with fill, latency, failures, revenue, networks or countdown, got 1"}));

TEST(AdsScenario, GivenKeysReplaceTheDefaultsAndTheRestStay) {
    AdsScenario s;
    std::string error;
    ASSERT_TRUE(AdsScenario::Parse(
        nlohmann::json::parse(R"({"initLatency": 0, "interstitial": {"fill": 0.5, "networks": ["X"]}})"), s, error))
        << error;
    // Zero is a given value like any other and must not be taken for an absent key.
    EXPECT_EQ(s.initLatency, 0);
    EXPECT_EQ(s.interstitial.fill, 0.5);
    EXPECT_EQ(s.interstitial.networks, std::vector<std::string>{"X"});
    // Compared with a freshly built scenario and not with a number, so the test still holds when a
    // default is changed.
    EXPECT_EQ(s.interstitial.latency, AdsScenario().interstitial.latency);
    EXPECT_EQ(s.rewarded.revenue, AdsScenario().rewarded.revenue);
}

// --- the simulated networks ----------------------------------------------------------------------

class AdsSimulatedTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::ScopedLogCapture log;
    AdsScenario scenario;
    // Null until Make, which a test calls after it has adjusted the scenario.
    std::shared_ptr<engine::sdk::MediationSimulated> sdk;
    int paused = 0, resumed = 0;

    void SetUp() override {
        AnalyticsEvents::Clear();
        // Short, known times: most tests run 0.6 s after InitializeSdk, which covers this 0.5 s
        // start-up.
        scenario.initLatency = 0.5;
        scenario.interstitial.latency = 1;
        scenario.interstitial.countdown = 2;
        scenario.interstitial.networks = {"AppLovin", "Google AdMob"};
        scenario.banner.latency = 0.5;
    }
    void Make() {
        // Bound to the runtime of the current world, so a test that replaces the world has to call
        // Make again.
        sdk = std::make_shared<engine::sdk::MediationSimulated>(engine::sdk::SdkRuntime::Of(*world), scenario);
        engine::sdk::SdkRuntime::Of(*world).Install<engine::MediationSdk>(sdk);
    }
    void Frame() { world->Step(1.0 / 60.0); }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) Frame();
    }
    engine::sdk::AdsOverlay& overlay() { return engine::sdk::AdsOverlay::Of(*world); }
    // Presses the overlay's close button as the pointer does: down and up over it.
    void PressClose() {
        auto* ad = overlay().fullScreen();
        // Fails while the countdown still holds the button back. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(ad && ad->closeButton && ad->closeButton->IsInteractable());
        ad->closeButton->OnClick();
    }
};

TEST_F(AdsSimulatedTest, InitialisesAfterItsStartUpTimeOnlyWhenOnline) {
    world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::NotReachable);
    Make();
    int inits = 0;
    sdk->OnSdkInitialized += [&] { ++inits; };
    sdk->InitializeSdk();
    Run(2);
    EXPECT_EQ(inits, 0) << "offline the SDK cannot start";
    world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    // Asked again once the connection is there, because the request made offline led to nothing.
    // The 0.5 s count from here: 0.45 s is too early, 0.55 s is enough.
    sdk->InitializeSdk();
    Run(0.45);
    EXPECT_EQ(inits, 0);
    Run(0.1);
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(sdk->IsInitialized());
}

TEST_F(AdsSimulatedTest, AnInterstitialLoadsShowsCountsDownAndClosesWithThePlayersPress) {
    Make();
    sdk->InitializeSdk();
    Run(0.6);
    std::vector<std::string> events;
    // Added once the SDK has started, so the list begins with the load and holds nothing from the
    // start-up.
    world->CreateObject("Listener").AddComponent<PauseListener>().out = &events;
    sdk->OnInterstitialLoaded += [&](const std::string&, const engine::MediationAdInfo&) { events.push_back("loaded"); };
    sdk->OnInterstitialDisplayed +=
        [&](const std::string&, const engine::MediationAdInfo& i) { events.push_back("shown " + i.networkName); };
    sdk->OnInterstitialRevenuePaid +=
        [&](const std::string&, const engine::MediationAdInfo& i) { events.push_back("paid " + i.adFormat); };
    sdk->OnInterstitialHidden += [&](const std::string&, const engine::MediationAdInfo&) { events.push_back("hidden"); };

    sdk->LoadInterstitial("inter");
    Run(0.95);
    EXPECT_FALSE(sdk->IsInterstitialReady("inter")) << "latency 1 s on the game's clock";
    Run(0.1);
    ASSERT_TRUE(sdk->IsInterstitialReady("inter"));
    sdk->ShowInterstitial("inter", "", "");
    EXPECT_FALSE(sdk->IsInterstitialReady("inter"));
    ASSERT_NE(overlay().fullScreen(), nullptr);
    EXPECT_FALSE(overlay().fullScreen()->closable());
    EXPECT_FALSE(overlay().fullScreen()->closeButton->gameObject().activeSelf()) << "no close button during the countdown";
    // Just over the 2 s countdown, after which the overlay can be closed.
    Run(2.05);
    ASSERT_TRUE(overlay().fullScreen()->closable());
    PressClose();
    EXPECT_NE(overlay().fullScreen(), nullptr) << "the ad goes down in the next frame";
    Frame();
    EXPECT_EQ(overlay().fullScreen(), nullptr);
    // The order matters to the game: it is paused before it hears that the ad is shown, and
    // running again before it hears that the ad is gone.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "paused", "shown AppLovin", "paid INTER", "resumed", "hidden"}));

    // The next fill comes from the next network of the scenario.
    sdk->LoadInterstitial("inter");
    Run(1.1);
    sdk->ShowInterstitial("inter", "", "");
    EXPECT_EQ(events.back(), "paid INTER");
    // Networks are taken in list order, one per fill: AppLovin paid for the first ad, so this one
    // is Google AdMob's.
    EXPECT_EQ(events[events.size() - 2], "shown Google AdMob");
}

TEST_F(AdsSimulatedTest, NoFillAndOfflineLoadsFailAfterTheLatency) {
    // With a fill of 0 the first load, made online, fails for want of an ad. The second is made
    // after the connection is cut, so it must carry another code.
    scenario.interstitial.fill = 0;
    Make();
    sdk->InitializeSdk();
    Run(0.6);
    std::vector<int> codes;
    sdk->OnInterstitialLoadFailed += [&](const std::string&, const engine::MediationErrorInfo& e) { codes.push_back(e.code); };
    sdk->LoadInterstitial("inter");
    Run(1.05);
    world->System<engine::Application>().SetInternetReachability(engine::NetworkReachability::NotReachable);
    sdk->LoadInterstitial("inter");
    Run(1.05);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0], codes[1]) << "no fill and no connection are told apart";
    EXPECT_FALSE(sdk->IsInterstitialReady("inter"));
}

TEST_F(AdsSimulatedTest, ARewardedVideoRewardsWhenTheCountdownEnds) {
    scenario.rewarded.countdown = 3;
    // Even without latency the load is not done within the call, so the test gives it two frames
    // before the show.
    scenario.rewarded.latency = 0;
    Make();
    sdk->InitializeSdk();
    Run(0.6);
    int rewards = 0, hidden = 0;
    sdk->OnRewardedAdReceivedReward +=
        [&](const std::string&, const engine::MediationReward&, const engine::MediationAdInfo&) { ++rewards; };
    sdk->OnRewardedAdHidden += [&](const std::string&, const engine::MediationAdInfo&) { ++hidden; };
    sdk->LoadRewardedAd("rewarded");
    Frame();
    Frame();
    sdk->ShowRewardedAd("rewarded", "");
    ASSERT_NE(overlay().fullScreen(), nullptr);
    EXPECT_EQ(overlay().fullScreen()->kind, "RewardedVideo");
    // 2.9 s and then 0.2 s bracket the 3 s countdown.
    Run(2.9);
    EXPECT_EQ(rewards, 0);
    Run(0.2);
    EXPECT_EQ(rewards, 1);
    // The reward does not wait for the close: the video is still on screen here, and the hidden
    // event comes only after the press.
    EXPECT_EQ(hidden, 0);
    PressClose();
    Frame();
    EXPECT_EQ(hidden, 1);
}

TEST_F(AdsSimulatedTest, ShowingWithNothingLoadedFailsToDisplay) {
    Make();
    sdk->InitializeSdk();
    Run(0.6);
    int failed = 0;
    sdk->OnInterstitialDisplayFailed +=
        [&](const std::string&, const engine::MediationErrorInfo&, const engine::MediationAdInfo&) { ++failed; };
    // Nothing was loaded, so the refusal has to arrive as an event and leave no overlay behind.
    sdk->ShowInterstitial("inter", "", "");
    Frame();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(overlay().fullScreen(), nullptr);
}

TEST_F(AdsSimulatedTest, TheBannerIsAStripAtTheBottomOnceLoadedAndPaysOnce) {
    Make();
    sdk->InitializeSdk();
    Run(0.6);
    int paid = 0;
    sdk->OnBannerRevenuePaid += [&](const std::string&, const engine::MediationAdInfo&) { ++paid; };
    sdk->CreateBanner("banner", engine::MediationBannerPosition::BottomCenter);
    // Shown before it has loaded: the wish is kept, and the strip appears by itself once the 0.5 s
    // latency has passed.
    sdk->ShowBanner("banner");
    EXPECT_FALSE(overlay().stripShown("mediation-banner:banner")) << "not before it has loaded";
    Run(0.55);
    EXPECT_TRUE(overlay().stripShown("mediation-banner:banner"));
    sdk->HideBanner("banner");
    EXPECT_FALSE(overlay().stripShown("mediation-banner:banner"));
    // Showing it again after a hide needs no new load and earns nothing more, hence a single
    // payment at the end.
    sdk->ShowBanner("banner");
    EXPECT_TRUE(overlay().stripShown("mediation-banner:banner"));
    EXPECT_EQ(paid, 1);

    // Laid out on the screen: the full width, at the bottom.
    engine::GameObject* strip = nullptr;
    for (auto* g : world->FindObjectsOfType<engine::Image>())
        if (g->gameObject().name == "AdBanner") strip = &g->gameObject();
    ASSERT_NE(strip, nullptr);
    const auto visible = world->System<engine::UiSystem>().CollectVisible();
    // The rectangle comes from the laid-out UI, where y is 0 at the bottom edge. The width may
    // differ from the screen's by half a pixel because of scaling.
    const auto it = std::find_if(visible.begin(), visible.end(), [](const engine::UiElement& e) { return e.name == "AdBanner"; });
    ASSERT_NE(it, visible.end());
    EXPECT_EQ(it->rect.y, 0);
    EXPECT_NEAR(it->rect.width, world->System<engine::InputSystem>().screenWidth(), 0.5);
}

TEST_F(AdsSimulatedTest, TheSameCallsCompleteOnTheSameFramesEveryRun) {
    auto run = [&] {
        // A new world for each run starts the frame count at the same point, which the comparison
        // of the two lists relies on.
        world = std::make_unique<engine::World>();
        // Seeded before the first load, because each load's chance of 0.5 is drawn from this
        // generator. A draw added anywhere in between would shift the results, though equally in
        // both runs.
        engine::sdk::SdkRuntime::Of(*world).random().Seed(11);
        scenario.interstitial.fill = 0.5;
        Make();
        std::vector<int64_t> frames;
        sdk->OnInterstitialLoaded +=
            [&](const std::string&, const engine::MediationAdInfo&) { frames.push_back(world->time().frameCount); };
        // A failure is stored as a negative frame number, so a fill and a failure on the same
        // frame, 130 and -130, do not compare as equal.
        sdk->OnInterstitialLoadFailed +=
            [&](const std::string&, const engine::MediationErrorInfo&) { frames.push_back(-world->time().frameCount); };
        sdk->InitializeSdk();
        Run(0.6);
        for (int i = 0; i < 12; ++i) {
            sdk->LoadInterstitial("inter");
            // Longer than the 1 s latency, so each load has finished before the next begins.
            // Twelve loads then give the twelve entries checked below.
            Run(1.2);
            if (sdk->IsInterstitialReady("inter")) sdk->ShowInterstitial("inter", "", "");
            if (auto* ad = overlay().fullScreen()) {
                // Past the 2 s countdown. The frame after Close takes the overlay down, so the
                // next round starts with an empty screen.
                Run(2.1);
                ad->Close();
                Frame();
            }
        }
        return frames;
    };
    const auto first = run();
    EXPECT_EQ(first.size(), 12u);
    // Compares every frame and outcome, not just how many there were.
    EXPECT_EQ(run(), first);
}

// The second network calls back on its own thread; the manager hands every event to the main
// thread, where the state machine changes.
TEST_F(AdsTest, TheSimulatedSecondNetworkDeliversOnItsThreadAndTheManagerOnTheMain) {
    auto& runtime = engine::sdk::SdkRuntime::Of(*world);
    AdsScenario s;
    s.initLatency = 0.2;
    s.appOpen.latency = 0.5;
    s.appOpen.countdown = 1;
    // Takes the place of the scripted second network and has to be installed before AddAds, so
    // that the manager finds it. The mediation SDK stays the scripted one.
    auto network = std::make_shared<engine::sdk::AppOpenNetworkSimulated>(runtime, s);
    runtime.Install<engine::AppOpenNetworkSdk>(network);
    AddConfig();
    // No scripted answers here: the simulated network finishes its own initialisation after 0.2 s,
    // which the Run below covers.
    AddAds(false);
    Run(0.3);
    ASSERT_TRUE(secondManager->isAdmobInitialized);
    const auto mainThread = std::this_thread::get_id();

    // Leaving and returning to the app is what asks for the app-open ad; no facade call is made.
    world->SetApplicationPaused(true);
    world->SetApplicationPaused(false);
    ASSERT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsLoading);
    Run(0.55);
    Frame(); // the opened event, on the network's thread, is handed over in the next drain
    ASSERT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsShowing);
    ASSERT_TRUE(secondManager->admobOpenAppView);
    // A default thread id stands for no thread, so the check below can tell that the handler ran
    // at all.
    std::thread::id openedOn;
    // Subscribed on the SDK's ad directly, beside the manager, so it sees the thread the event is
    // raised on and not the one the manager continues on.
    secondManager->admobOpenAppView->OnAdFullScreenContentClosed += [&] { openedOn = std::this_thread::get_id(); };
    auto* ad = engine::sdk::AdsOverlay::Of(*world).fullScreen();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->kind, "AppOpen");
    EXPECT_TRUE(Korv_AdsManager::IsFullScreenAdShown());
    Run(1.05);
    ad->closeButton->OnClick();
    // Two frames: the overlay goes down in the first, and the close event raised on the network's
    // thread is handed to the main thread by the second.
    Frame();
    Frame();
    EXPECT_NE(openedOn, std::thread::id());
    EXPECT_NE(openedOn, mainThread) << "the SDK's event came on its own thread";
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::Idle);
    EXPECT_FALSE(Korv_AdsManager::IsFullScreenAdShown());
    EXPECT_EQ(Count("attribution", "af_ad_revenue"), 1);
    Run(2.1);
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsLoading) << "the next one is preloaded 2 s after the close";
}

} // namespace
} // namespace adstest

namespace adstest {
namespace {

// The store's rewarded gun, as the facade asks for it: the reward comes only once the simulated
// video has run its course, in a frame after the SDK's event, and the next video is asked for.
TEST_F(AdsTest, ARewardedVideoOfTheSimulatedNetworkRewardsAfterItsCountdown) {
    auto& runtime = engine::sdk::SdkRuntime::Of(*world);
    AdsScenario s;
    s.initLatency = 0.2;
    s.rewarded.latency = 0.5;
    s.rewarded.countdown = 4;
    // Only the mediation SDK is simulated here. It is installed before AddAds, so the wrapper
    // starts it and requests the first video by itself.
    runtime.Install<engine::MediationSdk>(std::make_shared<engine::sdk::MediationSimulated>(runtime, s));
    AddConfig();
    AddAds(false);
    // 0.2 s of start-up and 0.5 s of loading make 0.7 s, which leaves a small margin.
    Run(0.8); // started, and the first video loaded
    ASSERT_TRUE(Korv_AdsManager::IsRewardedVideoAvailable());
    world->SetTimeScale(0); // the store is open
    int rewards = 0;
    Korv_AdsManager::ShowRewardedVideo([&] { ++rewards; });
    // The next video is requested while this one is still on screen, as the store does.
    Korv_AdsManager::RequestRewardVideo();
    EXPECT_TRUE(Korv_AdsManager::IsFullScreenAdShown());
    // 3.9 s and then 0.2 s bracket the 4 s countdown.
    Run(3.9);
    EXPECT_EQ(rewards, 0);
    Run(0.2);
    EXPECT_EQ(rewards, 1) << "the countdown runs on real time, the store's time scale of 0 does not hold it";
    auto* ad = engine::sdk::AdsOverlay::Of(*world).fullScreen();
    ASSERT_NE(ad, nullptr);
    ad->closeButton->OnClick();
    Frame();
    Frame();
    EXPECT_FALSE(Korv_AdsManager::IsFullScreenAdShown());
    // Closing the video must not pay the reward a second time.
    EXPECT_EQ(rewards, 1);
    // Longer than the 0.5 s latency, so the next video has had time to load, even with the time
    // scale still at 0.
    Run(0.6);
    EXPECT_TRUE(Korv_AdsManager::IsRewardedVideoAvailable()) << "the next video was asked for and has loaded";
}

} // namespace
} // namespace adstest
