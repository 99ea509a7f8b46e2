/*
 * Reads typed values from settings files by file name and dotted key, checks the wording of the
 * errors, and applies layer names to LayerTable. Settings objects are loaded afresh from a folder,
 * but the layer table is global to the process. The layer tests therefore run in a fixture that
 * saves the names and puts them back.
 */
#include "content/ContentTestTypes.hpp"

#include "platform/content/Settings.hpp"

#include <array>
#include <functional>

namespace {

using namespace content_test;
using engine::LayerTable;
using engine::Settings;

TEST(Settings, TypedReadsOfDottedKeys) {
    Settings settings = Settings::Load(FixturesDir());
    // The dots walk into nested objects: "unlock.pump" opens unlock and reads pump inside it.
    EXPECT_EQ(settings.GetInt("game", "unlock.pump"), 3);
    // Exact comparison works here because 0.25 has an exact binary form.
    EXPECT_EQ(settings.GetFloat("game", "slowMotion.timeScale"), 0.25f);
    EXPECT_EQ(settings.GetFloat("game", "slowMotion.seconds"), 2.0f) << "an integer is a number too";
    EXPECT_EQ(settings.GetBool("game", "tutorial"), true);
    EXPECT_EQ(settings.GetString("game", "storeUrl"), "https://example.com/store");
    const nlohmann::json* levels = settings.Find("game", "levels");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->size(), 2u);
}

TEST(Settings, ErrorsNameTheFileAndTheKey) {
    Settings settings = Settings::Load(FixturesDir());
    struct Case {
        std::function<bool(std::string&)> read;
        const char* expected;
    };
    // A value is not bent to fit: timeScale is 0.25, and reading it as an integer fails instead of
    // giving 0. The key unlock.pump holds the number 3, so anything below it counts as missing.
    const Case cases[] = {
        {[&](std::string& e) { return settings.GetInt("game", "unlock.rifle", &e).has_value(); },
         "fixtures/settings/game.json: unlock.rifle: missing"},
        {[&](std::string& e) { return settings.GetInt("game", "slowMotion.timeScale", &e).has_value(); },
         "fixtures/settings/game.json: slowMotion.timeScale: expected an integer"},
        {[&](std::string& e) { return settings.GetString("game", "unlock", &e).has_value(); },
         "fixtures/settings/game.json: unlock: expected a string"},
        {[&](std::string& e) { return settings.GetBool("game", "unlock.pump.deeper", &e).has_value(); },
         "fixtures/settings/game.json: unlock.pump.deeper: missing"},
        {[&](std::string& e) { return settings.GetInt("nope", "a", &e).has_value(); },
         "fixtures/settings/nope.json: file not found"},
        {[&](std::string& e) { return settings.GetInt("../game", "a", &e).has_value(); }, "not a valid settings file name"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by an earlier one cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(c.read(error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Without an error string the reason goes to the log.
    engine::ScopedLogCapture log;
    // The failed read returns an empty optional, so value_or supplies the 9.
    EXPECT_EQ(settings.GetInt("game", "unlock.rifle").value_or(9), 9);
    EXPECT_TRUE(log->Contains("fixtures/settings/game.json: unlock.rifle: missing"));
}

class LayerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < engine::kLayerCount; ++i) saved_[static_cast<size_t>(i)] = LayerTable::Global().LayerToName(i);
    }
    // Runs even when an assertion ended the test early, so changed names do not reach later tests.
    // Unnamed slots are written back too.
    void TearDown() override {
        for (int i = 0; i < engine::kLayerCount; ++i) LayerTable::Global().SetName(i, saved_[static_cast<size_t>(i)]);
    }
    std::array<std::string, engine::kLayerCount> saved_;
};

TEST_F(LayerSettings, LayersJsonNamesTheLayers) {
    std::string error;
    ASSERT_TRUE(Settings::Load(FixturesDir()).ApplyLayers(&error)) << error;
    EXPECT_EQ(LayerTable::Global().NameToLayer("Debris"), 10);
    EXPECT_EQ(LayerTable::Global().NameToLayer("Enemy"), 7);
    EXPECT_EQ(LayerTable::Global().LayerToName(11), "");

    TempContent none;
    // A missing layers file counts as success, unlike a missing file in a typed read.
    EXPECT_TRUE(Settings::Load(none.root()).ApplyLayers(&error)) << "no file keeps the table";
    EXPECT_EQ(LayerTable::Global().NameToLayer("Debris"), 10);
}

TEST_F(LayerSettings, ABadLayersFileChangesNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"layers": ["Default", "Enemy", "Enemy"]})", "content/settings/layers.json: layers[2]: duplicate layer name 'Enemy'"},
        {R"({"layers": "Default"})", "content/settings/layers.json: layers: expected an array of layer names"},
        {R"({"layers": [1]})", "content/settings/layers.json: layers[0]: expected a string"},
        {R"({"layer": []})", "content/settings/layers.json: layers: missing"},
        {"{\n  \"layers\": [\n", "content/settings/layers.json:3:1: "},
    };
    for (auto [text, expected] : cases) {
        TempContent content;
        content.Write("settings/layers.json", text);
        std::string error;
        EXPECT_FALSE(Settings::Load(content.root()).ApplyLayers(&error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // The first case lists Enemy at index 1, so applying names up to the error would have
        // moved it away from 7.
        EXPECT_EQ(LayerTable::Global().NameToLayer("Enemy"), 7);
    }
    TempContent big;
    std::string many = R"({"layers": [)";
    // Writes L0 to L32, which is 33 names and one more than fits, with a comma before each but the
    // first.
    for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + "\"L" + std::to_string(i) + "\"";
    big.Write("settings/layers.json", many + "]}");
    std::string error;
    EXPECT_FALSE(Settings::Load(big.root()).ApplyLayers(&error));
    EXPECT_NE(error.find("at most 32 names (found 33)"), std::string::npos) << error;
}

} // namespace
