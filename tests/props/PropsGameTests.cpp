// Barrels in the real game, headless: a kick on the barrel of a level sets it off and the blast
// wins the level, and the bot wins a level whose ragdolls only a barrel can reach.

#include "app/TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace propsgame {
namespace {

std::vector<std::string> LogTexts(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::istringstream lines(apptest::ReadFile(file));
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line)["text"]);
    return out;
}
int CountStarting(const std::vector<std::string>& texts, const std::string& prefix) {
    int n = 0;
    for (const auto& t : texts) n += t.rfind(prefix, 0) == 0;
    return n;
}

TEST(BarrelInTheGame, AKickOnTheBarrelKillsBothRagdollsAndWinsTheLevel) {
    apptest::TestFolder folder;
    // The mode screen of a first start closed with the kick's card, then one kick at the middle of
    // the screen, where the barrel of level 19 stands between its two ragdolls (540 x 960).
    {
        std::ofstream input(folder / "touches.json");
        input << R"({"events":[{"t":1.5,"type":"down","x":270,"y":88},{"t":1.6,"type":"up","x":270,"y":88},)"
              << R"({"t":3.0,"type":"down","x":270,"y":474},{"t":3.3,"type":"up","x":270,"y":474}]})";
    }
    const auto r = apptest::RunProcess(RAGDOLL_BINARY,
                                       {"--headless", "--seconds", "8", "--seed", "3", "--pref", "LevelNum=18",
                                        // the guns of level 19 are had: no unlock panel in the way
                                        "--pref", "UnclockGun1=1", "--pref", "UnclockGun2=1", "--pref", "UnclockGun3=1", "--pref",
                                        "UnclockGun4=1", "--pref", "UnlockedGuns=4", "--input",
                                        (folder / "touches.json").string(), "--data-dir", (folder / "data").string(),
                                        "--prefs-out", (folder / "p.json").string(), "--log", (folder / "l.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto prefs = nlohmann::json::parse(apptest::ReadFile(folder / "p.json"));
    const auto texts = LogTexts(folder / "l.jsonl");
    EXPECT_EQ(CountStarting(texts, "Explode func called..."), 1);
    EXPECT_EQ(CountStarting(texts, "Spawning particle with tag: Explosion"), 1) << "the blast from the pool";
    EXPECT_EQ(CountStarting(texts, "Successfully Hitted The Targeted Enemy"), 0) << "no ragdoll was kicked";
    EXPECT_EQ(prefs.value("KilledRagdolls", 0), 2) << "the blast killed both";
    EXPECT_EQ(prefs.value("LevelNum", 0), 19) << "level 19 won";
}

TEST(BarrelInTheGame, TheBotWinsTheLevelOnlyABarrelCanWin) {
    apptest::TestFolder folder;
    const auto r = apptest::RunProcess(RAGDOLL_BINARY, {"--headless", "--autoplay", "--seconds", "20", "--seed", "9", "--pref",
                                                        "LevelNum=19", "--data-dir", (folder / "data").string(), "--prefs-out",
                                                        (folder / "p.json").string(), "--log", (folder / "l.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto prefs = nlohmann::json::parse(apptest::ReadFile(folder / "p.json"));
    const auto texts = LogTexts(folder / "l.jsonl");
    EXPECT_GE(prefs.value("LevelNum", 0), 20) << "level 20 won";
    EXPECT_GE(CountStarting(texts, "autoplay: kicks the barrel Barrel"), 1);
    // Level 20's two ragdolls stand behind a wall no kick reaches: the barrel's blast killed them.
    int explosions = 0, kicksBefore = 0;
    for (const auto& t : texts) {
        if (t.rfind("Explode func called...", 0) == 0) ++explosions;
        if (t.rfind("Progression complete", 0) == 0 || t.rfind("Progression start: rs_level_21", 0) == 0) break;
        kicksBefore += t.rfind("Successfully Hitted The Targeted Enemy", 0) == 0;
    }
    EXPECT_GE(explosions, 1);
    EXPECT_EQ(kicksBefore, 0);
}

} // namespace
} // namespace propsgame
