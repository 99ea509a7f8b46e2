// The services' event log: each event's line in the --events file is what the JSON library
// writes for it, whatever its texts hold; only the last events are kept for readers, oldest
// first, so a long session does not grow; and every event still reaches the file.

#include "platform/sdk/EventLog.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using engine::sdk::EventLog;

// Checks the event log through both of its outputs: the lines handed to a sink and the records
// kept in memory. The log's state is static and shared by the whole process, so each test starts
// from a cleared log with a sink that appends to the fixture's own list, and expected lines are
// built independently with the JSON library.
struct EventLogTest : ::testing::Test {
    std::vector<std::string> lines;
    void SetUp() override {
        EventLog::Clear();
        EventLog::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        // The sink holds this fixture's pointer, so it is detached before the fixture is
        // destroyed; a later event would otherwise write into a dead list.
        EventLog::SetSink({});
        EventLog::Clear();
    }
    // Indent -1 keeps the event on one line, false leaves UTF-8 unescaped, and the replace handler
    // turns invalid bytes such as \xff into U+FFFD where the default would throw.
    static std::string LibraryLine(const std::string& kind, const std::string& name, const nlohmann::json& params) {
        return nlohmann::json{{"kind", kind}, {"name", name}, {"params", params}}.dump(-1, ' ', false,
                                                                                     nlohmann::json::error_handler_t::replace);
    }
};

TEST_F(EventLogTest, EachLineIsTheJsonLibrarysOwnTextForTheEvent) {
    // The explicit length 9 keeps the embedded NUL; without it the string would end after "nul".
    const std::vector<std::string> texts = {
        "rs_level_12", "", "say \"hi\"", "back\\slash", "tab\tnew\nline\r", std::string("nul\0bell\x07", 9),
        "\x1f\b\f", "caf\xc3\xa9 \xe2\x9c\x93", "bad \xff\xfe byte", "slash / and <tags>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        lines.clear();
        EventLog::Record("analytics", text, text, text);
        EventLog::Record("progression", text);
        EventLog::Record("attribution", text, nlohmann::json{{"revenue", 0.25}, {"unit", text}, {"a", 1}});
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], LibraryLine("analytics", text, {{text, text}}));
        EXPECT_EQ(lines[1], LibraryLine("progression", text, nlohmann::json::object()));
        EXPECT_EQ(lines[2], LibraryLine("attribution", text, {{"revenue", 0.25}, {"unit", text}, {"a", 1}}));
    }
    lines.clear();
    EventLog::Record("analytics", "odd", nlohmann::json::array({1, 2})); // parameters are always an object
    EXPECT_EQ(lines.at(0), R"({"kind":"analytics","name":"odd","params":{}})");
}

TEST_F(EventLogTest, ReadersSeeTheLastEventsWhileTheFileGetsEveryOne) {
    // Five events past capacity push out levels 0 to 4, so level 5 is the oldest one kept.
    const size_t total = EventLog::kCapacity + 5;
    for (size_t i = 0; i < total; ++i) EventLog::Record("progression", "rs_level_" + std::to_string(i), "status", "start");
    EXPECT_EQ(lines.size(), total);

    const auto& kept = EventLog::Recorded();
    ASSERT_EQ(kept.size(), EventLog::kCapacity);
    EXPECT_EQ(kept.front().name, "rs_level_5");
    EXPECT_EQ(kept.back().name, "rs_level_" + std::to_string(total - 1));
    EXPECT_EQ(kept.back().params, nlohmann::json({{"status", "start"}}));
    // Count covers just the kept records, hence the capacity and not the total.
    EXPECT_EQ(EventLog::Count("progression"), EventLog::kCapacity);
    EXPECT_FALSE(EventLog::Contains("progression", "rs_level_4"));
    EXPECT_TRUE(EventLog::Contains("progression", "rs_level_5"));

    EventLog::Clear();
    EXPECT_TRUE(EventLog::Recorded().empty());
    EventLog::Record("analytics", "after");
    ASSERT_EQ(EventLog::Recorded().size(), 1u);
    EXPECT_EQ(EventLog::Recorded().front().name, "after");
}

} // namespace
