// When interstitials interrupt play: the periodic scheme and the win-screen scheme.

#include "services/AdsFixture.hpp"

namespace adstest {
namespace {

// Tests set the ad timer, move game time on with Run or RunAndCollectShows, then read the shows
// the mediation recorded, the break counters and gameOver. The expected times come from one cycle:
// wait adTimer seconds, raise the overlay, request the ad 0.2 s later, release the controls 0.5 s
// after that.
class AdsTimingTest : public AdsTest {
protected:
    // The remote configuration with its ad timer, and the ads on top of it.
    void StartWithAdTimer(int seconds) {
        AdsSwitches s;
        s.adTimer = seconds;
        AddConfig(s);
        AddAds();
    }

    // Game seconds, from now, at which an interstitial was handed to the network.
    std::vector<double> RunAndCollectShows(double seconds) {
        std::vector<double> at;
        const double start = world->time().time;
        // Starting from the present count keeps shows from before this call out of the result.
        size_t seen = mediation->interstitialShows.size();
        // The small slack absorbs rounding in the summed 1/60 steps, which could otherwise add a
        // frame: 5 s should be 300 frames.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            // Marked ready again before each frame, so a missing ad is never why a show fails to
            // come.
            mediation->interstitialReady.insert("inter");
            Frame();
            // The time is read after the frame has run, so it can be a frame late; the 0.05 s
            // tolerances in the tests allow three frames.
            if (mediation->interstitialShows.size() > seen) at.push_back(world->time().time - start);
            seen = mediation->interstitialShows.size();
        }
        return at;
    }
};

TEST_F(AdsTimingTest, PeriodicSchemeTriesAnInterstitialEveryAdTimerSeconds) {
    StartWithAdTimer(10);
    ingame->ResetTimer();
    EXPECT_TRUE(log->Contains("Time Reset"));
    // One cycle lasts 10 + 0.2 + 0.5 = 10.7 s, so requests fall at 10.2, 20.9 and 31.6. The fourth
    // would come at 42.3, well outside the 33 s.
    const auto shows = RunAndCollectShows(33);
    // Each cycle: AdTimer s of wait, the overlay 0.2 s before the request and 0.5 s after it.
    ASSERT_EQ(shows.size(), 3u);
    EXPECT_NEAR(shows[0], 10.2, 0.05);
    EXPECT_NEAR(shows[1], 20.9, 0.05);
    EXPECT_NEAR(shows[2], 31.6, 0.05);
    EXPECT_EQ(periodicBreaks, 3);
    EXPECT_EQ(winBreaks, 0);
}

TEST_F(AdsTimingTest, APeriodicBreakHoldsTheControlsAndTheOverlayForSevenTenths) {
    StartWithAdTimer(5);
    mediation->interstitialReady.insert("inter");
    ingame->ShowAd();
    // The runs add up to 4.9, 5.05, 5.25 and 5.75 s, one on each side of the break's start at 5,
    // its request at 5.2 and its end at 5.7.
    Run(4.9);
    EXPECT_FALSE(gameOver);
    Run(0.15);
    EXPECT_TRUE(gameOver);
    EXPECT_TRUE(ingame->AdLoading->activeSelf());
    EXPECT_TRUE(mediation->interstitialShows.empty()) << "the request comes 0.2 s into the break";
    Run(0.2);
    EXPECT_EQ(mediation->interstitialShows.size(), 1u);
    EXPECT_TRUE(gameOver);
    Run(0.5);
    EXPECT_FALSE(gameOver);
    EXPECT_FALSE(ingame->AdLoading->activeSelf());
}

TEST_F(AdsTimingTest, NoBreakWithoutAReadyInterstitialOrWithAdsRemoved) {
    StartWithAdTimer(2);
    ingame->ShowAd();
    Run(5);
    EXPECT_EQ(periodicBreaks, 0) << "nothing loaded";
    Korv_AdsManager::SetRemoveAds(true);
    // The helper makes an interstitial ready in each frame, so from here on the removed ads are
    // what prevents a break.
    EXPECT_TRUE(RunAndCollectShows(5).empty());
    EXPECT_EQ(periodicBreaks, 0);
}

TEST_F(AdsTimingTest, PeriodicWaitHoldsWhileTheGameIsStopped) {
    StartWithAdTimer(4);
    ingame->ShowAd();
    world->SetTimeScale(0); // the store is open
    Run(10);
    EXPECT_EQ(periodicBreaks, 0);
    world->SetTimeScale(1);
    // 4.5 s covers the 4 s wait and the 0.2 s before the request, and ends before a second cycle
    // could show anything.
    EXPECT_EQ(RunAndCollectShows(4.5).size(), 1u);
}

TEST_F(AdsTimingTest, AResetStartsTheWaitOverSoNoAdFollowsTooSoon) {
    StartWithAdTimer(10);
    ingame->ShowAd();
    // This stops 8 s into the 10 s wait. Had the reset kept that progress, the next show would
    // come 2.2 s later instead of 10.2 s.
    RunAndCollectShows(8);
    ingame->ResetTimer(); // a rewarded gun unlock
    const auto shows = RunAndCollectShows(11);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_NEAR(shows[0], 10.2, 0.05);
    ingame->ShowAd();
    EXPECT_EQ(RunAndCollectShows(5).size(), 0u) << "a second ShowAd starts no second cycle";
}

TEST_F(AdsTimingTest, AResetDuringABreakGivesTheControlsBack) {
    StartWithAdTimer(3);
    mediation->interstitialReady.insert("inter");
    ingame->ShowAd();
    // The break began at 3 s and its request is due at 3.2 s, so the reset lands while the overlay
    // is up and the controls are held. It must undo both, as the break no longer runs to its end.
    Run(3.1);
    ASSERT_TRUE(gameOver);
    ingame->ResetTimer();
    EXPECT_FALSE(gameOver);
    EXPECT_FALSE(ingame->AdLoading->activeSelf());
}

TEST_F(AdsTimingTest, WinSchemeTimerRunsOutAfterAdTimer) {
    StartWithAdTimer(6);
    // The scheme is set before the reset because the reset is where a new scheme takes effect.
    GlobalThread::SetAdOnWin(1);
    ingame->ResetTimer();
    EXPECT_FALSE(InGameAd::IsAdReady);
    EXPECT_TRUE(ingame->isTimerStarted());
    Run(5.9);
    EXPECT_FALSE(InGameAd::IsAdReady);
    Run(0.2);
    EXPECT_TRUE(InGameAd::IsAdReady);
    EXPECT_FALSE(ingame->isTimerStarted());
    // This also leaves "inter" marked ready, so the empty result is not for want of an ad.
    EXPECT_TRUE(RunAndCollectShows(20).empty()) << "no periodic ads in this scheme";

    mediation->interstitialReady.insert("inter");
    ingame->ShowAdOnComplete();
    ingame->ShowAdOnComplete(); // a routine already runs
    Run(0.25);
    EXPECT_EQ(mediation->interstitialShows.size(), 1u);
    EXPECT_EQ(winBreaks, 1);
    Run(0.5);
    EXPECT_FALSE(gameOver);
}

TEST_F(AdsTimingTest, TheSchemeChangesFromPeriodicToWinScreenAtTheNextReset) {
    StartWithAdTimer(5);
    ingame->ResetTimer(); // periodic, waiting
    Run(1);
    GlobalThread::SetAdOnWin(1);
    ingame->ResetTimer();
    Run(6);
    EXPECT_TRUE(InGameAd::IsAdReady);
    EXPECT_EQ(periodicBreaks, 0);
    mediation->interstitialReady.insert("inter");
    ingame->ShowAdOnComplete();
    Run(0.3);
    EXPECT_EQ(winBreaks, 1) << "the stopped periodic cycle does not block the win-screen ad";
}

// One row: the seconds already counted, the configured timer, and whether the win ad is expected.
struct LapsedCase {
    float lapsed;
    int adTimer;
    bool shown;
};

class AdsLapsedTest : public AdsTimingTest, public ::testing::WithParamInterface<LapsedCase> {};

// The limit is inclusive: 29.9 of 30 s is refused, 30 of 30 is shown, and a timer of 0 lets the ad
// through at once. A show sets the lapsed time back to 0, while a refusal leaves it as it was.
TEST_P(AdsLapsedTest, TheTimedWinAdNeedsTheLapsedTime) {
    StartWithAdTimer(GetParam().adTimer);
    mediation->interstitialReady.insert("inter");
    Korv_AdsManager::AdLapsedTime = GetParam().lapsed;
    ingame->ProcessTimerAdOnWin();
    Run(0.3);
    EXPECT_EQ(mediation->interstitialShows.size(), GetParam().shown ? 1u : 0u);
    EXPECT_EQ(Korv_AdsManager::AdLapsedTime, GetParam().shown ? 0.0f : GetParam().lapsed);
}

INSTANTIATE_TEST_SUITE_P(Lapsed, AdsLapsedTest,
                         ::testing::Values(LapsedCase{0, 30, false}, LapsedCase{29.9f, 30, false}, LapsedCase{30, 30, true},
                                           LapsedCase{0, 0, true}));

TEST_F(AdsTimingTest, TheLapsedTimeCountsOnlyWhileTheTimerIsOn) {
    AddConfig();
    AddAds();
    Run(1);
    EXPECT_EQ(Korv_AdsManager::AdLapsedTime, 0);
    // Set by hand so the counter is tested apart from the code that normally starts the timer.
    ingame->timerStarted = true;
    Run(1);
    EXPECT_NEAR(Korv_AdsManager::AdLapsedTime, 1.0, 0.02);
}

TEST_F(AdsTimingTest, ASecondCopyRemovesItself) {
    AddConfig();
    AddAds();
    // A Ref turns false once its object is destroyed, so it can still be asked after the frame,
    // when a plain pointer would dangle.
    engine::Ref<InGameAd> copy(&world->CreateObject("InGameAd2").AddComponent<InGameAd>());
    Frame();
    EXPECT_EQ(InGameAd::Instance.get(), ingame);
    EXPECT_FALSE(copy) << "destroyed at the end of its first frame";
}

} // namespace
} // namespace adstest
