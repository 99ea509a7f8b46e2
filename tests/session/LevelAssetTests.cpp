// Levels as assets loaded in the background, one at a time.

#include "session/SessionFixture.hpp"

#include "platform/content/LevelAssets.hpp"

namespace sessiontest {
namespace {

// Plays the session with its levels held as asset files that load in the background, and checks
// when the file, its placed copy and the progress counters change. UseLevelAssets comes before
// Load, because Load starts the first level. That level arrives later, so the tests call Settle
// before they look at currentLevel or the registry, and assets() tells them whether a file is
// still held.
class LevelAssetTest : public SessionTest {
protected:
    engine::LevelAssets& assets() { return *world->GetSystem<engine::LevelAssets>(); }
};

TEST_F(LevelAssetTest, TheFirstLevelIsLoadedAndPlacedUnderTheContainer) {
    UseLevelAssets();
    Load();
    EXPECT_EQ(hud(), "Level 01") << "the HUD does not wait for the load";
    Settle();
    ASSERT_TRUE(flow()->currentLevel());
    EXPECT_EQ(flow()->currentLevel()->transform().parent(), flow()->levelContainer.get());
    EXPECT_EQ(CurrentLevelIndex(), 0);
    EXPECT_EQ(registry().size(), 1u);
    EXPECT_FALSE(flow()->loadingScreen->activeSelf());
}

TEST_F(LevelAssetTest, TheNextLevelReplacesThePreviousOneAndOnlyTheCopyIsKept) {
    UseLevelAssets();
    Load();
    Settle();
    // This Ref does not keep the copy alive: it turns false once the object is destroyed, which
    // the check after the win relies on.
    engine::Ref<engine::GameObject> first = flow()->currentLevel();
    EXPECT_FALSE(assets().IsLoaded("L0")) << "the loaded file goes once its copy is in place";
    WinLevel();
    EXPECT_EQ(CurrentLevelIndex(), 1);
    Frame();
    EXPECT_FALSE(first) << "the previous copy is destroyed";
    EXPECT_FALSE(assets().IsLoaded("L0"));
    EXPECT_FALSE(assets().IsLoaded("L1"));
    ASSERT_TRUE(flow()->currentLevel());
    EXPECT_EQ(registry().size(), 1u) << "the copy lives on without its template";
}

TEST_F(LevelAssetTest, ABrokenLevelFileIsReportedByNameAndSkipped) {
    UseLevelAssets();
    // The text is well-formed JSON; the key "positon" is what makes the level fail to load.
    WriteLevel("L1", 0, "{\"objects\": [ {\"name\": \"L1\", \"positon\": [0, 0, 0]} ]}");
    Load();
    Settle();
    // Killing level 0 moves the stored number from 0 to 1, and skipping L1 then moves it to 2.
    KillAll();
    Run(1.0);
    Settle();
    EXPECT_TRUE(log->Contains("Level L1 did not load"));
    EXPECT_TRUE(log->Contains("levels/L1.json"));
    EXPECT_TRUE(log->Contains("skipping level L1"));
    // The player goes on as if it were passed: the stored level moves past it and another level
    // is on screen with ragdolls to attack.
    EXPECT_EQ(UIManager::LevelNum(), 2);
    EXPECT_TRUE(flow()->currentLevel());
    EXPECT_FALSE(registry().empty());
}

TEST_F(LevelAssetTest, ARestartLoadsTheSameLevelAgain) {
    UseLevelAssets();
    Load();
    Settle();
    flow()->RestartClinked();
    Frame();
    Settle();
    EXPECT_FALSE(log->Contains("Object Reference Already loaded")) << "a reloaded flow has its own references";
    EXPECT_EQ(CurrentLevelIndex(), 0);
    EXPECT_EQ(registry().size(), 1u);
}

TEST_F(LevelAssetTest, PickingTheLoadedLevelAgainReloadsTheScene) {
    options.levels = 6; // the random phase can only pick entry 5
    UseLevelAssets();
    UIManager::SetAllLevelCompleted(true);
    // The HUD shows this value plus one: 6 gives Level 07, and the win raises it to 7 for Level
    // 08.
    UIManager::SetAfterGameCompleteLevelNum(6);
    Load();
    Settle();
    EXPECT_EQ(CurrentLevelIndex(), 5);
    const int loads = world->sceneLoadCount();
    WinLevel();
    EXPECT_TRUE(log->Contains("Object Reference Already loaded in Memory"));
    EXPECT_GT(world->sceneLoadCount(), loads);
    Settle();
    EXPECT_EQ(CurrentLevelIndex(), 5);
    EXPECT_EQ(hud(), "Level 08");
}

} // namespace
} // namespace sessiontest
