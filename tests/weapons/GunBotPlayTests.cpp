// The bot plays the guns mode and the three special guns in the shipped game, through the input
// feed: a returning player with the mode unlocked and chosen stays in it with its gun, wins
// levels and kills with that gun (never the kick).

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

struct GunCase {
    int card;              // the mode card's position
    const char* key;       // its stored unlock key
    int firstGun, lastGun; // the stored gun stays in this range
    const char* botLine;   // what the bot writes when it uses the weapon
};

class BotPlaysGun : public ::testing::TestWithParam<GunCase> {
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

TEST_P(BotPlaysGun, StaysInTheModeWinsLevelsAndKillsWithItsGun) {
    const GunCase& gc = GetParam();
    ragdoll::LaunchOptions o;
    o.headless = true;
    o.autoplay = true;
    o.contentDir = RAGDOLL_CONTENT_DIR;
    o.dataDir = folder / "data";
    o.seed = 7;
    o.prefs = {{"FirstUse", 1}, {gc.key, 1}, {std::string(gc.key) + "C", 1}, {"SelectedMode", gc.card}};
    std::string error;
    app = ragdoll::GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    for (double t = 0; t < 30; t += 1.0 / 60) {
        auto* session = game::GamePlayManager::Instance.get();
        if (!session || !session->RagDollsData) std::this_thread::sleep_for(std::chrono::microseconds(200));
        app->Frame(1.0 / 60);
    }
    auto* session = game::GamePlayManager::Instance.get();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->CurrentGameMode, game::GameMode::Guns);
    EXPECT_EQ(app->store().GetInt("SelectedMode"), gc.card);
    const int gun = app->store().GetInt("CurrentGun");
    EXPECT_GE(gun, gc.firstGun);
    EXPECT_LE(gun, gc.lastGun);
    EXPECT_GE(app->store().GetInt("LevelNum"), 1) << "at least one level won";
    EXPECT_GE(app->store().GetInt("KilledRagdolls"), 1);
    EXPECT_TRUE(log->Contains(gc.botLine));
    EXPECT_FALSE(log->Contains("Successfully Hitted The Targeted Enemy")) << "no kick";
}

INSTANTIATE_TEST_SUITE_P(Modes, BotPlaysGun,
                         ::testing::Values(GunCase{1, "GunsMode", 0, 4, "with the Pistol"},
                                           GunCase{5, "Cannon", 5, 5, "autoplay: aims the Cannon"},
                                           GunCase{6, "Electric Gun", 6, 6, "with the electric gun"},
                                           GunCase{7, "Flame Thrower", 7, 7, "autoplay: aims the Fire"}),
                         [](const auto& p) { return std::to_string(p.param.card); });

} // namespace
} // namespace weapontest
