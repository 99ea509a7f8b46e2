// The bot plays the grabbing and thrown weapons in the shipped game, through the input feed: a
// returning player with the mode unlocked and chosen stays in it, wins levels and kills with the
// mode's own weapon (never the kick's).

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/Log.hpp"
#include "services/ads/InGameAd.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace weapontest {
namespace {

struct ModeCase {
    int card;             // the mode card's position
    const char* key;      // its stored unlock key
    game::GameMode mode;  // what the session runs
    const char* killLine; // a line only this weapon's kill writes
};

class BotPlaysWeapon : public ::testing::TestWithParam<ModeCase> {
protected:
    apptest::TestFolder folder;
    engine::ScopedLogCapture log;
    std::unique_ptr<ragdoll::GameApp> app;

    void SetUp() override {
        game::GlobalThread::ResetStatics();
        game::InGameAd::ModeShown = false;
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << r.time << "] " << r.text << "\n";
    }
};

TEST_P(BotPlaysWeapon, StaysInTheModeWinsLevelsAndKillsWithItsWeapon) {
    const ModeCase& mc = GetParam();
    ragdoll::LaunchOptions o;
    o.headless = true;
    o.autoplay = true;
    o.contentDir = RAGDOLL_CONTENT_DIR;
    o.dataDir = folder / "data";
    o.seed = 7;
    o.prefs = {{"FirstUse", 1}, {mc.key, 1}, {std::string(mc.key) + "C", 1}, {"SelectedMode", mc.card}};
    std::string error;
    app = ragdoll::GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    for (double t = 0; t < 25; t += 1.0 / 60) {
        auto* session = game::GamePlayManager::Instance.get();
        if (!session || !session->RagDollsData) std::this_thread::sleep_for(std::chrono::microseconds(200));
        app->Frame(1.0 / 60);
    }
    auto* session = game::GamePlayManager::Instance.get();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->CurrentGameMode, mc.mode);
    EXPECT_EQ(app->store().GetInt("SelectedMode"), mc.card);
    EXPECT_GE(app->store().GetInt("LevelNum"), 1) << "at least one level won";
    EXPECT_GE(app->store().GetInt("KilledRagdolls"), 1);
    EXPECT_TRUE(log->Contains(mc.killLine));
    EXPECT_FALSE(log->Contains("Successfully Hitted The Targeted Enemy")) << "no kick";
}

INSTANTIATE_TEST_SUITE_P(Modes, BotPlaysWeapon,
                         ::testing::Values(ModeCase{2, "Web Shooter", game::GameMode::Webing, "Applying webbing force."},
                                           ModeCase{8, "Hunter", game::GameMode::Hunter, "Grabbing Object Condition met"},
                                           ModeCase{9, "Knife", game::GameMode::Knife, "autoplay: throws a knife"},
                                           ModeCase{10, "Shuriken", game::GameMode::shuriken, "autoplay: throws a shuriken"}),
                         [](const auto& p) { return std::string(p.param.key).substr(0, 3); });

} // namespace
} // namespace weapontest
