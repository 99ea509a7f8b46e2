// The second network: the app-open state machine, its banner, its revenue, and its answers
// arriving from the SDK's own thread.

#include "services/AdsFixture.hpp"

namespace adstest {
namespace {

TEST_F(AdsTest, AppOpenLoadsThenShowsAtOnceAndPreloadsTheNextAfterClosing) {
    AddConfig();
    AddAds();
    secondManager->RequestAndShowOpenAppAd();
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsLoading);
    // A second request in IsLoading must not queue another load, or two ads would come back for
    // one resume.
    secondManager->RequestAndShowOpenAppAd(); // a resume while loading does nothing
    ASSERT_EQ(second->pendingLoads.size(), 1u);

    auto ad = second->AnswerLoad();
    EXPECT_EQ(ad->shows, 0) << "the answer came on the SDK's thread: nothing happens before the next frame";
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsLoading);
    Frame();
    EXPECT_EQ(ad->shows, 1);
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsShowing);

    second->Deliver([ad] { ad->OnAdFullScreenContentOpened.Invoke(); });
    second->Deliver([ad] { ad->OnAdFullScreenContentClosed.Invoke(); });
    // Opened and closed were both delivered before this frame, which hands them over in order, so
    // the state goes through to Idle in one step.
    Frame();
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::Idle);
    // 1.9 s and then 0.2 s bracket the 2 s delay: nothing is asked for after 114 frames, and one
    // load is there after 126.
    Run(1.9);
    EXPECT_TRUE(second->pendingLoads.empty());
    Run(0.2);
    ASSERT_EQ(second->pendingLoads.size(), 1u) << "a new ad is preloaded 2 s after the close";
    EXPECT_TRUE(ad->destroyed);
    auto next = second->AnswerLoad();
    Frame();
    EXPECT_EQ(next->shows, 0) << "preloaded only";
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::IsLoaded);
    secondManager->RequestAndShowOpenAppAd();
    // No frame is needed in between: the ad is already loaded and the request comes on the main
    // thread, so it shows within the call.
    EXPECT_EQ(next->shows, 1) << "the next request shows it without a load";
    EXPECT_EQ(second->loadUnits.size(), 2u);
}

TEST_F(AdsTest, AppOpenLoadFailureGoesBackToIdleAndTheNextRequestLoadsAgain) {
    AddConfig();
    AddAds();
    secondManager->RequestAndShowOpenAppAd();
    // Answers with a null ad and an error. The state must leave IsLoading, or the request below
    // would be ignored like a resume during a load.
    second->AnswerLoad(false);
    Frame();
    EXPECT_EQ(secondManager->admobOpenAppViewState, AdViewState::Idle);
    secondManager->RequestAndShowOpenAppAd();
    EXPECT_EQ(second->loadUnits.size(), 2u);
}

TEST_F(AdsTest, AppOpenAtStartOnlyOnceTheInstallHasSeenAnInterstitial) {
    AddConfig();
    AddAds();
    // Rules out the other explanation for the empty load list: the network is ready, and it is the
    // unset install mark that holds the ad back.
    EXPECT_TRUE(secondManager->isAdmobInitialized);
    EXPECT_TRUE(second->loadUnits.empty()) << "fresh install: no app-open ad at the first start";
    EXPECT_FALSE(log->Contains("............ShowAppOpen (canShowAppOpenOnStart) called"));
}

TEST_F(AdsTest, AppOpenAtStartOnALaterLaunch) {
    // Written before AddAds, because the mark is looked at during the start-up that AddAds runs.
    Prefs::SetInt(keys::StartShowAppOpen, 1);
    AddConfig();
    AddAds();
    EXPECT_TRUE(log->Contains("............ShowAppOpen (canShowAppOpenOnStart) called"));
    EXPECT_TRUE(wrapper->AdShown) << "the foreground return after it asks for no other";
    EXPECT_EQ(second->loadUnits, std::vector<std::string>{"appopen-live"});
}

TEST_F(AdsTest, OfflineAtStartTheSecondNetworkStaysUninitialisedForTheRun) {
    SetOnline(false);
    AddConfig();
    // Offline, the manager never asks the network to initialise, so there is no callback that
    // FinishInit could run.
    AddAds(false);
    SetOnline(true);
    secondManager->InitializeAds(); // once per run
    EXPECT_FALSE(second->initDone);
    EXPECT_FALSE(secondManager->isAdmobInitialized);
}

TEST_F(AdsTest, TestAdsUseTheTestUnits) {
    AddConfig();
    {
        // Built by hand and not with AddAds, because adType has to be set before the component
        // starts and picks its ids.
        engine::World::LoadBatch batch(*world);
        auto& s = world->CreateObject("SecondNetwork").AddComponent<MyAdsManagernew>();
        s.adType = AdType::TestAds;
        s.appOpenId_Three_Gb = "live";
    }
    Frame();
    EXPECT_NE(MyAdsManagernew::Instance()->admobOpenAppAdsId, "live");
}

TEST_F(AdsTest, SecondNetworkBannerIsMadeOnceAndAFailedLoadEndsItForTheRun) {
    AdsSwitches s;
    s.admobBanner = true;
    AddConfig(s);
    AddAds();
    Korv_AdsManager::ShowBanner();
    ASSERT_EQ(second->banners.size(), 1u);
    EXPECT_EQ(second->banners[0]->loads, 1);
    EXPECT_EQ(secondManager->admobBannerViewState, AdViewState::IsLoading);
    Korv_AdsManager::ShowBanner();
    EXPECT_EQ(second->banners.size(), 1u);

    auto banner = second->banners[0];
    second->Deliver([banner] { banner->OnBannerAdLoadFailed.Invoke(engine::AdError{2, "network"}); });
    Frame();
    EXPECT_EQ(secondManager->admobBannerViewState, AdViewState::Idle);
    EXPECT_FALSE(secondManager->simpleBanner->activeSelf());
    // Idle alone does not permit another attempt: after the failure this call makes neither a new
    // view nor a new load, and the backing object stays hidden.
    Korv_AdsManager::ShowBanner();
    EXPECT_EQ(second->banners.size(), 1u);
    EXPECT_EQ(banner->loads, 1) << "not requested again";
    EXPECT_FALSE(secondManager->simpleBanner->activeSelf());
}

TEST_F(AdsTest, SecondNetworkBannerShowsOnceLoadedAndHidesToLoaded) {
    AdsSwitches s;
    s.admobBanner = true;
    AddConfig(s);
    AddAds();
    Korv_AdsManager::ShowBanner();
    auto banner = second->banners[0];
    second->Deliver([banner] { banner->OnBannerAdLoaded.Invoke(); });
    Frame();
    EXPECT_EQ(secondManager->admobBannerViewState, AdViewState::IsShowing);
    EXPECT_TRUE(secondManager->simpleBanner->activeSelf());
    secondManager->HideAdmobBanner();
    EXPECT_EQ(secondManager->admobBannerViewState, AdViewState::IsLoaded);
    EXPECT_EQ(banner->hides, 1);
    Korv_AdsManager::ShowBanner();
    // This one Show belongs to the request after the hide. The first appearance came with the load
    // itself and needed no call.
    EXPECT_EQ(banner->shows, 1);
    EXPECT_EQ(secondManager->admobBannerViewState, AdViewState::IsShowing);
}

TEST_F(AdsTest, SecondNetworkRevenueIsMicrosInDollarsWithTheLiveUnit) {
    AddConfig();
    AddAds();
    // Switched after the start and followed by SetAdIds, so the ad is requested with the test unit
    // while the revenue below must still carry the live one.
    secondManager->adType = AdType::TestAds;
    secondManager->SetAdIds();
    secondManager->RequestAndShowOpenAppAd();
    auto ad = second->AnswerLoad();
    Frame();
    second->Deliver([ad] { ad->OnAdPaid.Invoke(engine::AdValue{1234567, "USD", engine::AdValue::PrecisionType::Precise}); });
    Frame();
    ASSERT_EQ(Count("attribution", "af_ad_revenue"), 1);
    // The revenue report has to be the last event recorded; anything recorded after it would make
    // back() return something else.
    const auto& e = AnalyticsEvents::Recorded().back();
    EXPECT_EQ(e.params["mediationNetwork"], "google_admob");
    // The division is done in float and then widened, and the expectation repeats that. The double
    // quotient 1.234567 lies further away than the few last digits EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(e.params["revenue"].get<double>(), static_cast<double>(1234567 / 1000000.0f));
    EXPECT_EQ(e.params["currency"], "USD");
    EXPECT_EQ(e.params["ad_unit"], "appopen-live") << "the live id, also in test mode";
    EXPECT_EQ(e.params["ad_type"], "AdValue");
    EXPECT_EQ(e.params["ecpm_payload"], "1234567");
    // Revenue from this network goes to attribution alone, without an analytics impression beside
    // it.
    EXPECT_EQ(Count("analytics", "ad_impression"), 0);
}

} // namespace
} // namespace adstest
