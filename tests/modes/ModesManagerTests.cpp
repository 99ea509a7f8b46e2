// The mode screen: unlock levels from the configuration, free modes, sorting, the caution sign
// and the card effects, the first-run opening, switching, and the analytics name.

#include "modes/ModesFixture.hpp"

namespace modestest {
namespace {

// Three of the game's cards: guns, web shooter (a name with a space) and kicking.
const std::vector<CardSpec> kThree = {{"GunsMode", 4}, {"Web Shooter", 6}, {"KickMode", 9}};

TEST_F(ModesTest, AFreeModeIsUnlockedCheckedAndAppliedAtStart) {
    Build(kThree, {{"GunsMode", 3}, {"KickMode", 0}});
    EXPECT_EQ(Prefs::GetInt("KickMode"), 1);
    EXPECT_EQ(Prefs::GetInt("KickModeC"), 1);
    EXPECT_EQ(Prefs::GetInt(keys::SelectedMode), 3) << "no stored choice: the free card's position";
    EXPECT_EQ(session->CurrentGameMode, GameMode::Kicking);
    EXPECT_EQ(ModesManager::gunModeUnlockLevel, 3) << "read from the configuration, not the designer's 4";
    EXPECT_EQ(Card(1).LevelUnlock, 3);
    EXPECT_EQ(Card(1).levelInfo()->levelNumber, 3);
    EXPECT_EQ(Card(2).LevelUnlock, 6) << "a card without an entry keeps its designer level";
    // Locked cards show their lock and cannot be pressed; the free one is selected.
    EXPECT_TRUE(Locked(1) && Locked(2) && !Locked(3));
    EXPECT_FALSE(Interactable(1) || Interactable(2));
    EXPECT_TRUE(Interactable(3) && Selected(3));
    EXPECT_EQ(&modes->HandGesture->transform().parent()->gameObject(), &Card(3)._button->gameObject());
    EXPECT_EQ(modes->HandGesture->transform().localPosition(), (engine::Vec3{60, -30, 0}));
}

TEST_F(ModesTest, FreshInstallWithTwoFreeModesSelectsTheFirstBothTimes) {
    Build(kThree, {{"GunsMode", 0}, {"Web Shooter", 0}, {"KickMode", 9}});
    EXPECT_EQ(Prefs::GetInt(keys::SelectedMode), 1);
    EXPECT_EQ(session->CurrentGameMode, GameMode::Guns);
    EXPECT_EQ(log->Count("Switch Mode :: 1"), 2u);
    EXPECT_EQ(log->Count("Switch Mode :: 2"), 0u);
}

TEST_F(ModesTest, CardsAreListedByUnlockLevelKeepingCardOrderOnTies) {
    Build({{"A", 3}, {"B", 0}, {"C", 1}, {"D", 0}, {"E", 1}}, {});
    EXPECT_EQ(ScreenOrder(), (std::vector<int>{2, 4, 3, 5, 1}));
    // Labels changed by the configuration re-sort the screen the same way.
    modes->GameModes[0].levelInfo()->levelNumber = 0;
    modes->SortModeCards();
    EXPECT_EQ(ScreenOrder(), (std::vector<int>{1, 2, 4, 3, 5}));
}

TEST_F(ModesTest, UnlockingAtTheLevelLightsTheCautionAndOnlyTheLastNewCard) {
    Build({{"KickMode", 0}, {"A", 2}, {"B", 3}, {"C", 4}}, {{"KickMode", 0}});
    modes->CheckUnlocked(2);
    EXPECT_EQ(Prefs::GetInt("A"), 1) << "unlocked at its level exactly";
    EXPECT_EQ(Prefs::GetInt("AC"), 0);
    EXPECT_FALSE(Locked(2));
    EXPECT_TRUE(Interactable(2));
    EXPECT_TRUE(modes->CautionSign->activeSelf());
    modes->CheckUnlocked(4);
    EXPECT_EQ(Prefs::GetInt("C"), 1);
    EXPECT_FALSE(EffectOn(2) || EffectOn(3)) << "only the last unchecked card shows its effect";
    EXPECT_TRUE(EffectOn(4));

    // A restart shows the same: three unchecked cards, the last one lit, the sign on.
    world = std::make_unique<engine::World>();
    Build({{"KickMode", 0}, {"A", 2}, {"B", 3}, {"C", 4}}, {{"KickMode", 0}});
    EXPECT_TRUE(modes->CautionSign->activeSelf());
    EXPECT_EQ(std::vector<bool>({EffectOn(2), EffectOn(3), EffectOn(4)}), std::vector<bool>({false, false, true}));
    EXPECT_TRUE(log->Contains("Mode is Not Checked , enabling Caution Sign"));

    // Selecting one of them checks it and takes the sign down; the others stay unchecked.
    modes->SwitchMode(3);
    EXPECT_EQ(Prefs::GetInt("BC"), 1);
    EXPECT_EQ(Prefs::GetInt("AC"), 0);
    EXPECT_FALSE(modes->CautionSign->activeSelf());
    EXPECT_TRUE(Selected(3) && !Selected(1));
}

TEST_F(ModesTest, TheScreenOpensOnceAnAppRunFrozenAndAChoiceClosesIt) {
    Build(kThree, {{"KickMode", 0}});
    EXPECT_TRUE(modes->screenOn());
    EXPECT_TRUE(modes->ModeManagerScreen->activeSelf());
    EXPECT_EQ(world->timeScale(), 0);
    EXPECT_TRUE(modes->HandGesture->activeSelf()) << "the first run shows the hand";
    EXPECT_EQ(Prefs::GetInt(keys::FirstUse, 0), 1);

    // A level coming in under the screen does not bring the controls back while it is open.
    player->IsGameOver = false;
    Frame();
    EXPECT_TRUE(player->IsGameOver);

    modes->SwitchMode(3);
    EXPECT_FALSE(modes->ModeManagerScreen->activeSelf());
    EXPECT_FALSE(modes->HandGesture->activeSelf());
    EXPECT_EQ(world->timeScale(), 1);
    Run(0.1);
    EXPECT_TRUE(player->IsGameOver);
    Run(0.1);
    EXPECT_FALSE(player->IsGameOver) << "controls back 0.15 s after the screen closed";

    // A reload in the same run does not open it again.
    world = std::make_unique<engine::World>();
    Build(kThree, {{"KickMode", 0}});
    EXPECT_FALSE(modes->screenOn());
    EXPECT_EQ(world->timeScale(), 1);

    // The next app run opens it without the hand, with the controls off.
    InGameAd::ModeShown = false;
    world = std::make_unique<engine::World>();
    Build(kThree, {{"KickMode", 0}});
    EXPECT_TRUE(modes->screenOn());
    EXPECT_FALSE(modes->HandGesture->activeSelf());
    EXPECT_TRUE(player->IsGameOver);
}

TEST_F(ModesTest, ChoosingAModeReportsItsAnalyticsName) {
    struct Case {
        const char* mode;
        const char* event;
    };
    const Case cases[] = {{"Web Shooter", "rs_mode_web_shooter_select"},
                          {"GunsMode", "rs_mode_gunsmode_select"},
                          {"Flame Thrower Max", "rs_mode_flame_thrower_max_select"}};
    for (const Case& c : cases) EXPECT_EQ(ModesManager::AnalyticsEventName(c.mode), c.event) << c.mode;

    Build(kThree, {{"GunsMode", 0}, {"Web Shooter", 0}});
    Make("Analytics").AddComponent<FirebaseAnalytics>();
    Frame();
    FirebaseAnalytics::isReady = true;
    modes->SwitchMode(2);
    ASSERT_FALSE(AnalyticsEvents::Recorded().empty());
    const AnalyticsEvent& e = AnalyticsEvents::Recorded().back();
    EXPECT_EQ(e.name, "rs_mode_web_shooter_select");
    EXPECT_EQ(e.params, (nlohmann::json{{"rs_mode_web_shooter_select", "selected"}}));
    EXPECT_EQ(session->CurrentGameMode, GameMode::Webing);
}

TEST_F(ModesTest, APositionWithoutACardChangesNothing) {
    Build(kThree, {{"KickMode", 0}});
    for (int position : {0, 4, -1}) {
        modes->SwitchMode(position);
        EXPECT_EQ(Prefs::GetInt(keys::SelectedMode), 3) << position;
    }
    EXPECT_EQ(session->CurrentGameMode, GameMode::Kicking);
    EXPECT_TRUE(modes->screenOn()) << "the screen stays for a real choice";
}

TEST_F(ModesTest, LevelLabelShowsTheLevelAndNothingForAFreeMode) {
    Build({{"Free", 0}, {"Later", 7}}, {{"Free", 0}, {"Later", 12}});
    modes->ModeManagerScreen->SetActive(true);
    Frame(); // the labels start with the screen
    EXPECT_EQ(Card(2).levelInfo()->levelText->text, "12");
    EXPECT_TRUE(Card(2).levelInfo()->levelText->transform().parent()->gameObject().activeSelf());
    EXPECT_FALSE(Card(1).levelInfo()->levelText->transform().parent()->gameObject().activeSelf());
}

} // namespace
} // namespace modestest
