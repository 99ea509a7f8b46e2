// The mediation wrapper: initialisation, interstitial events, rewards, banners, revenue, the
// app-open request on resume and the no-internet check.

#include "services/AdsFixture.hpp"

namespace adstest {
namespace {

// The analytics component as it is once its SDK has started (its own start-up is not under test).
void ReadyAnalytics(engine::World& world) {
    // The component is disabled and its static state filled in by hand, so tests can count
    // analytics events without going through its start-up. Tests that need it call this before
    // AddConfig and AddAds.
    auto& analytics = world.CreateObject("Analytics").AddComponent<FirebaseAnalytics>();
    analytics.SetEnabled(false);
    FirebaseAnalytics::Instance = &analytics;
    FirebaseAnalytics::isReady = true;
    FirebaseAnalytics::isInitialized = true;
    engine::sdk::SdkRuntime::Of(world).Get<engine::sdk::AnalyticsSdk>().SetAnalyticsCollectionEnabled(true);
}

// AddAds(false) leaves the SDK's initialisation unanswered until FinishInit, which opens a gap for
// the second InitializeMax call. If that call registered handlers or queued loads again, the
// counts of 1 below would become 2.
TEST_F(AdsTest, InitialisationLoadsOneOfEachAndRegistersItsHandlersOnce) {
    ReadyAnalytics(*world);
    AddConfig();
    AddAds(false);
    EXPECT_TRUE(log->Contains("InitCalled"));
    EXPECT_EQ(mediation->key, "key");
    wrapper->InitializeMax(); // asked again before the SDK answered
    mediation->FinishInit();
    EXPECT_TRUE(wrapper->InitSucceded);
    EXPECT_EQ(log->Count("InitSuccess"), 1);
    // Comparing with a one-element list checks both the unit name and that it was loaded exactly
    // once.
    EXPECT_EQ(mediation->interstitialLoads, std::vector<std::string>{"inter"});
    EXPECT_EQ(mediation->rewardedLoads, std::vector<std::string>{"rewarded"});
    EXPECT_EQ(Count("analytics", "interstitial_rqt_to_load"), 1);

    // A load does not make an ad ready in this mediation; a test has to mark it ready itself.
    mediation->interstitialReady.insert("inter");
    wrapper->ShowInterstitial();
    EXPECT_EQ(Count("analytics", "interstitial_shown"), 1) << "one handler per event";
    mediation->CloseInterstitial("inter");
    EXPECT_EQ(mediation->interstitialLoads.size(), 2u) << "a closed interstitial loads the next";
    EXPECT_EQ(Count("analytics", "interstitial_rqt_to_load"), 2);
    // Each failure is reported to analytics once, and the load count stays at the 2 reached by
    // initialisation and the close.
    mediation->OnInterstitialLoadFailed.Invoke("inter", {204, "no fill"});
    mediation->OnInterstitialDisplayFailed.Invoke("inter", {1, "x"}, mediation->Info("inter", "INTER"));
    EXPECT_EQ(Count("analytics", "interstitial_failed_to_load"), 1);
    EXPECT_EQ(Count("analytics", "interstitial_failed_to_show"), 1);
    EXPECT_EQ(mediation->interstitialLoads.size(), 2u) << "failures are not retried";
}

TEST_F(AdsTest, BeforeInitialisationEveryOperationIsANoOp) {
    AddConfig();
    AddAds(false);
    // Both ads are marked ready in the network, so the missing initialisation is the one thing
    // left that can turn the calls below away.
    mediation->interstitialReady.insert("inter");
    mediation->rewardedReady.insert("rewarded");
    EXPECT_FALSE(wrapper->isInterStitialAvailable());
    EXPECT_FALSE(wrapper->IsRewardedVideoAvailable());
    wrapper->ShowInterstitial();
    wrapper->ShowBanner();
    wrapper->LoadInterstitial();
    EXPECT_TRUE(mediation->interstitialShows.empty());
    EXPECT_TRUE(mediation->bannersCreated.empty());
    EXPECT_TRUE(mediation->interstitialLoads.empty());
}

TEST_F(AdsTest, TheRewardRunsInAFrameAfterTheVideoAndOnlyOnce) {
    AddConfig();
    AddAds();
    int rewards = 0;
    // This show is refused, and its callback must not be kept: the total of 1 after the later
    // video would be 2 if both callbacks ran. The two loads are the one from initialisation and
    // the one this attempt asks for.
    wrapper->ShowRewardedVideo([&] { ++rewards; });
    EXPECT_TRUE(mediation->rewardedShows.empty()) << "no video ready: a load instead";
    EXPECT_EQ(mediation->rewardedLoads.size(), 2u);

    mediation->rewardedReady.insert("rewarded");
    wrapper->ShowRewardedVideo([&] { ++rewards; });
    EXPECT_TRUE(wrapper->AdShown);
    // The reward event only marks the reward as earned; the callback waits for the next frame,
    // hence the check on each side of Frame().
    mediation->WatchRewarded("rewarded");
    EXPECT_EQ(rewards, 0) << "never inside the SDK's event";
    Frame();
    EXPECT_EQ(rewards, 1);
    // Every show registered the reward handler once more; a second reward event runs nothing.
    mediation->WatchRewarded("rewarded");
    Frame();
    EXPECT_EQ(rewards, 1);
}

// The second show in a row must neither create another banner nor log again. A hide ends that
// state, so the following show creates the banner anew and the count goes from 1 to 2.
TEST_F(AdsTest, TwoBannerShowsCreateTheBannerOnce) {
    AddConfig();
    AddAds();
    auto& bar = world->CreateObject("BannerBar");
    wrapper->BannerBar = &bar;
    Korv_AdsManager::ShowBanner();
    Korv_AdsManager::ShowBanner();
    EXPECT_EQ(mediation->bannersCreated, std::vector<std::string>{"banner"});
    // The key is the ad unit, a dot, and the name of the extra parameter.
    EXPECT_EQ(mediation->bannerExtras["banner.adaptive_banner"], "true");
    EXPECT_EQ(log->Count("Banner Show"), 1);
    EXPECT_TRUE(bar.activeSelf());
    Korv_AdsManager::HideBanner();
    EXPECT_FALSE(bar.activeSelf());
    Korv_AdsManager::ShowBanner();
    EXPECT_EQ(mediation->bannersCreated.size(), 2u) << "made again on a show after a hide";
}

// One row: the network that paid, whether analytics had started, and whether an ad_impression
// event is expected.
struct RevenueCase {
    std::string network;
    bool analyticsReady;
    bool impression;
};

class AdsRevenueTest : public AdsTest, public ::testing::WithParamInterface<RevenueCase> {};

// One banner payment is sent to two receivers under different rules. The impression needs
// analytics to be ready and a network that is not excluded, the level event needs only analytics,
// and attribution gets its event in each case, even before analytics is ready.
TEST_P(AdsRevenueTest, ImpressionsSkipTheExcludedNetworksAndAttributionGetsEveryPayment) {
    if (GetParam().analyticsReady) ReadyAnalytics(*world);
    AddConfig();
    AddAds();
    // The number in the event name is the stored level plus one, so 4 is reported as
    // ad_levelnum_5.
    Prefs::SetInt(keys::LevelNum, 4);
    mediation->networkName = GetParam().network;
    mediation->revenue = 0.0125;
    mediation->OnBannerRevenuePaid.Invoke("banner", mediation->Info("banner", "BANNER"));
    EXPECT_EQ(Count("analytics", "ad_impression"), GetParam().impression ? 1 : 0);
    EXPECT_EQ(Count("analytics", "ad_levelnum_5"), GetParam().analyticsReady ? 1 : 0);
    ASSERT_EQ(Count("attribution", "af_ad_revenue"), 1);
    // The loop checks the contents of whatever events it finds and would pass on an empty list;
    // the counts above are what prove the events exist.
    for (const auto& e : AnalyticsEvents::Recorded()) {
        if (e.name == "ad_impression") {
            EXPECT_EQ(e.params["ad_platform"], "AppLovin");
            EXPECT_EQ(e.params["ad_source"], GetParam().network);
            EXPECT_EQ(e.params["ad_unit_name"], "banner");
            EXPECT_EQ(e.params["ad_format"], "BANNER");
            EXPECT_DOUBLE_EQ(e.params["value"].get<double>(), 0.0125);
            EXPECT_EQ(e.params["currency"], "USD");
        }
        if (e.kind == "attribution") {
            EXPECT_EQ(e.params["monetizationNetwork"], "af_ad_revenue");
            EXPECT_DOUBLE_EQ(e.params["revenue"].get<double>(), 0.0125);
            EXPECT_EQ(e.params["mediationNetwork"], "applovin_max");
            EXPECT_EQ(e.params["ad_unit"], "banner");
            EXPECT_EQ(e.params["ad_type"], "BANNER");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, AdsRevenueTest,
                         ::testing::Values(RevenueCase{"AppLovin", true, true}, RevenueCase{"Unity Ads", true, true},
                                           RevenueCase{"AdMob", true, false}, RevenueCase{"Google AdMob", true, false},
                                           RevenueCase{"Google Ad Manager Native", true, false},
                                           RevenueCase{"AppLovin", false, false}),
                         [](const auto& tpi) {
                             // GoogleTest does not accept spaces in parameter names, so "Google Ad
                             // Manager Native" becomes "GoogleAdManagerNative". The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (char c : tpi.param.network)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             // AppLovin appears in two rows, and test names must be unique within
                             // a suite, so the row without analytics gets a suffix.
                             return name + (tpi.param.analyticsReady ? "" : "_BeforeAnalytics");
                         });

// --- the return to the foreground ------------------------------------------------------------------

struct ResumeCase {
    std::string name;
    // Must be in ascending order, since the test can only run forward from one resume to the next.
    std::vector<double> resumesAt; // seconds after the start
    // Matched to resumesAt by index, so both lists need the same length.
    std::vector<bool> requested;
};

class AdsResumeTest : public AdsTest, public ::testing::WithParamInterface<ResumeCase> {};

// The 30 s are measured from the last request, not from the last resume. With resumes at 1, 21 and
// 32, the one at 21 is refused and does not restart the interval, so 32 passes at 31 s after the
// first. In the third row, 29.9 s is refused and 30.1 s passes.
TEST_P(AdsResumeTest, AtMostOneAppOpenRequestPer30Seconds) {
    AddConfig();
    AddAds();
    const double start = Now();
    for (size_t i = 0; i < GetParam().resumesAt.size(); ++i) {
        // Resume times count from the start, so only the remaining difference is run: 1 s, then 20
        // s for the row {1, 21}. Frame rounding from earlier runs is corrected rather than added
        // up.
        Run(start + GetParam().resumesAt[i] - Now());
        // The log keeps growing over the whole test, so a request shows as a rise in the count,
        // not as the presence of the line.
        const size_t before = log->Count("............ShowAppOpen (canShowAppOpenOnResume) called");
        world->SetApplicationPaused(true);
        world->SetApplicationPaused(false);
        const bool requested = log->Count("............ShowAppOpen (canShowAppOpenOnResume) called") > before;
        EXPECT_EQ(requested, GetParam().requested[i]) << "resume " << i << " at " << GetParam().resumesAt[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Spacing, AdsResumeTest,
                         ::testing::Values(ResumeCase{"TwentySecondsApart", {1, 21}, {true, false}},
                                           ResumeCase{"AThirdAfter31", {1, 21, 32}, {true, false, true}},
                                           ResumeCase{"ExactlyThirtyIsTooSoon", {1, 30.9, 31.1}, {true, false, true}}),
                         [](const auto& tpi) { return tpi.param.name; });

// Showing our own ad sets AdShown, and the next return to the app uses the mark up instead of
// asking for an app-open ad. The mark covers one return, so the pause and resume after that does
// make the request.
TEST_F(AdsTest, OurOwnFullScreenAdGetsNoAppOpenOnTheWayBack) {
    AddConfig();
    AddAds();
    mediation->rewardedReady.insert("rewarded");
    Korv_AdsManager::ShowRewardedVideo([] {});
    world->SetApplicationPaused(true); // the video covers the app
    world->SetApplicationPaused(false);
    EXPECT_FALSE(wrapper->AdShown);
    EXPECT_FALSE(log->Contains("............ShowAppOpen (canShowAppOpenOnResume) called"));
    EXPECT_TRUE(second->loadUnits.empty());
    // The next return asks again.
    world->SetApplicationPaused(true);
    world->SetApplicationPaused(false);
    EXPECT_TRUE(log->Contains("............ShowAppOpen (canShowAppOpenOnResume) called"));
    EXPECT_EQ(second->loadUnits, std::vector<std::string>{"appopen-live"});
}

TEST_F(AdsTest, AClosedInterstitialClearsTheOwnAdMarkTwoSecondsLater) {
    AddConfig();
    AddAds();
    mediation->interstitialReady.insert("inter");
    wrapper->ShowInterstitial();
    mediation->CloseInterstitial("inter");
    // The checks fall at 1.9 and 2.1 s after the close, on either side of the 2 s delay. Until the
    // mark clears, a return to the app still counts as coming from our own ad.
    Run(1.9);
    EXPECT_TRUE(wrapper->AdShown);
    Run(0.2);
    EXPECT_FALSE(wrapper->AdShown);
}

// --- the no-internet check -----------------------------------------------------------------------

TEST_F(AdsTest, StrictCheckOfflineShowsThePanelThenHidesItOnceOnline) {
    AddConfig();
    AddAds();
    SetOnline(false);
    engine::GameObject& panel = *wrapper->NoInternetPanel;
    wrapper->CheckNetworkConnection();
    EXPECT_FALSE(wrapper->NoInternetPanelCloseButton->activeSelf()) << "strict: no way to close it";
    // The runs reach 0.15 and then 0.25 s, on either side of the 0.2 s delay before the panel
    // appears.
    Run(0.15);
    EXPECT_FALSE(panel.activeSelf()) << "0.2 s after the check starts";
    Run(0.1);
    EXPECT_TRUE(panel.activeSelf());
    Run(5);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(world->FindObjectOfType<AdsManagerWrapper>()->IsInvoking("CheckNetwork"));
    // 5.25 s have passed by now, so the scheduled checks at 2 and 5 s have both come due.
    EXPECT_GE(wrapper->networkChecksStarted(), 2) << "scheduled after 2 s, then every 3 s";

    // The routines re-check every 0.6 s; the panel goes 0.2 s after a check finds the internet.
    SetOnline(true);
    // The longest wait is a full 0.6 s interval, if a check ran just before the connection
    // returned, plus the 0.2 s before hiding and three frames of slack.
    Run(0.6 + 0.2 + 0.05);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(AdsTest, StrictCheckTimingOfOneRoutine) {
    AddConfig();
    AddAds();
    // Drops any scheduled checks, so the single routine started below is the only one moving the
    // panel and its times can be measured.
    wrapper->CancelInvoke();
    SetOnline(false);
    engine::GameObject& panel = *wrapper->NoInternetPanel;
    wrapper->CheckNetwork();
    std::vector<double> shownAt, hiddenAt;
    const double start = Now();
    bool was = panel.activeSelf();
    for (int f = 0; f < 60 * 3; ++f) {
        if (f == 60 * 1) SetOnline(true); // online at 1.0 s
        Frame();
        // The state before the change picks the list: a panel that was visible has just been
        // hidden, otherwise it has just been shown. Listing each change lets the size checks below
        // catch a flicker.
        if (panel.activeSelf() != was) (was ? hiddenAt : shownAt).push_back(Now() - start);
        was = panel.activeSelf();
    }
    ASSERT_EQ(shownAt.size(), 1u);
    // One and a half frames of tolerance, as a change is only seen after the frame in which it
    // happens.
    EXPECT_NEAR(shownAt[0], 0.2, 1.5 / 60);
    // Offline checks at 0.2 and 0.8, online at 1.4, hidden 0.2 s later.
    ASSERT_EQ(hiddenAt.size(), 1u);
    EXPECT_NEAR(hiddenAt[0], 1.6, 1.5 / 60);
}

TEST_F(AdsTest, FlexibleCheckCanBeDismissedForTheRun) {
    AdsSwitches s;
    s.flexible = true;
    AddConfig(s);
    AddAds();
    SetOnline(false);
    wrapper->CheckNetworkConnection();
    Run(0.3);
    EXPECT_TRUE(wrapper->NoInternetPanel->activeSelf());
    EXPECT_FALSE(wrapper->IsInvoking("CheckNetwork")) << "no repeating check in flexible mode";
    bool enabled = false;
    // The listener must be in place before the panel is closed, because the closing call itself
    // raises the event.
    Listen(AdsManagerWrapper::EnableControlsRequested, [&] { enabled = true; });
    wrapper->EnableControllerOnClosingInternetPanel();
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(GlobalThread::oneTimeCheckOnly);
    // The counter goes up as a check starts, so an unchanged value right after the call proves
    // none began, without having to run any frames.
    const int before = wrapper->networkChecksStarted();
    wrapper->CheckNetworkConnection();
    EXPECT_EQ(wrapper->networkChecksStarted(), before) << "dismissed: no check for the rest of the run";
}

TEST_F(AdsTest, TheCheckIsOffWhenTheRemoteSwitchSaysSo) {
    AdsSwitches s;
    s.useNoInternetPopup = false;
    AddConfig(s);
    AddAds();
    SetOnline(false);
    wrapper->CheckNetworkConnection();
    // 3 s goes past both the 0.2 s panel delay and the first scheduled check at 2 s, so neither
    // route has started a check.
    Run(3);
    EXPECT_FALSE(wrapper->NoInternetPanel->activeSelf());
    EXPECT_EQ(wrapper->networkChecksStarted(), 0);
}

} // namespace
} // namespace adstest
