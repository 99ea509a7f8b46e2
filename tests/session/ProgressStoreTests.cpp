// What survives what: the stored keys and GlobalThread's statics.

#include "session/SessionFixture.hpp"

namespace sessiontest {
namespace {

using ProgressStoreTest = SessionTest;

// Checks which progress lasts: values in the store, statics of GlobalThread, and objects of the
// scene. The stored values are read and written through accessors that fall back to defaults, and
// a change of the kill total also notifies its subscribers. A scene reload replaces the scene's
// objects only, while ResetProcessState clears the statics as a new start of the app would.
TEST_F(ProgressStoreTest, FreshInstallReadsTheDefaults) {
    EXPECT_EQ(GlobalThread::IsSoundOn(), 1);
    EXPECT_EQ(GlobalThread::IsVibrationOn(), 1);
    EXPECT_EQ(UIManager::LevelNum(), 0);
    EXPECT_FALSE(UIManager::AllLevelCompleted());
    EXPECT_EQ(Prefs::GetInt(keys::UnlockedGuns), 0);
    EXPECT_EQ(Prefs::GetInt(keys::UnclockGun(3)), 0);
    EXPECT_EQ(TutorialManager::Tutorial(), 0);
    EXPECT_FALSE(GlobalThread::RateUsShown());
    EXPECT_FALSE(GlobalThread::FiveStarRated());
    EXPECT_TRUE(store().Keys().empty()) << "reading a default writes nothing";
}

TEST_F(ProgressStoreTest, KilledRagdollsListenerRunsAfterTheWriteAndSeesTheNewTotal) {
    GlobalThread::SetKilledRagDolls(4); // no listener: only stored
    EXPECT_EQ(store().GetInt("KilledRagdolls"), 4);

    std::vector<int> seen;
    // The callback reads the total back instead of receiving it, so it records 5 only if the write
    // came first. The later 6 goes unseen because the token was given back.
    auto token = GlobalThread::UpdateRagdolls.Subscribe([&] { seen.push_back(GlobalThread::KilledRagDolls()); });
    GlobalThread::SetKilledRagDolls(5);
    GlobalThread::UpdateRagdolls.Unsubscribe(token);
    GlobalThread::SetKilledRagDolls(6);
    EXPECT_EQ(seen, std::vector<int>{5});
}

TEST_F(ProgressStoreTest, StaticsAndTheStoreSurviveASceneReloadAndNothingElseDoes) {
    Load();
    GlobalThread::RestartClicked = true;
    GlobalThread::RandomAssigned = 6;
    GlobalThread::ColorIndex = {1, 0};
    UIManager::SetLevelNum(3);
    // A Ref to the old manager, which turns false when the reload destroys it.
    engine::Ref<GamePlayManager> before = session();
    flow()->Restart();
    Frame();
    Frame();
    EXPECT_FALSE(before) << "the old session is gone";
    ASSERT_TRUE(session());
    EXPECT_TRUE(GlobalThread::RestartClicked);
    EXPECT_EQ(GlobalThread::RandomAssigned, 6);
    EXPECT_EQ(UIManager::LevelNum(), 3);
    // The reloaded scene reads the stored 3, which is zero-based, and shows it as level 4.
    EXPECT_EQ(hud(), "Level 04");

    ResetProcessState(); // the app starts again
    EXPECT_FALSE(GlobalThread::RestartClicked);
    EXPECT_EQ(GlobalThread::RandomAssigned, 0);
    EXPECT_TRUE(GlobalThread::ColorIndex.empty());
}

} // namespace
} // namespace sessiontest
