// The log sinks every front end uses and the seedable random source behind --seed.

#include "app/TestFolder.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/World.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using engine::Log;

// Each record must stay on one line and parse by itself, whatever its text holds.
TEST(Log, JsonLinesCarryTheSteppingWorldsFrameAndTime) {
    apptest::TestFolder folder;
    const auto file = folder / "log.jsonl";
    auto sink = std::make_shared<engine::JsonLinesLogSink>(file.string());
    Log::AddSink(sink);
    {
        // The world has to be alive while the lines are logged, as their frame and time come from
        // it. Three steps of 0.25 s give frame 3 and 0.75 s.
        engine::World world;
        Log::Info("before the first frame");
        for (int i = 0; i < 3; ++i) world.Step(0.25);
        // A raw newline would split the record in two and make the parse below fail, so it has to
        // be escaped.
        Log::Warning("quote \" backslash \\ newline \n tab \t done");
        // The byte 0xff never occurs in UTF-8, and the JSON library throws on it by default when
        // writing.
        Log::Error("bad byte \xff here");
    }
    // The sink is taken out of the log and then released, so that the file is closed before it is
    // read.
    Log::RemoveSink(sink);
    sink.reset();

    std::istringstream in(apptest::ReadFile(file));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    // Comparing the whole object also rules out extra fields.
    EXPECT_EQ(lines[0], nlohmann::json({{"frame", 0}, {"time", 0.0}, {"level", "info"}, {"text", "before the first frame"}}));
    EXPECT_EQ(lines[1]["frame"], 3);
    EXPECT_DOUBLE_EQ(lines[1]["time"].get<double>(), 0.75);
    EXPECT_EQ(lines[1]["level"], "warning");
    EXPECT_EQ(lines[1]["text"], "quote \" backslash \\ newline \n tab \t done");
    EXPECT_EQ(lines[2]["level"], "error");
    EXPECT_EQ(lines[2]["text"].get<std::string>().substr(0, 8), "bad byte"); // invalid UTF-8 replaced, line kept
}

TEST(Log, AJsonLinesFileThatCannotBeOpenedNamesThePath) {
    // Caught by hand because the message is checked, not only the type.
    try {
        engine::JsonLinesLogSink sink("/nonexistent-folder/log.jsonl");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/log.jsonl"), std::string::npos) << e.what();
    }
}

TEST(Log, ConsoleSendsInfoToStdoutAndTheRestToStderr) {
    engine::ConsoleLogSink console;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Written to the sink directly, so other sinks and the log's own frame and time play no part.
    console.Write({engine::LogLevel::Info, "all good", 0, 0});
    console.Write({engine::LogLevel::Warning, "careful", 0, 0});
    console.Write({engine::LogLevel::Error, "broken", 0, 0});
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[info] all good\n");
    EXPECT_EQ(err, "[warning] careful\n[error] broken\n");
}

TEST(Log, CaptureSeesLinesOnlyWhileInScope) {
    engine::ScopedLogCapture outer;
    {
        engine::ScopedLogCapture inner;
        Log::Info("coins ", 3, " of ", 10);
        EXPECT_TRUE(inner->Contains("coins 3 of 10"));
    }
    Log::Info("coins ", 4, " of ", 10);
    // Captures nest: the outer one also received the line logged while the inner one was active,
    // so it counts two.
    EXPECT_EQ(outer->Count("coins"), 2u);
    outer->Clear();
    EXPECT_FALSE(outer->Contains("coins"));
}

TEST(Random, TheSameSeedGivesTheSameChoices) {
    auto draw = [](uint64_t seed) {
        engine::Random r(seed);
        std::vector<float> out;
        // Draws from both the integer and the float overload, so the seed has to govern both.
        for (int i = 0; i < 20; ++i) out.push_back(static_cast<float>(r.Range(0, 1000)) + r.Range(0.0f, 1.0f));
        return out;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));

    engine::Random& global = engine::Random::Global();
    global.Seed(99);
    // Seeding again must restart the sequence. The wide range makes an equal number by chance very
    // unlikely.
    const int first = global.Range(0, 1 << 30);
    global.Seed(99);
    EXPECT_EQ(global.Range(0, 1 << 30), first);
}

TEST(Random, RangesKeepTheirBounds) {
    engine::Random r(1);
    bool sawMin = false, sawMaxMinusOne = false;
    // With four possible integers, 2000 draws are enough to count on seeing both ends, 3 and 6.
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7); // the maximum is exclusive for integers
        sawMin |= v == 3;
        sawMaxMinusOne |= v == 6;
        float f = r.Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    // An empty or reversed integer range gives its minimum: (5, 2) returns 5.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(1.0f, 1.0f), 1.0f);
}

} // namespace
