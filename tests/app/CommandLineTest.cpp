/*
 * Checks how command-line arguments become LaunchOptions and how those options set the length of a
 * headless run. ParseCommandLine fills the options, or returns false with a message that names the
 * problem. Values given with --pref also get a type, which ParsePrefValue picks from the way the
 * text is written. HeadlessFrameCount then works out a number of frames from the frame rate and
 * the optional frame and time limits. Most tests run a table of cases and start each one with
 * fresh options and an empty error.
 */
#include "frontends/app/CommandLine.hpp"
#include "frontends/headless/HeadlessRunner.hpp"

#include <gtest/gtest.h>

namespace {

using ragdoll::LaunchOptions;
using Value = engine::KeyValueStore::Value;

// Gives every option but --help in a single call, so it also shows that they do not disturb each
// other. Flags such as --autoplay stand alone, and the others take the next argument as their
// value.
TEST(CommandLine, ReadsEveryOption) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(ragdoll::ParseCommandLine({"--headless",
                                           "--fps",
                                           "30",
                                           "--frames",
                                           "90",
                                           "--seconds",
                                           "2.5",
                                           "--seed",
                                           "18446744073709551615",
                                           "--data-dir",
                                           "d",
                                           "--pref",
                                           "a=1",
                                           "--pref",
                                           "b=x=y",
                                           "--input",
                                           "i.json",
                                           "--autoplay",
                                           "--offline",
                                           "--remote-config",
                                           "r.json",
                                           "--ads",
                                           "ads.json",
                                           "--log",
                                           "l.jsonl",
                                           "--events",
                                           "e.jsonl",
                                           "--prefs-out",
                                           "p.json",
                                           "--ui-out",
                                           "u.json",
                                           "--screenshot",
                                           "s.png",
                                           "--window-size",
                                           "720x1280",
                                           "--scene",
                                           "Main",
                                           "--content",
                                           "c"},
                                          o, error))
        << error;
    EXPECT_TRUE(o.headless && o.autoplay && o.offline);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.frames, 90);
    // Exact comparison works here because 2.5 has an exact binary form.
    EXPECT_EQ(o.seconds, 2.5);
    // The largest unsigned 64-bit number, 2^64 - 1. A seed read through a signed or floating-point
    // type would not come out right.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.dataDir, "d");
    // --pref may be repeated, and the entries keep the order in which they were given.
    ASSERT_EQ(o.prefs.size(), 2u);
    EXPECT_EQ(o.prefs[1].key, "b");
    // The text is split at the first '=' only: "b=x=y" gives the key "b" and the value "x=y".
    EXPECT_EQ(o.prefs[1].value, Value(std::string("x=y")));
    EXPECT_EQ(o.inputFile, "i.json");
    EXPECT_EQ(o.remoteConfigFile, "r.json");
    EXPECT_EQ(o.adsFile, "ads.json");
    EXPECT_EQ(o.logFile, "l.jsonl");
    EXPECT_EQ(o.eventsFile, "e.jsonl");
    EXPECT_EQ(o.prefsOut, "p.json");
    EXPECT_EQ(o.uiOut, "u.json");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.scene, "Main");
    EXPECT_EQ(o.contentDir, "c");
}

TEST(CommandLine, DefaultsWithoutOptions) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(ragdoll::ParseCommandLine({}, o, error));
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.fps, 60);
    // Asks whether each option was given, not what its value is. A frame limit of 0 would count as
    // given, and HeadlessFrameCount treats it as a real limit.
    EXPECT_FALSE(o.frames || o.seconds || o.seed || o.scene);
    EXPECT_EQ(o.contentDir, ragdoll::DefaultContentDir());
}

// The written form decides the type, not the size of the number: "2" would be an integer, but
// "2.0" and "1e3" are decimals. Text must be a number from end to end, so "5 apples" and " 5" stay
// text. So do "0x10", "nan" and "inf", although the C library's strtod would accept all three.
TEST(CommandLine, PrefValuesAreIntegersThenDecimalsThenText) {
    struct Case {
        const char* text;
        Value value;
    } cases[] = {
        {"5", 5},
        {"-3", -3},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"2.5", 2.5f},
        {"-0.25", -0.25f},
        {".5", 0.5f},
        {"1e3", 1000.0f},
        {"2.0", 2.0f},
        {"hello", std::string("hello")},
        {"", std::string("")},
        {"1.2.3", std::string("1.2.3")},
        {"0x10", std::string("0x10")},
        {"nan", std::string("nan")},
        {"inf", std::string("inf")},
        {" 5", std::string(" 5")},
        {"5 apples", std::string("5 apples")},
    };
    for (const Case& c : cases) {
        Value v;
        std::string error;
        ASSERT_TRUE(ragdoll::ParsePrefValue(c.text, v, error)) << c.text << ": " << error;
        EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    }
    // Text that is a number but does not fit is an error; it does not fall through to the next
    // type. 2147483648 is one more than the largest 32-bit int and is not turned into a decimal,
    // and 1e50 is beyond the largest float, about 3.4e38.
    for (const char* tooBig : {"2147483648", "-99999999999", "1e50"}) {
        Value v;
        std::string error;
        EXPECT_FALSE(ragdoll::ParsePrefValue(tooBig, v, error)) << tooBig;
        EXPECT_NE(error.find("outside the range"), std::string::npos) << error;
    }
}

// Each message is matched as a part of the error, so the wording around it may change. A value
// starting with two dashes counts as missing, as in "--log --headless", while "-5" is taken as the
// value and then refused. In the same way "-720x1280" is read as a size and fails on its range,
// but "720x" is not a size at all.
TEST(CommandLine, BadOptionsNameTheOptionAndTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--fps=30"}, "as in --fps 30"},
        {{"--fps"}, "--fps needs a value"},
        {{"--log", "--headless"}, "--log needs a value"},
        {{"--fps", "0"}, "--fps: '0'"},
        {{"--fps", "-5"}, "--fps: '-5'"},
        {{"--fps", "fast"}, "--fps: 'fast'"},
        {{"--fps", "2.5"}, "--fps: '2.5'"},
        {{"--frames", "-1"}, "--frames: '-1'"},
        {{"--seconds", "soon"}, "--seconds: 'soon'"},
        {{"--seconds", "nan"}, "--seconds: 'nan'"},
        {{"--seed", "-1"}, "--seed: '-1'"},
        {{"--pref", "volume"}, "--pref: 'volume' has no '='"},
        {{"--pref", "=3"}, "--pref: '=3' has an empty key"},
        {{"--pref", "big=99999999999"}, "outside the range"},
        {{"--scene", "../secrets"}, "--scene: '../secrets' is not a scene name"},
        {{"--log", ""}, "--log: the path is empty"},
        {{"--window-size", "720"}, "--window-size: '720' is not a size"},
        {{"--window-size", "720x"}, "is not a size"},
        {{"--window-size", "-720x1280"}, "from 64 to 8192"},
        {{"--window-size", "20x1280"}, "from 64 to 8192"},
        {{"--window-size", "720x99999"}, "from 64 to 8192"},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        EXPECT_FALSE(ragdoll::ParseCommandLine(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

// Options that take a value are looked up together with their placeholder, so the help must show
// what kind of value is expected. Their order in the text does not matter.
TEST(CommandLine, HelpListsEveryOption) {
    const std::string help = ragdoll::UsageText();
    for (const char* option : {"--headless",
                               "--fps N",
                               "--frames N",
                               "--seconds S",
                               "--seed N",
                               "--data-dir DIR",
                               "--pref KEY=VALUE",
                               "--input FILE",
                               "--autoplay",
                               "--offline",
                               "--remote-config FILE",
                               "--ads FILE",
                               "--log FILE",
                               "--events FILE",
                               "--prefs-out FILE",
                               "--ui-out FILE",
                               "--screenshot FILE",
                               "--window-size WxH",
                               "--scene NAME",
                               "--content DIR",
                               "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The count is the frame rate times the seconds, rounded to the nearest frame: 60 x 2.5 = 150, and
// 60 x 0.51 = 30.6, which gives 31. With both limits the smaller count wins: 100 frames against 60
// x 1.0 = 60 gives 60, and 30 frames against 60 gives 30. With neither, the run lasts 10 s, so the
// count still depends on the rate: 600 at 60 and 300 at 30.
TEST(HeadlessRunner, FrameCountFollowsFramesSecondsAndTheDefault) {
    struct Case {
        int fps;
        // Empty means no limit was given, which differs from 0: the case with 0 frames expects a
        // run of no frames, not the default length.
        std::optional<int64_t> frames;
        std::optional<double> seconds;
        int64_t expected;
    } cases[] = {
        {60, {}, {}, 600},                                                                            // the default run: 10 s
        {30, {}, {}, 300},  {60, 10, {}, 10}, {60, 0, {}, 0}, {60, {}, 2.5, 150}, {60, {}, 0.51, 31}, // 30.6 frames round to 31
        {60, 100, 1.0, 60}, // both: whichever comes first
        {60, 30, 1.0, 30},
    };
    for (const Case& c : cases) {
        // Only these three fields are set; the rest keep their defaults.
        LaunchOptions o;
        o.fps = c.fps;
        o.frames = c.frames;
        o.seconds = c.seconds;
        EXPECT_EQ(ragdoll::HeadlessFrameCount(o), c.expected);
    }
}

} // namespace
