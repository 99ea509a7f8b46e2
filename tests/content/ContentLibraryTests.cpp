/*
 * Tests how ContentLibrary parses, names, caches and lists content files, and then runs it over
 * the game's own content folder. The library tests use literal texts or a temporary folder, while
 * the last test reads the real files and checks the documents of three folders against their kind.
 */
#include "content/ContentTestTypes.hpp"

#include "platform/content/ContentLibrary.hpp"
#include "platform/content/ContentSchema.hpp"

namespace {

using engine::ContentLibrary;

struct ParseCase {
    const char* text;
    // The start the message must have. A text cut short is reported one past its end: {"a":1 has
    // six characters, so column 7.
    const char* where; // "file:line:column: "
};

TEST(ContentLibrary, MalformedJsonReportsLineAndColumn) {
    const ParseCase cases[] = {
        {"{\n  \"a\": 1,\n  \"b\": x\n}", "f.json:3:8: "}, // bad literal
        {"{\n \"a\": 1,\n}", "f.json:3:1: "},              // trailing comma
        {"{\"a\":1", "f.json:1:7: "},                      // cut short
        {"", "f.json:1:1: "},                              // empty file
        {"[1, 2]\n]", "f.json:2:1: "},                     // junk after the document
    };
    for (const ParseCase& c : cases) {
        std::string error;
        EXPECT_EQ(ContentLibrary::Parse(c.text, "f.json", error), nullptr) << c.text;
        // rfind from position 0 matches only at the start, so this is a starts-with test.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        // The JSON library puts this tag in its exception texts; it must not reach the message.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
}

TEST(ContentLibrary, NamesFilesByTheFolderAndCachesWhatItRead) {
    content_test::TempContent content;
    content.Write("settings/a.json", R"({"x": 1})");
    // The trailing slash is deliberate input: a path ending in one has an empty filename, yet the
    // display name must still begin with "content".
    ContentLibrary library(content.root().string() + "/");
    EXPECT_EQ(library.DisplayName("levels/L.json"), "content/levels/L.json");

    std::string error;
    auto first = library.Read("settings/a.json", error);
    ASSERT_NE(first, nullptr) << error;
    content.Write("settings/a.json", R"({"x": 2})");
    // The file now holds 2, but the same document pointer must come back until ClearCache.
    EXPECT_EQ(library.Read("settings/a.json", error), first) << "read once";
    library.ClearCache();
    EXPECT_EQ((*library.Read("settings/a.json", error))["x"], 2);

    EXPECT_EQ(library.Read("settings/none.json", error), nullptr);
    EXPECT_EQ(error, "content/settings/none.json: file not found");
    content.Write("settings/none.json", "{}");
    EXPECT_NE(library.Read("settings/none.json", error), nullptr) << "a failed read is tried again";

    content.Write("levels/B.json", "{}");
    content.Write("levels/A.json", "{}");
    content.Write("levels/notes.txt", "");
    // B was written first, so this also checks the sorting, as well as the dropped extension and
    // the skipped text file.
    EXPECT_EQ(library.List("levels"), (std::vector<std::string>{"A", "B"}));
}

TEST(ContentLibrary, NamesCannotLeaveTheirFolder) {
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "C:x"}) EXPECT_FALSE(ContentLibrary::IsValidName(bad)) << bad;
    for (const char* good : {"Level1", "Main Menu", "gun_pump"}) EXPECT_TRUE(ContentLibrary::IsValidName(good)) << good;
}

} // namespace

namespace {

// The game's own files: each parses and has the shape of its kind (component types and field
// values are checked by the game's tests, which register every module's types).
TEST(GameContent, EveryFileParsesAndHasTheShapeOfItsKind) {
    ContentLibrary library(RAGDOLL_CONTENT_DIR);
    const std::pair<const char*, engine::DocumentKind> folders[] = {
        {"scenes", engine::DocumentKind::Scene},
        {"templates", engine::DocumentKind::Template},
        {"levels", engine::DocumentKind::Level},
    };
    for (auto [folder, kind] : folders) {
        for (const std::string& name : library.List(folder)) {
            const std::string relative = std::string(folder) + "/" + name + ".json";
            std::string error;
            auto doc = library.Read(relative, error);
            // Stops here on failure, as the document is dereferenced next.
            ASSERT_NE(doc, nullptr) << error;
            EXPECT_TRUE(engine::CheckDocument(*doc, kind, library.DisplayName(relative), error)) << error;
        }
    }
    // Settings are only parsed, with no check against a document kind.
    for (const std::string& name : library.List("settings")) {
        std::string error;
        EXPECT_NE(library.Read("settings/" + name + ".json", error), nullptr) << error;
    }
}

} // namespace
