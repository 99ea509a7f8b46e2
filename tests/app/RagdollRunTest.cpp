// The ragdoll executable as scripts and people use it: exit status, messages, output files.

#include "app/TestFolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using apptest::ReadFile;
using apptest::TestFolder;

// Runs the demo scene unless a test names a scene: small and stable, whatever the game starts in.
ProcessResult Ragdoll(std::vector<std::string> args) {
    // Only the exact argument "--scene" counts as naming a scene. The default goes at the end,
    // after whatever the test passed.
    if (std::find(args.begin(), args.end(), "--scene") == args.end()) {
        args.push_back("--scene");
        args.push_back("Demo");
    }
    return apptest::RunProcess(RAGDOLL_BINARY, args);
}

// A line that is not JSON throws and so fails the calling test. An empty file gives an empty list.
std::vector<nlohmann::json> JsonLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// One row of the table below: a command line with one fault, and the pieces of text its message
// must contain. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct BadRun {
    const char* name;
    std::vector<std::string> args;     // "{dir}" is replaced by the test's folder
    std::vector<std::string> mentions; // the message names these
};

class RagdollBadInput : public testing::TestWithParam<BadRun> {};

// Every row starts the real program with the same files in place and the same valid options in
// front, so the row's own arguments are what makes the run fail.
TEST_P(RagdollBadInput, ExitsWith2NamingTheCulpritAndWritesNoStore) {
    TestFolder dir;
    // The doubled comma is on the third line, which is why the rows using this file expect
    // position 3.
    dir.Write("malformed.json", "{\n  \"events\": [\n    {\"t\": 1.0, \"type\": \"down\",, }\n  ]\n}\n");
    dir.Write("array.json", "[1, 2, 3]\n");
    dir.Write("nested.json", "{\"ShowAds\": {\"on\": true}}\n");
    dir.Write("badevent.json", "{\"events\": [{\"t\": 1.0, \"type\": \"jump\", \"x\": 1, \"y\": 2}]}\n");
    // A double ends near 1.8e308, so 1e400 does not fit. The file serves as an input script and as
    // a settings object, and its first line already has the fault.
    dir.Write("huge.json", "{\"events\": [{\"t\": 1e400, \"type\": \"down\", \"x\": 1, \"y\": 2}],\n \"AdTimer\": 1e400}\n");
    // 100000 nested arrays: valid JSON, but a parser that recurses without a limit could run out
    // of stack on it.
    dir.Write("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    const fs::path data = dir / "data";
    // A preset that would land in the store if the run got that far.
    std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir", data.string(), "--pref", "probe=1"};
    for (std::string a : GetParam().args) {
        // Replaces every placeholder in the argument; 5 is the length of "{dir}". The loop works
        // on a copy, so the shared table keeps its placeholders.
        for (size_t at; (at = a.find("{dir}")) != std::string::npos;) a.replace(at, 5, dir.path().string());
        args.push_back(a);
    }
    // The row's arguments follow the valid ones, so "--frames ten" comes after a correct "--frames
    // 1" and must still be refused. In the MissingValue row, "--seed" is followed by the added
    // "--scene", which must not be taken as its value, while "-30" after "--fps" is taken as one.
    ProcessResult r = Ragdoll(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    for (std::string m : GetParam().mentions) {
        // Expected texts may contain the folder too, so they get the same replacement before the
        // search.
        for (size_t at; (at = m.find("{dir}")) != std::string::npos;) m.replace(at, 5, dir.path().string());
        EXPECT_NE(r.err.find(m), std::string::npos) << "expected '" << m << "' in: " << r.err;
    }
    // This holds for the rows with unwritable outputs as well, so those paths have to be checked
    // before the game starts and not when the files are written.
    EXPECT_FALSE(fs::exists(data / "prefs.sqlite")) << "the store was written";
}

// Each expected text is searched for on its own, in any order. The quote in "malformed.json':3:"
// matters: input scripts are reported with the position right after the path, the other JSON files
// with the path in quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, RagdollBadInput,
    testing::Values(
        BadRun{"UnknownOption", {"--turbo"}, {"unknown option '--turbo'"}},
        BadRun{"MissingValue", {"--seed"}, {"--seed needs a value"}}, BadRun{"FpsZero", {"--fps", "0"}, {"--fps", "'0'"}},
        BadRun{"FpsNegative", {"--fps", "-30"}, {"--fps", "'-30'"}},
        BadRun{"FpsNotANumber", {"--fps", "sixty"}, {"--fps", "'sixty'"}},
        BadRun{"FramesNotANumber", {"--frames", "ten"}, {"--frames", "'ten'"}},
        BadRun{"PrefWithoutEquals", {"--pref", "volume"}, {"--pref", "'volume'", "'='"}},
        BadRun{"InputMissing", {"--input", "{dir}/absent.json"}, {"--input", "{dir}/absent.json"}},
        BadRun{"InputMalformed", {"--input", "{dir}/malformed.json"}, {"--input", "malformed.json:3:", "not valid JSON"}},
        BadRun{"InputBadEvent", {"--input", "{dir}/badevent.json"}, {"--input", "badevent.json", "events[0].type"}},
        BadRun{"RemoteConfigNotAnObject",
               {"--remote-config", "{dir}/array.json"},
               {"--remote-config", "array.json", "expected a JSON object"}},
        BadRun{"RemoteConfigNestedValue",
               {"--remote-config", "{dir}/nested.json"},
               {"--remote-config", "nested.json", "\"ShowAds\""}},
        BadRun{"RemoteConfigMalformed",
               {"--remote-config", "{dir}/malformed.json"},
               {"--remote-config", "malformed.json':3:", "not valid JSON"}},
        BadRun{"AdsMissing", {"--ads", "{dir}/absent.json"}, {"--ads", "absent.json"}},
        BadRun{"AdsNotAnObject", {"--ads", "{dir}/array.json"}, {"--ads", "array.json", "expected a JSON object"}},
        BadRun{"LogUnwritable", {"--log", "{dir}/no/such/folder/log.jsonl"}, {"--log", "log.jsonl"}},
        BadRun{"LogIsAFolder", {"--log", "{dir}"}, {"--log"}},
        BadRun{"PrefsOutUnwritable", {"--prefs-out", "{dir}/no/such/prefs.json"}, {"--prefs-out", "prefs.json"}},
        BadRun{"UiOutIsAFolder", {"--ui-out", "{dir}"}, {"--ui-out", "is a folder"}},
        BadRun{"UnknownScene", {"--scene", "NoSuchScene"}, {"--scene", "NoSuchScene"}},
        BadRun{"ContentMissing", {"--content", "{dir}/nothing"}, {"--content", "nothing"}},
        // Numbers past double range and deep nesting are refused like any other fault.
        BadRun{"InputNumberTooBig", {"--input", "{dir}/huge.json"}, {"--input", "huge.json:1:", "1e400"}},
        BadRun{"RemoteConfigNumberTooBig", {"--remote-config", "{dir}/huge.json"}, {"--remote-config", "huge.json':1:"}},
        BadRun{"AdsNumberTooBig", {"--ads", "{dir}/huge.json"}, {"--ads", "huge.json':1:", "1e400"}},
        BadRun{"InputTooDeep", {"--input", "{dir}/deep.json"}, {"--input", "deep.json", "nested deeper than"}},
        BadRun{"AdsTooDeep", {"--ads", "{dir}/deep.json"}, {"--ads", "deep.json", "nested deeper than"}}),
    [](const testing::TestParamInfo<BadRun>& p) { return p.param.name; });

// A run that opens (or tries to open) a window loads D-Bus and Mesa, which keep some memory to
// the end of the process, partly in modules unloaded by then: the sanitize build's leak check is
// off for those runs (memory errors are still reported). Other builds ignore the variable.
constexpr const char* kWindowLibrariesKeepTheirMemory = "ASAN_OPTIONS=detect_leaks=0";

// No --fps is given, so the 60 in the summary is the program's default. The store file appears
// even though no preset was passed.
TEST(RagdollRun, RunsTheFramesAndSaysWhatHappened) {
    TestFolder dir;
    ProcessResult r = Ragdoll({"--headless", "--frames", "10", "--data-dir", (dir / "data").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("10 frames at 60 fps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Scene Demo"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite"));
}

TEST(RagdollRun, SecondsAtAnFpsGiveTheFrameCount) {
    TestFolder dir;
    ProcessResult r = Ragdoll({"--headless", "--fps", "30", "--seconds", "2", "--data-dir", (dir / "data").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 2 s at 30 fps make 60 frames, and the summary gives the time that those frames cover.
    EXPECT_NE(r.out.find("60 frames at 30 fps, 2.00 s of virtual time"), std::string::npos) << r.out;
}

TEST(RagdollRun, PrefsOutHoldsThePresetsWithTheirTypesAcrossRuns) {
    TestFolder dir;
    const std::string data = (dir / "data").string();
    // The command line carries only text, so the type comes from how a value looks: 25 is an
    // integer, 0.75 a float, and 007x a string because it is not a number as a whole.
    ProcessResult r =
        Ragdoll({"--headless", "--frames", "1", "--data-dir", data, "--pref", "coins=25", "--pref", "volume=0.75", "--pref",
                 "player=Ada Lovelace", "--pref", "code=007x", "--prefs-out", (dir / "prefs.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json prefs = nlohmann::json::parse(ReadFile(dir / "prefs.json"));
    EXPECT_TRUE(prefs["coins"].is_number_integer());
    EXPECT_EQ(prefs["coins"], 25);
    EXPECT_TRUE(prefs["volume"].is_number_float());
    // Comparing exactly works because 0.75 has an exact binary form.
    EXPECT_EQ(prefs["volume"], 0.75);
    EXPECT_EQ(prefs["player"], "Ada Lovelace");
    EXPECT_EQ(prefs["code"], "007x");

    // The next run finds them in the store.
    r = Ragdoll({"--headless", "--frames", "1", "--data-dir", data, "--prefs-out", (dir / "again.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Comparing the whole object also shows that a plain run adds no keys of its own.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir / "again.json")), prefs);
}

TEST(RagdollRun, LogFileHasEveryLineAsJsonWithFrameAndTime) {
    TestFolder dir;
    ProcessResult r = Ragdoll({"--headless", "--seconds", "1", "--seed", "3", "--data-dir", (dir / "data").string(), "--log",
                               (dir / "log.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = JsonLines(dir / "log.jsonl");
    ASSERT_FALSE(lines.empty());
    // Set only by a drop logged after frame 0. Without it the test could pass on startup lines
    // alone and never compare a frame with its time.
    bool duringTheRun = false;
    for (const auto& line : lines) {
        ASSERT_TRUE(line["frame"].is_number_integer()) << line;
        ASSERT_TRUE(line["time"].is_number()) << line;
        ASSERT_TRUE(line["level"] == "info" || line["level"] == "warning" || line["level"] == "error") << line;
        ASSERT_TRUE(line["text"].is_string()) << line;
        if (line["frame"].get<int>() > 0 && line["text"].get<std::string>().find("dropped") != std::string::npos) {
            duringTheRun = true;
            // Time follows from the frame at the default 60 fps: a line of frame 30 must say 0.5
            // s.
            EXPECT_NEAR(line["time"].get<double>(), line["frame"].get<int>() / 60.0, 1e-6) << line;
        }
    }
    EXPECT_TRUE(duringTheRun);
    // The console shows the same lines.
    EXPECT_NE(r.out.find(lines.front()["text"].get<std::string>()), std::string::npos);
}

TEST(RagdollRun, UiOutIsAJsonArrayOfElements) {
    TestFolder dir;
    ProcessResult r =
        Ragdoll({"--headless", "--frames", "5", "--data-dir", (dir / "data").string(), "--ui-out", (dir / "ui.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json ui = nlohmann::json::parse(ReadFile(dir / "ui.json"));
    // An ASSERT, since the searches and the loop below rely on an array.
    ASSERT_TRUE(ui.is_array());
    // The demo's title and its button, on the 540 x 960 screen.
    EXPECT_NE(std::find(ui.begin(), ui.end(),
                        nlohmann::json({{"name", "Title"}, {"text", "Ragdoll demo"}, {"rect", {70, 880, 400, 60}}})),
              ui.end())
        << ui;
    // The numbers fit x, y, width and height with y counted from the bottom: 150 + 240 + 150 is
    // the screen's 540, and the button lies between 40 and 120. It has no "text" entry, and an
    // extra one would make this comparison fail.
    EXPECT_NE(std::find(ui.begin(), ui.end(), nlohmann::json({{"name", "DropButton"}, {"rect", {150, 40, 240, 80}}})), ui.end())
        << ui;
    for (const auto& e : ui) {
        EXPECT_TRUE(e["name"].is_string()) << e;
        ASSERT_TRUE(e["rect"].is_array() && e["rect"].size() == 4) << e;
        // Text is optional, as the button shows, but must be a string where present.
        if (e.contains("text")) {
            EXPECT_TRUE(e["text"].is_string()) << e;
        }
    }
}

TEST(RagdollRun, TheSameSeedRepeatsTheRunAndAnotherDoesNot) {
    TestFolder dir;
    // All runs share one data folder, so a store left by an earlier run must not change what a
    // later one logs.
    auto run = [&](const std::string& seed, const std::string& log) {
        ProcessResult r = Ragdoll({"--headless", "--seconds", "3", "--seed", seed, "--data-dir", (dir / "data").string(), "--log",
                                   (dir / log).string()});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // string.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFile(dir / log);
    };
    const std::string first = run("42", "a.jsonl");
    // Makes sure the log contains something that happened in the game; two nearly empty logs would
    // be equal too.
    EXPECT_NE(first.find("dropped"), std::string::npos);
    // Equal byte for byte, so no line may hold the real time of day or the log's own file name.
    EXPECT_EQ(run("42", "b.jsonl"), first);
    EXPECT_NE(run("43", "c.jsonl"), first);
}

TEST(RagdollRun, ScriptedInputReachesTheGameAndTheUi) {
    TestFolder dir;
    // A tap in the middle of the screen, then one on the demo's button at the bottom.
    fs::path script = dir.Write("tap.json", R"({"events":[{"t":0.5,"type":"down","x":270,"y":480},
                                                          {"t":0.6,"type":"up","x":270,"y":480},
                                                          {"t":0.7,"type":"down","x":270,"y":80},
                                                          {"t":0.8,"type":"up","x":270,"y":80}]})");
    ProcessResult r =
        Ragdoll({"--headless", "--seconds", "1", "--data-dir", (dir / "data").string(), "--input", script.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Demo: tap at (270, 480)"), std::string::npos) << r.out;
    // The button has to consume its tap: the scene reports the first one only.
    EXPECT_EQ(r.out.find("Demo: tap at (270, 80)"), std::string::npos) << "a tap on the UI reached the scene";
    EXPECT_NE(r.out.find("(button)"), std::string::npos) << r.out;
}

// A flag that cannot take effect in a headless run is no error: the run says so and still exits
// with 0.
TEST(RagdollRun, FlagsWithoutTheirPartsHereSaySoAndRunOn) {
    TestFolder dir;
    ProcessResult r = Ragdoll({"--headless", "--frames", "2", "--data-dir", (dir / "data").string(), "--autoplay", "--screenshot",
                               (dir / "shot.png").string(), "--offline"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("autoplay: bot plays"), std::string::npos) << r.out;
    // Looked for on the error stream, where the console puts warnings; the two plain notices
    // around it go to standard output.
    EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("offline"), std::string::npos) << r.out;
}

TEST(RagdollRun, WithADisplayTheWindowOpensAndTakesTheScreenshot) {
#if !RAGDOLL_HAVE_DESKTOP
    GTEST_SKIP() << "this build has no desktop front end";
#endif
    // xvfb-run starts an X server that draws to memory, so the test can open a window on a machine
    // without a display.
    const std::string xvfb = apptest::FindOnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    TestFolder dir;
    const fs::path shot = dir / "shot.png";
    // Started directly, not through Ragdoll(), because xvfb-run has to be the process that
    // launches the game. "-a" picks a free display number, so tests running at the same time do
    // not collide, and "-s" passes the screen size on to the server.
    ProcessResult r = apptest::RunProcess(xvfb,
                                          {"-a", "-s", "-screen 0 640x1024x24", RAGDOLL_BINARY, "--seconds", "1", "--data-dir",
                                           (dir / "data").string(), "--screenshot", shot.string()},
                                          {kWindowLibrariesKeepTheirMemory});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Desktop run:"), std::string::npos) << r.out;
    // The first eight bytes of every PNG file are this signature, so an empty file or another
    // format fails.
    EXPECT_EQ(ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(RagdollRun, ADisplayThatCannotBeOpenedFallsBackToHeadless) {
    TestFolder dir;
    // There is no --headless here: the program has to try the window first. Forcing the x11 driver
    // keeps SDL from finding another way to show one, and no server is expected at that display
    // number.
    ProcessResult r = apptest::RunProcess(RAGDOLL_BINARY, {"--frames", "5", "--data-dir", (dir / "data").string()},
                                          {"DISPLAY=:54321", "SDL_VIDEODRIVER=x11", kWindowLibrariesKeepTheirMemory});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Either stream will do for the notice; the summary has to be on standard output.
    EXPECT_NE((r.out + r.err).find("running headless"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("Headless run: 5 frames"), std::string::npos) << r.out;
}

TEST(RagdollRun, WithoutADisplayTheBotPlaysAMinuteAndSaysHowManyLevelsItWon) {
    TestFolder dir;
    // Neither a length nor --autoplay is given, so the defaults apply: 60 s at 60 fps are the 3600
    // frames expected below. Both display variables are emptied so that a desktop session running
    // the tests has no influence.
    ProcessResult r = apptest::RunProcess(RAGDOLL_BINARY, {"--data-dir", (dir / "data").string(), "--seed", "5"},
                                          {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Headless run: 3600 frames"), std::string::npos) << r.out;
    size_t at = r.out.find("The bot won ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 12 is the length of "The bot won ", so the text starts at the number, and stoi stops at the
    // first character that is not a digit.
    EXPECT_GT(std::stoi(r.out.substr(at + 12)), 0) << r.out;
}

TEST(RagdollRun, EventsFileGetsTheRunsEventsAsJsonLines) {
    TestFolder dir;
    const fs::path events = dir / "events.jsonl";
    // Names the Gameplay scene because the default Demo would replace it otherwise. The 40 seconds
    // have to be enough for the bot to finish at least one level.
    ProcessResult r = Ragdoll({"--headless", "--autoplay", "--seconds", "40", "--seed", "5", "--scene", "Gameplay", "--data-dir",
                               (dir / "data").string(), "--events", events.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(ReadFile(events));
    std::string line;
    int starts = 0, completes = 0;
    while (std::getline(lines, line)) {
        nlohmann::json e = nlohmann::json::parse(line);
        ASSERT_TRUE(e.contains("kind") && e.contains("name") && e["params"].is_object()) << line;
        // A progression event with any status other than "start" counts as a completion.
        if (e["kind"] == "progression") (e["params"]["status"] == "start" ? starts : completes) += 1;
    }
    EXPECT_GT(completes, 0);
    // Not equal, because the run can end in the middle of a level that has started.
    EXPECT_GE(starts, completes);
}

TEST(RagdollRun, HelpExitsZero) {
    // The helper adds a scene here as well, and --help still has to win over it.
    ProcessResult r = Ragdoll({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--remote-config FILE"), std::string::npos);
}

TEST(RagdollRun, ALevelFileThatFailsToLoadIsNamedAndSkipped) {
    // The shipped content with its first level broken: a number past double range, which only
    // the loading thread reads. The run names the file, goes on to the next level and plays.
    TestFolder dir;
    const fs::path content = dir / "content";
    // Works on a copy, so the shipped levels stay untouched for the other tests.
    fs::copy(RAGDOLL_CONTENT_DIR, content, fs::copy_options::recursive);
    std::string level = ReadFile(content / "levels" / "Level01.json");
    const size_t at = level.find("\"position\": [");
    // Stops here if the level file is written differently; otherwise the insert below would land
    // in the wrong place.
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of the searched text, so the number goes right behind the bracket: "[1, 2]"
    // would become "[1e400, 1, 2]". The syntax stays valid and only the number's size is wrong.
    level.insert(at + 13, "1e400, ");
    dir.Write("content/levels/Level01.json", level);
    ProcessResult r =
        Ragdoll({"--headless", "--autoplay", "--seconds", "30", "--seed", "4", "--scene", "Gameplay", "--content",
                 content.string(), "--data-dir", (dir / "data").string(), "--prefs-out", (dir / "prefs.json").string()});
    // One broken level must not fail the run, so the exit status is 0 and the trouble shows only
    // on the error stream.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Level Level01 did not load: content/levels/Level01.json:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("number overflow parsing '1e400'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipping level Level01"), std::string::npos) << r.err;
    const nlohmann::json prefs = nlohmann::json::parse(ReadFile(dir / "prefs.json"));
    // A missing LevelNum reads as 0 and fails as well. Reaching 2 needs the game to have moved
    // past the first level.
    EXPECT_GE(prefs.value("LevelNum", 0), 2) << "the bot played on past the broken level";
}

} // namespace
