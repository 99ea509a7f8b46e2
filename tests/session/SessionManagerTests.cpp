// The session: the registry, completion, the mode switch and death feedback.

#include "session/SessionFixture.hpp"

#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace sessiontest {
namespace {

using SessionManagerTest = SessionTest;

// Compares addresses and not contents. Because the session points at the level's own list, one
// death among three ragdolls leaves two in both views.
TEST_F(SessionManagerTest, TheRegistryIsTheLevelsOwnList) {
    options.ragdollsPerLevel = 3;
    Load();
    ASSERT_NE(session()->RagDollsData, nullptr);
    EXPECT_EQ(session()->RagDollsData, &flow()->_leveldata->Ragdolls);
    registry().front()->OnCharacterDead(CharacterDeath::Impact(0));
    EXPECT_EQ(flow()->_leveldata->Ragdolls.size(), 2u);
}

// Walks along the timeline on both sides of each limit. After the frame that notices the empty
// registry, 0.65 s is too early and 0.75 s is past completion; at 0.9 s the next level, due 0.2 s
// after completion, has begun.
TEST_F(SessionManagerTest, CompletesOnce0point7SecondsAfterTheRegistryEmpties) {
    Load();
    KillAll();
    Frame(); // the frame that notices the empty registry
    // Disarming when the countdown is scheduled keeps later frames, which still see an empty
    // registry, from scheduling another. Registering the next level arms it again.
    EXPECT_FALSE(session()->completionArmed());
    Run(0.65);
    EXPECT_EQ(UIManager::LevelNum(), 0) << "not before 0.7 s";
    Run(0.1);
    EXPECT_EQ(UIManager::LevelNum(), 1);
    Run(0.15); // the next level starts 0.2 s after completion
    EXPECT_EQ(CurrentLevelIndex(), 1);
    EXPECT_TRUE(session()->completionArmed());
    // A second completion of the same level would show up here as a count of 2.
    EXPECT_EQ(log->Count("Progression complete: rs_level_1"), 1);
}

TEST_F(SessionManagerTest, AnEmptyRegistryCompletesOncePerRegistration) {
    options.ragdollsPerLevel = 0;
    Load();
    session()->StopGame = true; // the empty registry stays empty: no next level comes
    Run(0.65);
    EXPECT_EQ(UIManager::LevelNum(), 0);
    Run(0.1);
    EXPECT_EQ(UIManager::LevelNum(), 1) << "an empty level completes 0.7 s after it is registered";
    // Five seconds is about seven times the delay, enough for a repeated completion to show.
    Run(5);
    EXPECT_EQ(UIManager::LevelNum(), 1) << "completion is scheduled once per registration";
}

TEST_F(SessionManagerTest, NothingCompletesBeforeALevelIsRegistered) {
    UseLevelAssets();
    Load(); // the level asset calls back in a later frame
    EXPECT_EQ(session()->RagDollsData, nullptr);
    // Two seconds is well past the 0.7 s delay, so treating a missing registry as an empty one
    // would complete a level here. After Settle the level is registered with a live ragdoll, and
    // the further second must not complete it either.
    Run(2);
    Settle();
    Run(1);
    EXPECT_EQ(UIManager::LevelNum(), 0);
    EXPECT_EQ(CurrentLevelIndex(), 0);
}

TEST_F(SessionManagerTest, StopGameHoldsTheNextLevel) {
    Load();
    session()->StopGame = true;
    KillAll();
    // Long enough for both the completion and the start of a next level, so an unchanged index
    // means that the level was held back.
    Run(2);
    EXPECT_EQ(UIManager::LevelNum(), 1) << "the level is completed";
    EXPECT_EQ(CurrentLevelIndex(), 0) << "but the next one is not started";
    EXPECT_FALSE(player()->IsGameOver);
}

TEST_F(SessionManagerTest, CompletionWaitsInGameTime) {
    Load();
    KillAll();
    Frame();
    // The countdown is already running at this point. The 120 frames that follow add no game time,
    // so it must not expire until the scale is back at 1.
    world->SetTimeScale(0);
    Run(2);
    EXPECT_EQ(UIManager::LevelNum(), 0);
    world->SetTimeScale(1);
    Run(0.75);
    EXPECT_EQ(UIManager::LevelNum(), 1);
}

// One row of expected state after ChangeController(index). The rig is matched by object name and
// the controller by registered type name, so renaming either in the scene or the registry means
// changing the rows too.
struct ControllerCase {
    int index;
    GameMode mode;
    bool specialGuns;
    const char* rigOn;      // the one rig switched on, or ""
    const char* controller; // the one controller enabled, or ""
    bool storeButton;
    int storedGun; // -1: unchanged (0)
};

class ChangeControllerTest : public SessionTest, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(ChangeControllerTest, SwitchesOnExactlyOneRigAndController) {
    const ControllerCase& c = GetParam();
    Prefs::SetInt(keys::UnlockedGuns, 2); // the next-gun button is shown in the guns mode
    Load();
    session()->ChangeController(c.index);

    EXPECT_EQ(session()->CurrentGameMode, c.mode);
    EXPECT_EQ(session()->SpecialGuns, c.specialGuns);
    // Goes through all six rigs, so a rig left on from before fails the test just as a missing one
    // does.
    for (auto* rig : {&session()->GunsObject, &session()->KickObject, &session()->WebObject, &session()->HunterObject,
                      &session()->KnifeObject, &session()->shurikenObject})
        EXPECT_EQ((*rig)->activeSelf(), (*rig)->name == c.rigOn) << (*rig)->name;
    for (auto& comp : session()->mainCamera->components()) {
        const std::string& type = comp->GetType().name;
        // GunSprint sits on the same camera object but is not covered by the expected controller
        // column.
        if (type == "GunSprint") continue;
        EXPECT_EQ(comp->enabled(), type == c.controller) << type;
    }
    EXPECT_EQ(flow()->storeButton->activeSelf(), c.storeButton);
    EXPECT_EQ(flow()->NextGunBtn->activeSelf(), c.index == 1);
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun), c.storedGun < 0 ? 0 : c.storedGun);
    // Kick and punch share one rig, so the rig check alone cannot tell which model is showing.
    if (c.index == 3) {
        EXPECT_TRUE(session()->punchModel->activeSelf());
        EXPECT_FALSE(session()->shoeModel->activeSelf());
    }
}

// Indices 1 and 6 share the guns mode and its rig but differ in the special guns flag, the store
// button and the stored gun. Index 11 is one that ChangeController does not know, and it must
// leave the rigs and controllers off.
INSTANTIATE_TEST_SUITE_P(Indices, ChangeControllerTest,
                         ::testing::Values(ControllerCase{1, GameMode::Guns, false, "GunsObject", "", true, -1},
                                           ControllerCase{3, GameMode::Kicking, false, "KickObject", "KickController", false, -1},
                                           ControllerCase{6, GameMode::Guns, true, "GunsObject", "", false, 6},
                                           ControllerCase{11, GameMode::Kicking, false, "", "", false, -1}),
                         [](const auto& tpi) { return "Index" + std::to_string(tpi.param.index); });

TEST_F(SessionManagerTest, TheCrosshairShowsInTheGunsModesAloneAndGoesWithThem) {
    Load();
    engine::GameObject& cross = world->CreateObject("Pointer2D");
    // Build leaves this pointer unset, so the test adds its own crosshair after Load.
    player()->pointer_2D = &cross.AddComponent<engine::RectTransform>();
    engine::Image& image = cross.AddComponent<engine::Image>();
    // Both the object and its image must be on, so hiding the crosshair by either means counts as
    // hidden.
    const auto shown = [&] { return cross.activeSelf() && image.enabled(); };

    // Covers all 24 pairs, and each pair enters a guns index first, so the crosshair has to come
    // back as well as go away.
    for (int other : {2, 3, 4, 8, 9, 10}) {
        for (int guns : {1, 5, 6, 7}) {
            session()->ChangeController(guns);
            EXPECT_TRUE(shown()) << "guns index " << guns;
            session()->ChangeController(other);
            EXPECT_FALSE(shown()) << "from guns index " << guns << " to " << other;
        }
    }
}

TEST_F(SessionManagerTest, AnUnknownIndexIsLogged) {
    Load();
    session()->ChangeController(11);
    EXPECT_TRUE(log->Contains("WTF you are up to?"));
}

TEST_F(SessionManagerTest, DeathFeedbackFollowsTheDeadFlagAndTheVibrationSetting) {
    Load();
    auto* source = session()->sfxAudio.get();
    // True says the ragdoll was dead already, so there must be neither sound nor pulse.
    session()->dieRagdoll(true);
    EXPECT_EQ(source->playCount(), 0);
    EXPECT_EQ(haptics->pulses, 0);

    session()->dieRagdoll(false);
    EXPECT_EQ(source->playCount(), 1);
    EXPECT_EQ(haptics->pulses, 1);
    EXPECT_FALSE(haptics->lastFallback);
    EXPECT_TRUE(haptics->lastRumble);

    // From here the two counters part: the plays go from 1 to 2 while the pulses stay at 1.
    GlobalThread::SetIsVibrationOn(0);
    session()->dieRagdoll(false);
    EXPECT_EQ(source->playCount(), 2) << "the sound still plays";
    EXPECT_EQ(haptics->pulses, 1) << "but no haptic";
}

TEST_F(SessionManagerTest, TheUpdatePromptShowsOncePerRun) {
    auto& config = AddRemoteConfig();
    // The entries are changed before Load, so the session meets them from its first frame.
    config.Entry(AD_Placeholders::CanShowUpdatePanel, RemoteConfigVariableType::BoolType).boolValue = true;
    config.Entry(AD_Placeholders::CurrentVersion, RemoteConfigVariableType::IntegerType).integerValue = 5;
    Load();
    Run(2.1);
    EXPECT_TRUE(session()->UpdatePanel->activeSelf());
    flow()->Restart();
    // The restart rebuilds the scene with the panel off, so this looks at a new panel. The wait is
    // longer than the first one, which gives a second prompt time to appear.
    Run(2.5);
    EXPECT_FALSE(session()->UpdatePanel->activeSelf()) << "not again in the same run";
}

} // namespace
} // namespace sessiontest
