// The level flow: the two phases, the HUD number, gun unlocks, the rate-us schedule, the
// win-screen ad, restarts and the debug jump, and both ways of holding levels.

#include "services/AdsFixture.hpp"
#include "session/SessionFixture.hpp"

#include <limits>

namespace sessiontest {
namespace {

using LevelFlowTest = SessionTest;

// Drives whole sessions through the level flow and checks what each completed, restarted or
// skipped level leaves in the stored progress, the HUD and the panels. Levels are first played in
// order by LevelNum; once AllLevelCompleted is set, entries are picked at random and
// AfterGameCompleteLevelNum counts on instead. The tests store progress before Load, since loading
// decides the level from it, and change fields of flow() after Load, since that object comes with
// the scene. Restarts and jumps reload the scene, so frames must pass before the result can be
// read.
TEST_F(LevelFlowTest, FreshInstallPlaysTheFirstEntry) {
    FirebaseAnalytics::isReady = true;
    world->CreateObject("Analytics").AddComponent<FirebaseAnalytics>();
    Frame(); // it starts in the start-up scene and stays
    Load();
    EXPECT_EQ(CurrentLevelIndex(), 0);
    EXPECT_EQ(hud(), "Level 01");
    EXPECT_TRUE(log->Contains("Checking Mode unlock For Level :: 0"));
    EXPECT_TRUE(AnalyticsEvents::Contains("analytics", "rs_levelstart_1"));
    EXPECT_TRUE(AnalyticsEvents::Contains("progression", "rs_level_1"));
    WinLevel();
    EXPECT_TRUE(AnalyticsEvents::Contains("analytics", "rs_levelcomplete_1"));
    EXPECT_EQ(hud(), "Level 02");
}

TEST_F(LevelFlowTest, TheHudCountsOnThroughTheRandomPhase) {
    // LevelNum is zero-based, so 7 is the last of eight entries and shows as Level 08. Completing
    // it switches to the random phase with its counter at 8, shown as Level 09.
    UIManager::SetLevelNum(options.levels - 1);
    Load();
    EXPECT_EQ(hud(), "Level 08");
    WinLevel();
    EXPECT_TRUE(UIManager::AllLevelCompleted());
    EXPECT_EQ(UIManager::AfterGameCompleteLevelNum(), options.levels);
    EXPECT_EQ(hud(), "Level 09") << "the number of levels + 1";
    EXPECT_GE(CurrentLevelIndex(), 5);
    WinLevel();
    EXPECT_EQ(hud(), "Level 10");
}

TEST_F(LevelFlowTest, StoredCountersAtTheEdgeOf32BitsStopThereInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    UIManager::SetAllLevelCompleted(true);
    // Both counters sit at the top of the int range, where adding one would overflow, which is
    // undefined for a signed int. The HUD normally shows this counter plus one, so it has to stop
    // at the limit as well.
    UIManager::SetAfterGameCompleteLevelNum(kMax);
    GlobalThread::SetKilledRagDolls(kMax - 1);
    Load();
    EXPECT_EQ(hud(), "Level 2147483647");
    WinLevel();
    EXPECT_EQ(UIManager::AfterGameCompleteLevelNum(), kMax);
    EXPECT_EQ(GlobalThread::KilledRagDolls(), kMax) << "one kill more, then no further";
    EXPECT_EQ(hud(), "Level 2147483647");
}

TEST_F(LevelFlowTest, TheRandomPickNeverReturnsTheFirstFiveEntries) {
    std::set<int> picked;
    for (int seed = 0; seed < 40; ++seed) {
        // Seeding before Load makes each run repeatable, since the pick happens while the level
        // loads.
        engine::Random::Global().Seed(seed);
        world = std::make_unique<engine::World>(); // a new app run on a device past the first pass
        UIManager::SetAllLevelCompleted(true);
        UIManager::SetAfterGameCompleteLevelNum(options.levels);
        Load();
        picked.insert(flow()->randomIndex());
    }
    // Comparing whole sets checks both sides: entries 0 to 4 never came up in the 40 runs, and
    // each of 5, 6 and 7 came up at least once.
    EXPECT_EQ(picked, (std::set<int>{5, 6, 7}));
}

TEST_F(LevelFlowTest, ARestartInTheRandomPhaseReplaysTheSameEntryUntilCompleted) {
    UIManager::SetAllLevelCompleted(true);
    UIManager::SetAfterGameCompleteLevelNum(options.levels);
    Load();
    const int first = CurrentLevelIndex();
    // One matching restart could be luck with three candidates. If each were equally likely, five
    // fresh picks would all match only once in 243 runs.
    for (int i = 0; i < 5; ++i) {
        flow()->RestartClinked();
        Frame();
        Frame();
        EXPECT_EQ(CurrentLevelIndex(), first);
    }
    WinLevel(); // completing clears the memory
    EXPECT_FALSE(GlobalThread::RestartClicked);
    EXPECT_EQ(GlobalThread::RandomAssigned, 0);
}

TEST_F(LevelFlowTest, PickingAnInSceneLevelPlayedSinceTheSceneLoadedReloadsTheScene) {
    options.levels = 6; // the random phase can only pick entry 5
    UIManager::SetAllLevelCompleted(true);
    UIManager::SetAfterGameCompleteLevelNum(6);
    Load();
    EXPECT_EQ(CurrentLevelIndex(), 5);
    // Counted before the win, so the rise below belongs to the reload that follows the refused
    // pick.
    const int loads = world->sceneLoadCount();
    WinLevel();
    EXPECT_EQ(log->Count("Object Reference Already loaded in Memory"), 1u) << "the refusal, logged once";
    EXPECT_GT(world->sceneLoadCount(), loads);
    Settle();
    EXPECT_EQ(log->Count("Random Level :: 5"), 2u) << "the first play and the one after the reload, not the refused pick";
    EXPECT_EQ(CurrentLevelIndex(), 5);
    EXPECT_EQ(hud(), "Level 08");
}

TEST_F(LevelFlowTest, StartOverInTheRandomPhaseKeepsTheRandomPhase) {
    UIManager::SetAllLevelCompleted(true);
    UIManager::SetAfterGameCompleteLevelNum(12);
    // LevelNum gets a value other than 0 so that the reset is visible. The random counter stays at
    // 12, which the HUD shows as Level 13.
    UIManager::SetLevelNum(12);
    Load();
    flow()->StartOver();
    Frame();
    Frame();
    EXPECT_EQ(UIManager::LevelNum(), 0);
    EXPECT_TRUE(UIManager::AllLevelCompleted());
    EXPECT_EQ(hud(), "Level 13");
}

// An input typed into the debug field, with the level number and the phase expected after the
// reload.
struct DebugJumpCase {
    const char* input;
    int levelNum;
    bool allCompleted;
};

class DebugJumpTest : public SessionTest, public ::testing::WithParamInterface<DebugJumpCase> {};

TEST_P(DebugJumpTest, ParsesTheInputAndReloads) {
    // Starts from a value that none of the random-phase cases expects, so their check below cannot
    // pass on a counter the jump left untouched.
    UIManager::SetAfterGameCompleteLevelNum(3);
    Load();
    flow()->inputField->SetText(GetParam().input);
    flow()->DebugRestart();
    Frame();
    Frame();
    EXPECT_EQ(UIManager::LevelNum(), GetParam().levelNum);
    EXPECT_EQ(UIManager::AllLevelCompleted(), GetParam().allCompleted);
    if (GetParam().allCompleted) {
        EXPECT_EQ(UIManager::AfterGameCompleteLevelNum(), GetParam().levelNum);
        // The HUD pads to two digits: a jump to 8 shows Level 09, while a jump to 20 shows Level
        // 21.
        const int shown = GetParam().levelNum + 1;
        EXPECT_EQ(hud(), std::string("Level ") + (shown < 10 ? "0" : "") + std::to_string(shown));
    } else {
        EXPECT_EQ(CurrentLevelIndex(), GetParam().levelNum);
    }
}

// With eight levels, 0 to 7 are playable entries and 8 is the first number that switches to the
// random phase. Spaces around a number are accepted, but trailing letters reject the whole input,
// so "3x" gives 0 and not 3. Empty, negative and too large inputs also end at 0.
INSTANTIATE_TEST_SUITE_P(Inputs, DebugJumpTest,
                         ::testing::Values(DebugJumpCase{"4", 4, false}, DebugJumpCase{" 2 ", 2, false},
                                           DebugJumpCase{"abc", 0, false}, DebugJumpCase{"3x", 0, false},
                                           DebugJumpCase{"", 0, false}, DebugJumpCase{"99999999999", 0, false},
                                           DebugJumpCase{"-4", 0, false}, DebugJumpCase{"8", 8, true},
                                           DebugJumpCase{"20", 20, true}));

// --- gun unlocks ---------------------------------------------------------------------------------

TEST_F(LevelFlowTest, ThePumpGunUnlocksOnceFromTheFifthLevelWhenTheGunsModeUnlocksAtThree) {
    // The unlock level adds to each gun's own threshold: 3 plus 2 puts the first unlock on level
    // 5. The other thresholds, 50 and above, lie far beyond the seven levels played here.
    ModesManager::gunModeUnlockLevel = 3;
    options.ragdollsPerLevel = 0; // every level completes by itself
    Load();
    flow()->secondGunUnlockAfterLevels = 2;
    flow()->thirdGunUnlockAfterLevels = 50;
    flow()->forthGunUnlockAfterLevels = 60;
    flow()->fifthGunUnlockAfterLevels = 70;
    std::vector<std::string> unlockedOn;
    int popups = 0;
    bool popupUp = false;
    while (UIManager::LevelNum() < 7) {
        // The key is read before and after the frame, so the level is recorded only in the frame
        // where the gun unlocks, while the HUD still shows that level.
        const bool before = Prefs::GetInt(keys::UnclockGun(1)) == 1;
        Frame();
        if (!before && Prefs::GetInt(keys::UnclockGun(1)) == 1) unlockedOn.push_back(hud());
        // Counts only the change from hidden to shown; a popup that stays up for many frames
        // counts once.
        if (flow()->gunPanel->activeSelf() && !popupUp) ++popups;
        popupUp = flow()->gunPanel->activeSelf();
    }
    EXPECT_EQ(unlockedOn, std::vector<std::string>{"Level 05"});
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Prefs::GetInt(keys::UnlockedGuns), 1);
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), 1);
    EXPECT_EQ(flow()->GunImage->sprite, "PumpGun");
    EXPECT_TRUE(log->Contains("first Gun :: 5"));
}

TEST_F(LevelFlowTest, TwoThresholdsAtOnceShowThePopupOnceWithTheLaterGun) {
    UIManager::SetLevelNum(5); // level 6
    Load();
    // The thresholds are set between Load and Run, so the unlock check in the following frames
    // already sees both as reached.
    flow()->secondGunUnlockAfterLevels = 2;
    flow()->thirdGunUnlockAfterLevels = 6;
    Run(0.25);
    EXPECT_TRUE(flow()->gunPanel->activeSelf());
    EXPECT_EQ(flow()->GunImage->sprite, "MachineGun");
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), 2);
    EXPECT_EQ(Prefs::GetInt(keys::UnlockedGuns), 2);
    EXPECT_EQ(SoundsManager::Instance->SfxSource->playCount(), 2) << "one reward sound per gun";
    EXPECT_TRUE(player()->IsGameOver);

    // Closing the popup hides it at once, but the controls return on a delay, hence the second Run
    // before IsGameOver is read again.
    flow()->DisableGunUnlock();
    EXPECT_FALSE(flow()->gunPanel->activeSelf());
    Run(0.25);
    EXPECT_FALSE(player()->IsGameOver) << "controls back 0.2 s after the popup closes";
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), 2);
}

TEST_F(LevelFlowTest, TheStoreCardsShowTheUnlockLevels) {
    ModesManager::gunModeUnlockLevel = 3;
    Load();
    flow()->OpenStorePanel();
    // The card shows the level on which the gun really unlocks, its threshold plus the guns mode's
    // unlock level of 3.
    EXPECT_EQ(flow()->secGunText->text, std::to_string(flow()->secondGunUnlockAfterLevels + 3));
    EXPECT_EQ(flow()->FifthGunText->text, std::to_string(flow()->fifthGunUnlockAfterLevels + 3));
    EXPECT_TRUE(flow()->StorePanel->activeSelf());
    EXPECT_EQ(engine::AudioSystem::ListenerVolume(), 0);
    // Opening the panel only mutes the sound; this separate call stops time. StoreCloseClicked has
    // to undo both.
    flow()->StoreOpenClicked();
    EXPECT_EQ(world->timeScale(), 0);
    flow()->StoreCloseClicked();
    EXPECT_FALSE(flow()->StorePanel->activeSelf());
    EXPECT_EQ(world->timeScale(), 1);
    EXPECT_EQ(engine::AudioSystem::ListenerVolume(), 1);
}

TEST_F(LevelFlowTest, ARewardedGunUnlocksOnlyOnceTheVideoWasWatched) {
    AddRemoteConfig();
    auto sdk = std::make_shared<adstest::ScriptedMediation>();
    // The scripted SDK stands in for the ad service: the test decides when initialisation ends,
    // when a video is ready and when it has been watched.
    engine::sdk::SdkRuntime::Of(*world).Install<engine::MediationSdk>(sdk);
    auto& ads = world->CreateObject("Ads").AddComponent<AdsManagerWrapper>();
    ads.RewardedID = "rewarded";
    Load();
    sdk->FinishInit();
    flow()->GetRewardedGun(3);
    EXPECT_TRUE(log->Contains("Rewarded Video is Not Available"));
    EXPECT_EQ(Prefs::GetInt(keys::UnclockGun(3)), 0);

    sdk->rewardedReady.insert("rewarded");
    // Opens the store and stops time, so the checks below can tell that the reward both closes the
    // panel and sets time running again.
    flow()->StoreOpenClicked();
    flow()->GetRewardedGun(3);
    EXPECT_EQ(Prefs::GetInt(keys::UnclockGun(3)), 0) << "not before the video was watched";
    sdk->WatchRewarded("rewarded");
    // The unlock is read only after a frame has passed since the video ended.
    Frame();
    EXPECT_EQ(Prefs::GetInt(keys::UnclockGun(3)), 1);
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), 3);
    // UnlockedGuns is a count, not a gun index: gun 3 is the first one unlocked here, so it is 1.
    // The repeated request below must not raise it.
    EXPECT_EQ(Prefs::GetInt(keys::UnlockedGuns), 1);
    EXPECT_FALSE(flow()->StorePanel->activeSelf());
    EXPECT_EQ(world->timeScale(), 1);

    flow()->GetRewardedGun(3); // already unlocked: equipped without a video
    EXPECT_EQ(Prefs::GetInt(keys::UnlockedGuns), 1);
}

// --- rate-us schedule ----------------------------------------------------------------------------

struct RateUsCase {
    // Levels between two prompts once the threshold is reached; -1 prompts after each level and 0
    // prompts a single time.
    int jump;
    std::vector<int> promptedAt; // one-based numbers of the completed levels that prompt
};

class RateUsScheduleTest : public SessionTest, public ::testing::WithParamInterface<RateUsCase> {};

TEST_P(RateUsScheduleTest, PromptsFirstAtTheThresholdThenByTheJump) {
    // Twenty levels keep the twelve played here inside the first pass, where the index on screen
    // equals LevelNum, as checked after each prompt.
    options.levels = 20;
    options.ragdollsPerLevel = 0;
    auto& config = AddRemoteConfig();
    config.Entry(AD_Placeholders::CanShowRateUsPanel, RemoteConfigVariableType::BoolType).boolValue = true;
    config.Entry(AD_Placeholders::ShowRateUsAfterLevels, RemoteConfigVariableType::IntegerType).integerValue = 3;
    config.Entry(AD_Placeholders::RateUsLevelJump, RemoteConfigVariableType::IntegerType).integerValue = GetParam().jump;
    Load();
    std::vector<int> prompted;
    // The frame limit ends the loop if levels stop completing, so a stall shows up as a failed
    // comparison and not as a hang.
    for (int frame = 0; frame < 60 * 30 && UIManager::LevelNum() < 12; ++frame) {
        const int before = UIManager::LevelNum();
        Frame();
        if (UIManager::LevelNum() == before) continue;
        // A level was completed this frame; its one-based number is the new "LevelNum".
        if (!flow()->rateus->gameObject().activeSelf()) continue;
        prompted.push_back(UIManager::LevelNum());
        EXPECT_TRUE(session()->StopGame);
        // The prompt stops the game, so no further level completes until the panel is answered.
        flow()->rateus->NoThanks(); // AfterRateUs reloads; the stored level is the next one
        Frame();
        Frame();
        EXPECT_FALSE(session()->StopGame);
        EXPECT_EQ(CurrentLevelIndex(), UIManager::LevelNum());
    }
    EXPECT_EQ(prompted, GetParam().promptedAt);
}

// The threshold is 3. A jump of 3 then gives 3, 6, 9 and 12, and 12 still counts because the loop
// condition is checked only after that level was handled.
INSTANTIATE_TEST_SUITE_P(Jumps, RateUsScheduleTest,
                         ::testing::Values(RateUsCase{-1, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, RateUsCase{0, {3}},
                                           RateUsCase{3, {3, 6, 9, 12}}),
                         [](const auto& tpi) {
                             // Test names may not contain a minus sign, so -1 is spelled out.
                             return "Jump" + std::string(tpi.param.jump < 0 ? "Minus1" : std::to_string(tpi.param.jump));
                         });

TEST_F(LevelFlowTest, FiveStarsEndThePrompts) {
    options.ragdollsPerLevel = 0;
    auto& config = AddRemoteConfig();
    config.Entry(AD_Placeholders::CanShowRateUsPanel, RemoteConfigVariableType::BoolType).boolValue = true;
    // A threshold of 1 with a jump of -1 would prompt after each completed level, so only the
    // five-star flag can keep the panel closed.
    config.Entry(AD_Placeholders::ShowRateUsAfterLevels, RemoteConfigVariableType::IntegerType).integerValue = 1;
    config.Entry(AD_Placeholders::RateUsLevelJump, RemoteConfigVariableType::IntegerType).integerValue = -1;
    GlobalThread::SetFiveStarRated(true);
    Load();
    Run(3);
    EXPECT_FALSE(flow()->rateus->gameObject().activeSelf());
    // Shows that levels were completed during the run; without that, a closed panel would prove
    // nothing.
    EXPECT_GE(UIManager::LevelNum(), 2);
}

// --- the win-screen ad -----------------------------------------------------------------------------

TEST_F(LevelFlowTest, TheWinScreenAdWaitsForItsTimerAndKeepsItRunning) {
    options.ragdollsPerLevel = 0;
    AddRemoteConfig(); // AdStartsFromLevel 2, AdTimer 30
    auto& ingame = world->CreateObject("InGameAd").AddComponent<InGameAd>();
    GlobalThread::SetAdOnWin(1);
    // Level 3 is past the starting level for ads, so the timer alone holds the ad back: 1.2
    // seconds of play are far short of 30.
    UIManager::SetLevelNum(3);
    Load();
    EXPECT_TRUE(ingame.isTimerStarted()) << "the level scene started the timer";
    Run(1.2);
    EXPECT_TRUE(log->Contains("<color=yellow>On Win Ad Unable to Show Time not completed Yet </color>"));
    EXPECT_FALSE(log->Contains("<color=yellow>Time Completed Ad Shown On Winscreen</color>"));
    EXPECT_EQ(log->Count("Time Reset"), 1) << "the timer was not reset by the win";
}

// --- failures --------------------------------------------------------------------------------------

TEST_F(LevelFlowTest, ZarnelExceptionWritesItsMessage) {
    try {
        // Nothing in this test writes to the log, so the message checked below comes from the
        // exception object itself.
        throw ZarnelException();
    } catch (const ZarnelException& e) {
        EXPECT_STREQ(e.what(), ZarnelException::kMessage);
    }
    EXPECT_TRUE(log->Contains("<color=red><b>InvalidOperationException:</b> Object Reference Already loaded in Memory\n"
                              "Generating New Reference While Releasing the Previous one..\nThanks For Being Zarnel...</color>"));
}

} // namespace
} // namespace sessiontest
