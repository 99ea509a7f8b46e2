// The game from its start-up scene, as the executable runs it headless: the first fetch caches
// the mode configuration and the win-screen scheme, the next launch keeps them; offline nothing
// is fetched or sent; a cached configuration is in force at the first level of a scene load;
// bad remote-configuration files are refused; the same seed gives the same run.

#include "app/TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apptest::TestFolder;

const char* kKickAtFour =
    R"([{"modeName":"GunsMode","unlockLevel":0},{"modeName":"KickMode","unlockLevel":4},{"modeName":"PunchMode","unlockLevel":6}])";

struct GameRun {
    apptest::ProcessResult process;
    nlohmann::json prefs;
    std::vector<nlohmann::json> events, log;

    bool Logged(const std::string& text) const {
        for (const auto& l : log)
            if (l["text"] == text) return true;
        return false;
    }
    size_t Count(const std::string& kind) const {
        size_t n = 0;
        for (const auto& e : events) n += e["kind"] == kind;
        return n;
    }
};

std::vector<nlohmann::json> JsonLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(apptest::ReadFile(file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

GameRun Ragdoll(const TestFolder& folder, std::vector<std::string> extra, const std::string& tag = "run") {
    std::vector<std::string> args = {"--headless",
                                     "--seed",
                                     "11",
                                     "--data-dir",
                                     (folder / "data").string(),
                                     "--prefs-out",
                                     (folder / (tag + "-prefs.json")).string(),
                                     "--events",
                                     (folder / (tag + "-events.jsonl")).string(),
                                     "--log",
                                     (folder / (tag + "-log.jsonl")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    GameRun r;
    r.process = apptest::RunProcess(RAGDOLL_BINARY, args);
    if (r.process.exitCode != 0) return r;
    r.prefs = nlohmann::json::parse(apptest::ReadFile(folder / (tag + "-prefs.json")));
    r.events = JsonLines(folder / (tag + "-events.jsonl"));
    r.log = JsonLines(folder / (tag + "-log.jsonl"));
    return r;
}

fs::path RemoteConfig(const TestFolder& folder, const std::string& name, nlohmann::json values) {
    return folder.Write(name, values.dump());
}

// A first launch caches what the first fetch brought; the next launch keeps it although the
// remote text changed, and the remote switches of the last fetch are on the device.
TEST(StartupRun, TheFirstFetchIsCachedAndKeptOnTheNextLaunch) {
    TestFolder folder;
    const fs::path first = RemoteConfig(folder, "first.json", {{"mode_config_json", kKickAtFour}, {"AdTimer", 25}});
    GameRun a = Ragdoll(folder, {"--seconds", "4", "--remote-config", first.string()}, "first");
    ASSERT_EQ(a.process.exitCode, 0) << a.process.err;
    EXPECT_EQ(a.prefs.value("cached_mode_config", ""), kKickAtFour);
    EXPECT_EQ(a.prefs.value("AdOnWin", -1), 1);
    EXPECT_EQ(a.prefs.value("AdTimer", -1), 25);
    EXPECT_EQ(a.prefs.value("CanShowInterstitial", -1), 0) << "a key the remote lacks is stored as 0";
    EXPECT_TRUE(a.Logged("RemoteConfigInIt"));
    EXPECT_TRUE(a.Logged("Mode Config Fetch Complete and Saved........"));
    EXPECT_EQ(a.prefs.value("KickMode", 0), 0) << "the splash waited for the fetch: its levels hold at once";

    const fs::path second = RemoteConfig(folder, "second.json",
                                         {{"mode_config_json", R"([{"modeName":"KickMode","unlockLevel":9}])"}, {"AdTimer", 40}});
    GameRun b = Ragdoll(folder, {"--seconds", "4", "--remote-config", second.string()}, "second");
    ASSERT_EQ(b.process.exitCode, 0) << b.process.err;
    EXPECT_EQ(b.prefs.value("cached_mode_config", ""), kKickAtFour);
    EXPECT_EQ(b.prefs.value("AdOnWin", -1), 1);
    EXPECT_EQ(b.prefs.value("AdTimer", -1), 40) << "the switches follow every fetch";
    EXPECT_TRUE(b.Logged(std::string("User Already Have Mode Config Fetched :: ") + kKickAtFour));
}

// Offline: analytics stays off (no analytics event), nothing is fetched or stored by the
// services, the splash's wait for the fetch runs out and the game starts on the designer values.
TEST(StartupRun, OfflineNothingIsFetchedOrSentAndTheDesignerDefaultsHold) {
    TestFolder folder;
    const fs::path remote = RemoteConfig(folder, "remote.json", {{"mode_config_json", kKickAtFour}, {"HideAllAds", true}});
    GameRun r = Ragdoll(folder, {"--offline", "--seconds", "8", "--remote-config", remote.string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.Count("analytics"), 0u);
    EXPECT_GT(r.Count("progression"), 0u) << "the progression SDK has no gate";
    for (const char* key : {"cached_mode_config", "AdOnWin", "HideAllAds", "AdTimer", "FirebaseNotifications"})
        EXPECT_FALSE(r.prefs.contains(key)) << key;
    EXPECT_TRUE(r.Logged("Splash: no remote mode configuration after 5 s; starting with the built-in levels"));
    EXPECT_FALSE(r.Logged("RemoteConfigInIt"));
    EXPECT_EQ(r.prefs.value("KickMode", 0), 1) << "the designer's free mode";
}

// A cached configuration that puts Kick at level 4 is in force at the first unlock check, from the
// start-up scene and from a gameplay scene started directly.
TEST(StartupRun, ACachedConfigurationHoldsFromTheFirstLevelOfASceneLoad) {
    for (const char* scene : {"Startup", "Gameplay"}) {
        SCOPED_TRACE(scene);
        TestFolder folder;
        GameRun r = Ragdoll(folder, {"--offline", "--scene", scene, "--seconds", "3", "--pref",
                                     std::string("cached_mode_config=") + kKickAtFour});
        ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
        EXPECT_EQ(r.prefs.value("LevelNum", -1), 0);
        EXPECT_EQ(r.prefs.value("KickMode", 0), 0) << "Kick unlocks at level 4";
        EXPECT_EQ(r.prefs.value("GunsMode", 0), 1) << "the cached free mode";
        EXPECT_TRUE(r.Logged("loaded Sucess From Local Storage...."));
    }
}

// A remote text that is not a mode array is logged, not cached, and the built-in levels stay.
TEST(StartupRun, AMalformedRemoteModeConfigurationIsLoggedAndTheBuiltInLevelsStay) {
    TestFolder folder;
    const fs::path remote = RemoteConfig(folder, "remote.json", {{"mode_config_json", "[{\"modeName\": \"KickMode\""}});
    GameRun r = Ragdoll(folder, {"--seconds", "3", "--remote-config", remote.string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_FALSE(r.prefs.contains("cached_mode_config"));
    EXPECT_EQ(r.prefs.value("KickMode", 0), 1);
    bool logged = false;
    for (const auto& l : r.log)
        logged = logged || l["text"].get<std::string>().starts_with("Mode config received is not a JSON array, not cached");
    EXPECT_TRUE(logged);
}

// A bad remote-configuration file is refused by name and key: exit 2, nothing written.
TEST(StartupRun, ABadRemoteConfigurationFileIsRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"AdTimer": "30"})", "\"AdTimer\": expected a 32-bit integer, got a string"},
        {R"({"CanShowBanner": 1})", "\"CanShowBanner\": expected a boolean, got an integer"},
        {R"({"mode_config_json": [{"modeName": "KickMode"}]})",
         "\"mode_config_json\": expected the mode configuration as a string"},
        {R"({"CanShowIntersitial": true})", "\"CanShowIntersitial\": unknown key"},
        {R"([true])", "expected a JSON object"},
        {"{\n  \"AdTimer\": 30,\n}", "':3:1: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestFolder folder;
        const fs::path file = folder.Write("bad.json", c.text);
        apptest::ProcessResult r =
            apptest::RunProcess(RAGDOLL_BINARY, {"--headless", "--frames", "5", "--data-dir", (folder / "data").string(),
                                                 "--remote-config", file.string()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("--remote-config"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("bad.json"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder / "data" / "prefs.sqlite"));
    }
}

// The bot still wins levels from the start-up scene, and two runs with one seed are the same run:
// the same events and the same log lines on the same frames.
TEST(StartupRun, TheBotWinsFromTheStartUpSceneAndOneSeedGivesOneRun) {
    TestFolder folder;
    std::vector<GameRun> runs;
    for (const char* tag : {"a", "b"}) {
        fs::remove_all(folder / "data");
        runs.push_back(Ragdoll(folder, {"--autoplay", "--seconds", "40"}, tag));
        ASSERT_EQ(runs.back().process.exitCode, 0) << runs.back().process.err;
    }
    size_t completes = 0;
    for (const auto& e : runs[0].events) completes += e["kind"] == "progression" && e["params"]["status"] == "complete";
    EXPECT_GE(completes, 3u);
    EXPECT_EQ(runs[0].events, runs[1].events);
    ASSERT_EQ(runs[0].log.size(), runs[1].log.size());
    for (size_t i = 1; i < runs[0].log.size(); ++i) { // the first line names the data folder
        EXPECT_EQ(runs[0].log[i]["frame"], runs[1].log[i]["frame"]) << runs[0].log[i]["text"];
        EXPECT_EQ(runs[0].log[i]["text"], runs[1].log[i]["text"]);
    }
}

} // namespace
