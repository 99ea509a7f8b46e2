// The mode configuration: the designer defaults, the cached array that replaces them, and
// cached texts that do not parse.

#include "modes/ModesFixture.hpp"

namespace modestest {
namespace {

const std::vector<Modes> kDefaults = {{"GunsMode", 3}, {"KickMode", 0}};

class ModeConfigTest : public ModesTest {
protected:
    ModeConfig& Holder() {
        if (!config) {
            // As content builds it: the designer defaults are set before the holder wakes and loads.
            auto& holder = Make("ModeConfig", nullptr, false);
            config = &holder.AddComponent<ModeConfig>();
            config->modesSettings = kDefaults;
            holder.SetActive(true);
        }
        return *config;
    }
};

TEST_F(ModeConfigTest, WithoutACacheTheDefaultsStay) {
    Holder();
    Frame();
    EXPECT_EQ(ModeConfig::instance.get(), config);
    EXPECT_EQ(config->modesSettings, kDefaults);
    EXPECT_TRUE(ErrorLogged("local Storage Returned Null...."));
}

TEST_F(ModeConfigTest, ACachedArrayReplacesTheDefaultsMatchingMembersByName) {
    Prefs::SetString(keys::CachedModeConfig,
                     R"([{"modeName": "GunsMode", "unlockLevel": 5, "color": "red"},
                         {"unlockLevel": 2}, {"modeName": "Knife"}, {"modeName": null, "unlockLevel": null}])");
    Holder();
    Frame();
    EXPECT_EQ(config->modesSettings, (std::vector<Modes>{{"GunsMode", 5}, {"", 2}, {"Knife", 0}, {"", 0}}));
    EXPECT_TRUE(ErrorLogged("loaded Sucess From Local Storage...."));
}

TEST_F(ModeConfigTest, ABrokenCacheIsLoggedAndTheDefaultsStay) {
    const char* broken[] = {
        "[{\"modeName\": \"GunsMode\", ",                     // cut short
        "{\"modeName\": \"GunsMode\"}",                       // not an array
        "[{\"modeName\": 7}]",                                // a name that is not a string
        "[{\"modeName\": \"Kick\", \"unlockLevel\": \"4\"}]", // a level that is not an integer
        "[{\"modeName\": \"Kick\", \"unlockLevel\": 2.5}]",
        "[3]",
        "",
    };
    for (const char* text : broken) {
        Prefs::SetString(keys::CachedModeConfig, text);
        engine::ScopedLogCapture one;
        Holder().modesSettings = kDefaults;
        config->LoadStep();
        EXPECT_TRUE(one->Contains("Failed to parse cached JSON array: ")) << text;
        EXPECT_TRUE(one->Contains("local Storage Returned Null....")) << text;
        EXPECT_EQ(config->modesSettings, kDefaults) << text;
    }
}

TEST_F(ModeConfigTest, TheCatalogueOnlyReadsTheCacheAndTheScreenFollowsIt) {
    const std::string cached = R"([{"modeName": "GunsMode", "unlockLevel": 8}, {"modeName": "KickMode", "unlockLevel": 0}])";
    Prefs::SetString(keys::CachedModeConfig, cached);
    Build({{"GunsMode", 3}, {"KickMode", 0}}, kDefaults);
    EXPECT_EQ(Card(1).LevelUnlock, 8);
    EXPECT_EQ(ModesManager::gunModeUnlockLevel, 8);
    // The analytics runs the load step again after each fetch: the cache stays as it was.
    config->LoadStep();
    config->LoadStep();
    EXPECT_EQ(Prefs::GetString(keys::CachedModeConfig), cached);
    EXPECT_EQ(config->modesSettings, (std::vector<Modes>{{"GunsMode", 8}, {"KickMode", 0}}));
}

TEST_F(ModeConfigTest, ContentReadsEntriesAndRefusesUnknownKeys) {
    engine::FieldReadContext ctx;
    Modes m;
    EXPECT_TRUE(engine::FieldCodec<Modes>::Read(nlohmann::json::parse(R"({"modeName": "Kick", "unlockLevel": 2})"), m, ctx));
    EXPECT_EQ(m, (Modes{"Kick", 2}));
    EXPECT_FALSE(engine::FieldCodec<Modes>::Read(nlohmann::json::parse(R"({"modename": "Kick"})"), m, ctx));
    EXPECT_NE(ctx.error.find("modename: unknown key"), std::string::npos) << ctx.error;
}

} // namespace
} // namespace modestest
