/*
 * Starts complete games headless through GameApp::Create and checks what a caller can see: the
 * world, the store, the log, the error text and the files left on disk. Each test takes its launch
 * settings from Options() and changes what it needs; TinyContent stands in for the shipped content
 * when a test needs its own scenes or settings file. Much of it is about order: settings are read
 * before the store opens, modules start before the scene and the bot after it, and a failed start
 * leaves the data folder unchanged. Time moves only through Frame() calls, so counts depend on the
 * virtual clock and not on the machine's speed.
 */
#include "frontends/app/GameApp.hpp"
#include "app/TestFolder.hpp"
#include "frontends/app/demo/DemoComponents.hpp"
#include "frontends/app/demo/DemoHits.hpp"
#include "game/effects/LimbFlash.hpp"
#include "platform/core/Log.hpp"
#include "platform/storage/DataFolder.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

using ragdoll::GameApp;
using ragdoll::LaunchOptions;
namespace fs = std::filesystem;

// The data folder is only named here, not made. A test that puts a store there before Create has
// to create the folder first.
LaunchOptions Options(const apptest::TestFolder& folder) {
    LaunchOptions o;
    o.headless = true;
    o.contentDir = RAGDOLL_CONTENT_DIR;
    o.dataDir = folder / "data";
    // A fixed seed, so that random choices do not vary from one test run to the next.
    o.seed = 1;
    o.scene = "Demo"; // small and stable, whatever the game's start scene is
    return o;
}

TEST(GameApp, BuildsTheWorldOnTheStoreInTheDataFolder) {
    apptest::TestFolder folder;
    LaunchOptions o = Options(folder);
    o.offline = true;
    // One preset for each type the store hands back: int, float and string, read below with the
    // getter of the same type.
    o.prefs = {{"coins", 12}, {"volume", 0.5f}, {"name", std::string("Ada")}};
    std::string error;
    auto app = GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;

    EXPECT_EQ(app->world().sceneName(), "Demo");
    engine::Application& application = app->world().System<engine::Application>();
    // Addresses are compared, not values: the world's system and the app's accessor must be one
    // object, or a change made through one would not show in the other.
    EXPECT_EQ(&application, &app->application());
    EXPECT_EQ(application.identifier(), "com.studio.ragdoll");
    EXPECT_EQ(application.internetReachability(), engine::NetworkReachability::NotReachable);
    // Paths compare by their text, so a relative path would differ from the absolute one even when
    // both name the same folder.
    EXPECT_EQ(application.persistentDataPath(), fs::absolute(folder / "data"));
    EXPECT_EQ(&application.store(), &app->store());
    EXPECT_EQ(app->store().File(), engine::DataFolder::StoreFile(application.persistentDataPath()));
    EXPECT_EQ(app->store().GetInt("coins"), 12);
    EXPECT_EQ(app->store().GetFloat("volume"), 0.5f);
    EXPECT_EQ(app->store().GetString("name"), "Ada");
    EXPECT_EQ(app->eventsFile(), application.persistentDataPath() / "events.jsonl");

    // The demo drops its boxes on the virtual clock.
    auto* spawner = app->world().FindObjectOfType<ragdoll::demo::DemoSpawner>();
    ASSERT_TRUE(spawner);
    // Sixty steps of 1/60 s end at about 1.0 s, right where the second drop is due, and that drop
    // is not expected to have happened yet. One more frame here could change the count.
    for (int i = 0; i < 60; ++i) app->Frame(1.0 / 60);
    EXPECT_EQ(spawner->dropped(), 1); // at 0.5 s, the next at 1.0 s
}

// A content folder of its own: one tiny scene and the app's settings file.
struct TinyContent {
    apptest::TestFolder folder;
    // An empty string writes no settings file at all, which is different from a file with an empty
    // object.
    explicit TinyContent(const std::string& appSettings) {
        fs::create_directories(folder / "scenes");
        fs::create_directories(folder / "settings");
        folder.Write("scenes/Tiny.json", R"({"objects": [{"name": "Lonely"}]})");
        if (!appSettings.empty()) folder.Write("settings/app.json", appSettings);
    }
};

// Options() asks for Demo, which this content folder does not have, so the test must clear the
// scene before the settings' choice can take effect.
TEST(GameApp, TheAppSettingsFileSetsIdentifierStartSceneAndFrameRate) {
    TinyContent content(R"({"identifier": "com.example.tiny", "startScene": "Tiny", "targetFrameRate": 30})");
    LaunchOptions o = Options(content.folder);
    o.contentDir = content.folder.path();
    o.scene.reset(); // the settings name it
    std::string error;
    auto app = GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    EXPECT_EQ(app->application().identifier(), "com.example.tiny");
    EXPECT_EQ(app->application().targetFrameRate(), 30);
    EXPECT_EQ(app->world().sceneName(), "Tiny");
    // Finding the object shows that the scene was built, not only that its name was taken over.
    EXPECT_TRUE(app->world().Find("Lonely"));
}

// Binary mode keeps line endings as they are on disk, and the stream buffer iterators do not skip
// white space. A file that cannot be opened gives an empty string, not an error.
std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder with its bytes, to see that nothing changed.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // A sorted map makes two snapshots comparable whatever order the folder is listed in. With the
    // error code, a folder that does not exist gives an empty map where the other constructor
    // would throw. Only direct entries are listed.
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files[entry.path().filename().string()] = FileBytes(entry.path());
    return files;
}

TEST(GameApp, AStartSceneThatFailsToBuildLeavesTheDataFolderAsItWas) {
    // The scene's JSON has the right shape, but names a component type that does not exist:
    // only building it finds that, after the store was opened and the presets written.
    TinyContent content(R"({"startScene": "Broken"})");
    content.folder.Write("scenes/Broken.json", R"({"objects": [{"name": "x", "components": [{"type": "NoSuchType"}]}]})");
    // Both rounds share one data folder, so the round without a store goes first: it has to leave
    // no store behind, and the second round then makes its own.
    for (bool storeExisted : {false, true}) {
        SCOPED_TRACE(storeExisted ? "with a store" : "without a store");
        LaunchOptions o = Options(content.folder);
        o.contentDir = content.folder.path();
        o.scene.reset();
        const fs::path storeFile = engine::DataFolder::StoreFile(o.dataDir.value());
        fs::create_directories(*o.dataDir);
        if (storeExisted) {
            // This handle ends with the block, before the snapshot is taken, so the bytes compared
            // are those of a saved store that the test no longer holds.
            auto store = engine::KeyValueStore::Open(storeFile, nullptr);
            ASSERT_TRUE(store);
            store->SetInt("kept", 7);
            ASSERT_TRUE(store->Save());
        }
        const auto before = FolderContents(*o.dataDir);
        // "probe" would be a new key. In the second round "kept" would also overwrite a saved 7
        // with 8, so undoing the presets has to restore old values as well as drop new ones.
        o.prefs = {{"probe", 1}, {"kept", 8}};
        std::string error;
        EXPECT_FALSE(GameApp::Create(o, error));
        EXPECT_NE(error.find("Broken"), std::string::npos) << error;
        EXPECT_TRUE(FolderContents(*o.dataDir) == before) << "the store's bytes or the data folder changed";
        // Equal bytes say nothing about their meaning; opening the store again shows it still
        // reads and holds the old value.
        if (storeExisted) {
            auto store = engine::KeyValueStore::Open(storeFile, nullptr);
            ASSERT_TRUE(store);
            EXPECT_EQ(store->GetInt("kept"), 7);
            EXPECT_FALSE(store->HasKey("probe"));
        }
    }
}

// A store that cannot be used does not stop the game: Create succeeds, and the trouble shows as
// one error line and a renamed file.
TEST(GameApp, ACorruptOrForeignStoreIsMovedAsideAndTheGameStartsFresh) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        // The text expected right after the store's file name once it is moved, which tells the
        // two reasons apart.
        const char* tag;
    } cases[] = {
        {"text", [](const fs::path& f) { std::ofstream(f) << "LevelNum=3\n" << std::string(5000, '#'); }, ".corrupt-"},
        {"foreign",
         [](const fs::path& f) {
             // It starts as a proper store with a saved value, so the version number alone makes
             // it foreign. A failed ASSERT in here leaves only the lambda, not the test.
             auto store = engine::KeyValueStore::Open(f, nullptr);
             store->SetInt("LevelNum", 3);
             ASSERT_TRUE(store->Save());
             // Lets go of the store before SQLite opens the same file directly, so that two
             // connections do not meet on it.
             store.reset();
             // A newer game's store: kept for the player, not readable here.
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             // SQLite keeps user_version in the file's header for the application and attaches no
             // meaning to it, so the database itself stays valid.
             sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         ".foreign-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::TestFolder folder;
        LaunchOptions o = Options(folder);
        fs::create_directories(*o.dataDir);
        const fs::path storeFile = engine::DataFolder::StoreFile(*o.dataDir);
        c.make(storeFile);
        // Read before Create, because Create moves the file away from this path.
        const std::string badBytes = FileBytes(storeFile);
        // The capture has to exist before Create, since the error is logged during startup.
        engine::ScopedLogCapture log;
        std::string error;
        auto app = GameApp::Create(o, error);
        ASSERT_TRUE(app) << error;
        std::vector<std::string> lines;
        for (const auto& record : log->Records())
            if (record.level == engine::LogLevel::Error) lines.push_back(record.text);
        // Both bad files mention LevelNum, so its absence shows that nothing was carried over from
        // them.
        EXPECT_FALSE(app->store().HasKey("LevelNum")) << "a fresh store";
        // The bad file is kept, byte for byte, under a name that says why.
        fs::path aside;
        // Matched by its beginning only, as more text may follow the tag's dash.
        for (const auto& entry : fs::directory_iterator(*o.dataDir))
            if (entry.path().filename().string().find(std::string("prefs.sqlite") + c.tag) == 0) aside = entry.path();
        ASSERT_FALSE(aside.empty()) << "no file moved aside";
        EXPECT_EQ(FileBytes(aside), badBytes);
        // Exactly one error, and an ASSERT, because the next checks index into the list. The line
        // must give both the old and the new path.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(storeFile.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(aside.string()), std::string::npos) << lines[0];
    }
}

TEST(GameApp, ABadAppSettingsFileIsRefusedBeforeTheStoreOpens) {
    struct Case {
        const char* settings;
        // A part of the error that pins down the fault. In the last case the trailing comma is
        // only noticed at the closing brace, the first character of the third line, hence 3:1.
        const char* message;
    } cases[] = {
        {R"({"startScene": 5})", "startScene: expected a non-empty string, got an integer"},
        {R"({"targetFrameRate": "fast"})", "targetFrameRate: expected an integer, got a string"},
        {R"({"identifer": "com.typo"})", "identifer: unknown key"},
        {R"(["Tiny"])", "expected a JSON object"},
        {"{\n  \"startScene\": \"Tiny\",\n}", "':3:1: not valid JSON"},
    };
    for (const Case& c : cases) {
        TinyContent content(c.settings);
        LaunchOptions o = Options(content.folder);
        o.contentDir = content.folder.path();
        // Gives Create something to store, so a store opened too early would be noticed.
        o.prefs = {{"probe", 1}};
        std::string error;
        EXPECT_FALSE(GameApp::Create(o, error)) << c.settings;
        // The scene is still Demo, which is missing from this content too, yet the error has to be
        // about the settings file because that is read first.
        EXPECT_NE(error.find("app.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(content.folder / "data" / "prefs.sqlite")) << c.settings;
    }
}

TEST(GameApp, ModulesStartBeforeTheSceneAndTheBotAfterIt) {
    apptest::TestFolder folder;
    std::vector<std::string> calls;
    ragdoll::ModuleList modules;
    ragdoll::AddGameModules(modules);
    // Both callbacks write to the same list, so its order is the order of startup. The scene name
    // in the start call tells whether a scene was loaded by then.
    modules.Add({"probe", [&] { calls.push_back("types"); },
                 [&](GameApp& app) { calls.push_back("start in '" + app.world().sceneName() + "'"); }});
    modules.SetAutoplay({"bot", [&] { calls.push_back("bot types"); },
                         [&](GameApp& app) { calls.push_back("bot in '" + app.world().sceneName() + "'"); }});

    LaunchOptions o = Options(folder);
    std::string error;
    ASSERT_TRUE(GameApp::Create(o, modules, error)) << error;
    // The empty name means the module started before any scene. The bot's types are registered
    // even without autoplay; only its start is left out.
    EXPECT_EQ(calls, (std::vector<std::string>{"types", "bot types", "start in ''"}));

    // The same module list builds a second app, so Create must leave the list usable.
    calls.clear();
    o.autoplay = true;
    ASSERT_TRUE(GameApp::Create(o, modules, error)) << error;
    EXPECT_EQ(calls, (std::vector<std::string>{"types", "bot types", "start in ''", "bot in 'Demo'"}));
}

// A missing bot is reported in the log and does not make Create fail.
TEST(GameApp, AutoplayWithoutABotSaysSo) {
    apptest::TestFolder folder;
    engine::ScopedLogCapture log;
    LaunchOptions o = Options(folder);
    o.autoplay = true;
    ragdoll::ModuleList modules;
    ragdoll::AddGameModules(modules);
    modules.SetAutoplay({"none", {}, {}}); // a bot with nothing to start
    std::string error;
    ASSERT_TRUE(GameApp::Create(o, modules, error)) << error;
    EXPECT_TRUE(log->Contains("no autoplay bot exists yet"));
}

TEST(GameApp, AutoplayStartsTheGamesBot) {
    apptest::TestFolder folder;
    engine::ScopedLogCapture log;
    LaunchOptions o = Options(folder);
    o.autoplay = true;
    std::string error;
    // This overload takes no module list, so the bot that starts is the game's own.
    ASSERT_TRUE(GameApp::Create(o, error)) << error;
    EXPECT_TRUE(log->Contains("autoplay: bot plays"));
}

TEST(GameApp, PrefsJsonKeepsEachTypeAndShortDecimals) {
    apptest::TestFolder folder;
    LaunchOptions o = Options(folder);
    o.prefs = {{"i", 3}, {"f", 0.1f}, {"whole", 2.0f}, {"s", std::string("7")}};
    std::string error;
    auto app = GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    const nlohmann::json prefs = app->PrefsJson();
    EXPECT_TRUE(prefs["i"].is_number_integer());
    EXPECT_TRUE(prefs["f"].is_number_float());
    EXPECT_TRUE(prefs["whole"].is_number_float());
    EXPECT_TRUE(prefs["s"].is_string());
    // As a double, 0.1f is 0.10000000149011612, so the short 0.1 has to be produced on purpose.
    // 2.0 keeps its decimal point, or a reader would take it for an integer. The keys come out
    // sorted because the JSON object is an ordered map.
    EXPECT_EQ(prefs.dump(), R"({"f":0.1,"i":3,"s":"7","whole":2.0})");
}

TEST(GameApp, ShutdownWritesTheOutputsOnce) {
    apptest::TestFolder folder;
    LaunchOptions o = Options(folder);
    o.prefsOut = folder / "prefs.json";
    o.uiOut = folder / "ui.json";
    o.prefs = {{"coins", 4}};
    std::string error;
    auto app = GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    // Changed after startup: 5 in the file, not the preset 4, shows that the output is taken from
    // the store at shutdown.
    app->store().SetInt("coins", 5);
    ASSERT_TRUE(app->Shutdown(error)) << error;
    EXPECT_EQ(nlohmann::json::parse(apptest::ReadFile(folder / "prefs.json")), nlohmann::json({{"coins", 5}}));
    EXPECT_TRUE(nlohmann::json::parse(apptest::ReadFile(folder / "ui.json")).is_array());
    // With the file gone, a second write would bring it back. The repeated call has to report
    // success and do nothing.
    fs::remove(folder / "prefs.json");
    EXPECT_TRUE(app->Shutdown(error));
    EXPECT_FALSE(fs::exists(folder / "prefs.json"));
}

} // namespace

namespace {

// The Crowd scene measures the window's frame rate with the effects of play: a hit on a random
// ragdoll limb every quarter second, with the limb's flash.
TEST(GameApp, TheCrowdSceneStrikesItsRagdollsOnTheClock) {
    apptest::TestFolder folder;
    LaunchOptions o = Options(folder);
    o.scene = "Crowd";
    std::string error;
    auto app = GameApp::Create(o, error);
    ASSERT_TRUE(app) << error;
    auto* hits = app->world().FindObjectOfType<ragdoll::demo::DemoHits>();
    ASSERT_TRUE(hits);
    // One second holds four quarter-second intervals, one hit for each.
    for (int i = 0; i < 60; ++i) app->Frame(1.0 / 60);
    EXPECT_EQ(hits->hits(), 4);
    int flashing = 0;
    for (game::LimbFlash* f : app->world().FindObjectsOfType<game::LimbFlash>())
        if (f->strength() > 0) ++flashing;
    // At least one and not four: random hits can share a limb, and earlier flashes may be over.
    EXPECT_GE(flashing, 1) << "the last hit's limb is still flashing";
}

} // namespace
