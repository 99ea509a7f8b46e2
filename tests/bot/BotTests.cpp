// The --autoplay bot plays the real game: the shipped gameplay scene and levels, through the
// input feed, past the panels that open on the way.

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "game/attacks/KickController.hpp"
#include "game/attacks/StrikeLimb.hpp"
#include "game/bot/AutoplayBot.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "services/ads/InGameAd.hpp"
#include "support/BotGame.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace bottest {
namespace {

TEST(AutoplayRun, WinsLevelsFromAFreshStartHeadless) {
    apptest::TestFolder folder;
    const auto r = apptest::RunProcess(RAGDOLL_BINARY, {"--headless", "--autoplay", "--seconds", "120", "--seed", "5",
                                                        "--data-dir", (folder / "data").string(), "--prefs-out",
                                                        (folder / "p.json").string(), "--log", (folder / "l.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto prefs = nlohmann::json::parse(apptest::ReadFile(folder / "p.json"));
    EXPECT_EQ(prefs.value("SelectedMode", 0), 4) << "the kicking card is the free mode";
    EXPECT_GE(prefs.value("LevelNum", 0), 3);
    EXPECT_GE(prefs.value("KilledRagdolls", 0), 3);

    int hits = 0, closedModes = 0, misses = 0;
    std::istringstream lines(apptest::ReadFile(folder / "l.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const std::string text = nlohmann::json::parse(line)["text"];
        hits += text.rfind("Successfully Hitted The Targeted Enemy ::: ", 0) == 0;
        // A kicked barrel's blast: the ragdolls it took count as kicked.
        if (const std::string took = "autoplay: the barrel took "; text.rfind(took, 0) == 0)
            hits += std::stoi(text.substr(took.size()));
        closedModes += text == "autoplay: closes the mode screen with Card4";
        misses += text.find("autoplay: the kick missed") != std::string::npos;
    }
    EXPECT_GE(hits, prefs.value("KilledRagdolls", 0)) << "every kill is a kick (on a ragdoll or a barrel)";
    EXPECT_EQ(closedModes, 1) << "the screen of the first start, through the stored mode's card";
    EXPECT_LE(misses, 1);
}

// The same game in this process, for a look at the scene while the bot plays it.
class AutoplayGame : public teststage::BotGame<> {
protected:
    void Start(std::vector<ragdoll::PrefPreset> prefs) { BotGame::Start(std::move(prefs), 11); }
};

TEST_F(AutoplayGame, KeepsTheStoredModeAndPunchesWithIt) {
    // A returning player who punches: the mode unlocked, chosen and seen.
    Start({{"SelectedMode", 3}, {"PunchMode", 1}, {"PunchModeC", 1}, {"FirstUse", 1}});
    Play(30);
    auto* bot = app->world().GetSystem<game::bot::AutoplayBot>();
    ASSERT_TRUE(bot);
    EXPECT_EQ(bot->closed().at("mode screen"), 1);
    EXPECT_TRUE(log->Contains("autoplay: closes the mode screen with Card3"));
    auto* session = game::GamePlayManager::Instance.get();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->CurrentGameMode, game::GameMode::Kicking);
    EXPECT_TRUE(session->punchModel->activeInHierarchy() && !session->shoeModel->activeInHierarchy()) << "the fist";
    // The kick controller strikes with the fist's rig: its speed, shove, sound and jab.
    auto* kick = game::KickController::Instance.get();
    ASSERT_TRUE(kick);
    const game::StrikeLimb* fist = session->punchModel->GetComponent<game::StrikeLimb>();
    ASSERT_TRUE(fist);
    EXPECT_EQ(kick->look(), fist);
    EXPECT_GT(kick->strikeSpeed(), kick->moveSpeed);
    EXPECT_EQ(fist->onStrikeBody.bindings.size(), 1u) << "the punch sound in place of the kick's";
    EXPECT_EQ(app->store().GetInt("SelectedMode"), 3);
    EXPECT_GE(app->store().GetInt("LevelNum"), 2);
    const auto killed = static_cast<size_t>(app->store().GetInt("KilledRagdolls"));
    EXPECT_GE(killed, 2u);
    EXPECT_GE(log->Count("autoplay: punches "), killed) << "punched through the input, not kicked";
    EXPECT_EQ(log->Count("autoplay: kicks "), 0u);
    EXPECT_GE(log->Count("Successfully Hitted The Targeted Enemy ::: "), killed) << "every punched ragdoll was hit";
}

} // namespace
} // namespace bottest
