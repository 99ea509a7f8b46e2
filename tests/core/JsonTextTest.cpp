/*
 * Checks that ParseJsonText either returns a document or returns an empty result with a message
 * saying where the text went wrong. Syntax and number faults are located by line and column,
 * excessive nesting by a path from the root.
 */
#include "platform/core/JsonText.hpp"

#include <gtest/gtest.h>

namespace {

using engine::ParseJsonText;

// Nested(2, "[", "]") gives "[[1]]"; the text is balanced only if close mirrors open.
std::string Nested(int depth, const std::string& open, const std::string& close, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JsonText, EveryFaultOfTheTextIsAMessageNamingWhere) {
    const struct {
        const char* name;
        std::string text;
        std::string expected; // the whole message
    } cases[] = {
        {"syntax", "{\n  \"a\": 1,\n  \"b\": x\n}",
         "f.json:3:8: not valid JSON: syntax error while parsing value - invalid literal; last read: '\"b\": x'"},
        {"cut short", "{\"a\":1",
         "f.json:1:7: not valid JSON: syntax error while parsing object - unexpected end of input; expected '}'"},
        {"number past double range", "{\n \"speed\": 1e400\n}", "f.json:2:11: number overflow parsing '1e400'"},
        {"negative too", "[-1e999]", "f.json:1:2: number overflow parsing '-1e999'"},
        {"nested arrays", Nested(100000, "[", "]"), "f.json: nested deeper than 128 levels at /0/0/0"},
        {"nested objects", Nested(200, "{\"c\":", "}"), "f.json: nested deeper than 128 levels at /c/c/c"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJsonText(c.text, "f.json", error)) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the nested cases give just the beginning of the message.
        if (std::string(c.name).rfind("nested", 0) == 0) EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
        else EXPECT_EQ(error, c.expected) << c.name;
    }
}

TEST(JsonText, ThePathOfADeepFaultCountsArrayPlaces) {
    // Two siblings before the deep one: the path says /2, then the keys on the way down.
    const std::string text = "{\"objects\": [1, {\"x\": 2}, " + Nested(10, "{\"children\": [", "]}") + "]}";
    std::string error;
    EXPECT_FALSE(ParseJsonText(text, "L.json", error, 8));
    // The root object is level 1, the objects array 2 and its third element 3; three pairs of
    // children array and object then reach level 9, the first past the limit of 8.
    EXPECT_EQ(error, "L.json: nested deeper than 8 levels at /objects/2/children/0/children/0/children/0");
}

TEST(JsonText, GoodTextUpToTheLimitIsRead) {
    std::string error;
    auto doc = ParseJsonText(Nested(128, "[", "]"), "f.json", error);
    ASSERT_TRUE(doc) << error;
    // 1e308 still fits in a double, unlike the 1e400 refused above.
    auto small = ParseJsonText(R"({"a": [1, 2.5, "x", true, null], "b": {"c": 1e308}})", "f.json", error);
    ASSERT_TRUE(small) << error;
    EXPECT_EQ((*small)["a"][2], "x");
}

} // namespace
