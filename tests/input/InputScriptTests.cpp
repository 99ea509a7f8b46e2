/*
 * Checks how InputScript turns JSON text into timed pointer events, and what it reports when it
 * refuses one. Parse gets the text and a file label that starts each message, while Load takes a
 * path and uses that path as the label. The error table covers malformed JSON, wrong or unknown
 * fields, times that run backwards, and events that don't fit which fingers are down.
 */
#include "platform/input/InputScript.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace engine;

namespace {

// Returns the message of a parse that must fail. EXPECT is used because gtest's ASSERT macros
// can't be used in a function that returns a value; the text is printed if the parse succeeds.
std::string ParseError(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(text, "input.json", script, error)) << text;
    return error;
}

} // namespace

TEST(InputScript, ReadsEventsWithDefaults) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(R"({"events":[{"t":1,"type":"down","x":540,"y":900},
        {"t":1.5,"type":"up","id":0}]})",
                                   "input.json", script, error))
        << error;
    // Stops the test on a wrong count, since the lines below index both events.
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_DOUBLE_EQ(script.events[0].time, 1.0);
    EXPECT_EQ(script.events[0].event.type, PointerEvent::Type::Down);
    // The first event gives no id, so this is the default finger.
    EXPECT_EQ(script.events[0].event.fingerId, 0);
    EXPECT_EQ(script.events[0].event.position, Vec2(540, 900));
    // An "up" may leave out x and y; the flag records that, so the missing position isn't taken
    // for a real point at 0, 0.
    EXPECT_FALSE(script.events[1].event.hasPosition);
}

TEST(InputScript, ErrorsNameTheFileTheEventAndTheField) {
    // Pairs of input and the start of its message. Events are numbered from 0: in the "tap" row
    // three valid events come first, so the message names events[3]. Finger rules depend on
    // earlier events, as in the row where a second "down" for finger 0 is refused because the
    // first was never lifted.
    const std::pair<const char*, const char*> table[] = {
        {"{", "input.json:1:2: not valid JSON"},
        {"[]", "input.json: expected an object"},
        {R"({"evnts":[]})", "input.json: evnts: unknown field"},
        {R"({})", "input.json: events: missing"},
        {R"({"events":{}})", "input.json: events: expected an array"},
        {R"({"events":[3]})", "input.json: events[0]: expected an object"},
        {R"({"events":[{"t":0,"type":"down","x":1,"y":1},{"t":1,"type":"down","x":1,"y":1,"id":1},
                       {"t":2,"type":"up"},{"t":3,"type":"tap","x":1,"y":1}]})",
         R"(input.json: events[3].type: expected "down", "move" or "up")"},
        {R"({"events":[{"type":"down","x":1,"y":1}]})", "input.json: events[0].t: missing"},
        {R"({"events":[{"t":-1,"type":"down","x":1,"y":1}]})", "input.json: events[0].t: expected a number"},
        {R"({"events":[{"t":"1","type":"down","x":1,"y":1}]})", "input.json: events[0].t: expected a number"},
        {R"({"events":[{"t":0,"type":"down","y":1}]})", "input.json: events[0].x: missing"},
        {R"({"events":[{"t":0,"type":"move","x":1,"y":"top"}]})", "input.json: events[0].y: expected a number"},
        {R"({"events":[{"t":0,"type":"down","x":1,"y":1,"id":-2}]})", "input.json: events[0].id: expected a finger"},
        {R"({"events":[{"t":0,"type":"down","x":1,"y":1,"z":0}]})", "input.json: events[0].z: unknown field"},
        {R"({"events":[{"t":2,"type":"down","x":1,"y":1},{"t":1,"type":"up"}]})",
         "input.json: events[1].t: 1 is earlier than the previous event's 2"},
        {R"({"events":[{"t":0,"type":"down","x":1,"y":1},{"t":1,"type":"down","x":1,"y":1}]})",
         "input.json: events[1]: finger 0 is already down"},
        {R"({"events":[{"t":0,"type":"up","x":1,"y":1}]})", "input.json: events[0]: finger 0 is not down"},
        {R"({"events":[{"t":0,"type":"move","x":1,"y":1,"id":2}]})", "input.json: events[0]: finger 2 is not down"},
    };
    for (auto& [text, expected] : table) {
        std::string error = ParseError(text);
        // rfind with position 0 can match only at the very start, so this is a prefix test: it
        // gives 0 on a match and npos otherwise. Text after the prefix may vary.
        EXPECT_EQ(error.rfind(expected, 0), 0u) << "got: " << error << "\nfor: " << text;
    }
}

TEST(InputScript, LoadNamesAMissingFile) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Load("/nonexistent/touches.json", script, error));
    EXPECT_EQ(error, "/nonexistent/touches.json: cannot be opened");
}

TEST(InputScript, LoadReadsAFile) {
    std::string path = ::testing::TempDir() + "input_script_test.json";
    {
        // The inner block destroys the stream, which flushes and closes the file before Load opens
        // it.
        std::ofstream out(path);
        // Both events share t 0.5: equal times are accepted, and only a step backwards is an
        // error.
        out << R"({"events":[{"t":0.5,"type":"down","x":1,"y":2},{"t":0.5,"type":"up"}]})";
    }
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Load(path, script, error)) << error;
    EXPECT_EQ(script.events.size(), 2u);
    std::remove(path.c_str());
}
