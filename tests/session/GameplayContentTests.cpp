// The shipped content: the gameplay scene, the level list and its levels, and the headless runs
// of the real executable on them.

#include "session/SessionFixture.hpp"

#include "app/TestFolder.hpp"
#include "frontends/app/GameApp.hpp"
#include "platform/content/ContentLibrary.hpp"
#include "platform/content/LevelAssets.hpp"
#include "platform/content/Settings.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/ui/Button.hpp"

#include <nlohmann/json.hpp>

#include <sstream>

namespace sessiontest {
namespace {

namespace fs = std::filesystem;

// Returns the level names in the order the settings give them. A name's position is the value
// LevelNum holds for that level: LevelNum 0 starts the first entry. A missing entry gives an empty
// list rather than a failure.
std::vector<std::string> LevelList() {
    auto settings = engine::Settings::Load(RAGDOLL_CONTENT_DIR);
    std::vector<std::string> names;
    if (const auto* list = settings.Find("levels", "levels"))
        for (const auto& n : *list) names.push_back(n.get<std::string>());
    return names;
}

class GameplayContent : public ::testing::Test {
protected:
    // Members go in reverse order of declaration: the app is destroyed first, while the log
    // capture and the folder holding its data still exist. Keep app last.
    apptest::TestFolder folder;
    engine::ScopedLogCapture log;
    std::unique_ptr<ragdoll::GameApp> app;

    // The game keeps state in statics such as GamePlayManager::Instance, which outlive one test.
    // SetUp covers only the first start; the mode card and throwing arm tests call the reset again
    // before each further start.
    void SetUp() override { ResetProcessState(); }
    void TearDown() override {
        // gtest calls TearDown before the fixture's members are destroyed, so the captured records
        // can still be read here. They are printed only when the test has failed.
        if (HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << engine::ToString(r.level) << "] " << r.text << "\n";
    }

    // Leaves the app in the member instead of returning it, because gtest's fatal assertions only
    // compile in a function returning void. Cases within one test that need separate data folders
    // pass different names in data.
    void Start(std::vector<ragdoll::PrefPreset> prefs = {}, const std::string& data = "data") {
        ragdoll::LaunchOptions o;
        o.headless = true;
        o.contentDir = RAGDOLL_CONTENT_DIR;
        o.dataDir = folder / data;
        o.scene = "Gameplay";
        o.seed = 3;
        o.prefs = std::move(prefs);
        std::string error;
        app = ragdoll::GameApp::Create(o, error);
        ASSERT_TRUE(app) << error;
    }
    // Steps the game without any real waiting: Run(1.0) is about 60 frames, and rounding in the
    // sum of 1/60 steps can add one. Work on another thread gets no time from this, so waits for
    // loads sleep between frames instead.
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) app->Frame(1.0 / 60);
    }
    // Frames until the flow has a level in place (level assets load on a worker thread).
    UIManager* WaitForLevel() {
        // Up to 3000 frames, which is 50 s of game time but at least 3 s of real time. The 1 ms
        // sleep gives the worker that real time; frames alone could run out before the files are
        // read.
        for (int i = 0; i < 3000; ++i) {
            app->Frame(1.0 / 60);
            // The session is looked up anew each frame and every link is checked, as none of them
            // need exist in the first frames.
            auto* session = GamePlayManager::Instance.get();
            if (session && session->_uiManager && session->_uiManager->currentLevel()) return session->_uiManager.get();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Running out of frames is reported as null, which the callers assert on before using the
        // flow.
        return nullptr;
    }
};

TEST_F(GameplayContent, TheListHoldsEveryLevelFileAndMoreThanFive) {
    auto list = LevelList();
    EXPECT_GE(list.size(), 15u);
    engine::ContentLibrary library(RAGDOLL_CONTENT_DIR);
    std::vector<std::string> files = library.List("levels");
    // Only the list is sorted, so the comparison relies on List returning the file names in sorted
    // order. Comparing vectors rather than sets is what catches a level listed twice.
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, files) << "every level file is in the list once, and the list names no missing file";
}

TEST_F(GameplayContent, EveryLevelLoadsWithOneToFiveRagdollsOfTheRagdollTemplate) {
    Start();
    auto& assets = *app->world().GetSystem<engine::LevelAssets>();
    std::set<size_t> counts;
    for (const std::string& name : LevelList()) {
        engine::GameObject* root = nullptr;
        std::string error;
        bool done = false;
        // The callback writes to this iteration's locals by reference, so the loop below has to
        // run frames until it has been called.
        assets.Load(name, [&](engine::GameObject* level, const std::string& e) {
            root = level;
            error = e;
            done = true;
        });
        // Waits on done, not on root, so that a callback bringing an error and no level ends the
        // wait at once.
        for (int i = 0; i < 3000 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            app->Frame(1.0 / 60);
        }
        ASSERT_TRUE(root) << name << ": " << error;
        auto* data = root->GetComponent<LevelData>();
        ASSERT_TRUE(data) << name;
        EXPECT_GE(data->Ragdolls.size(), 1u) << name;
        EXPECT_LE(data->Ragdolls.size(), 5u) << name;
        counts.insert(data->Ragdolls.size());
        for (auto& r : data->Ragdolls) {
            ASSERT_TRUE(r) << name;
            EXPECT_EQ(r->transform().parent(), &root->transform()) << name << ": a ragdoll of the level itself";
            EXPECT_TRUE(r->bodyMesh && r->headMesh) << name << ": a ragdoll of the Ragdoll template";
        }
        // The level is given back before the next one loads; root and data must not be used past
        // this point.
        assets.Release(name);
    }
    // The bounds above would pass if every level had one ragdoll. This also requires each count
    // from 1 to 5 to occur in at least one level.
    EXPECT_EQ(counts, (std::set<size_t>{1, 2, 3, 4, 5}));
}

TEST_F(GameplayContent, TheSceneStartsTheFirstLevelWithItsHud) {
    Start();
    UIManager* flow = WaitForLevel();
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->levelCount(), static_cast<int>(LevelList().size()));
    EXPECT_EQ(flow->Levelno->text, "Level 01");
    // Compares addresses, not contents: the session must work on the level's own list, so that a
    // ragdoll removed through one is gone from the other.
    EXPECT_EQ(GamePlayManager::Instance->RagDollsData, &flow->_leveldata->Ragdolls);
    EXPECT_EQ(flow->secondGunUnlockAfterLevels, 2) << "thresholds come from settings/session.json";
    EXPECT_EQ(GamePlayManager::Instance->currentVersion, 1);
    // The aim marker is where the heads look, not a thing in the level: nothing draws it.
    ASSERT_TRUE(GamePlayManager::Instance->Pointer);
    EXPECT_TRUE(GamePlayManager::Instance->Pointer->gameObject().GetComponentsInChildren<engine::Renderer>().empty());
    // Only errors that mention a .json file fail the test, which points at the content; other
    // errors are let through.
    for (const auto& r : log->Records())
        EXPECT_FALSE(r.level == engine::LogLevel::Error && r.text.find(".json") != std::string::npos) << r.text;

    // What --ui-out lists reads like the screen.
    std::set<std::string> names;
    for (const auto& e : app->VisibleUi()) names.insert(e["name"].get<std::string>());
    for (const char* shown : {"Levelno", "RestartLabel", "SettingsLabel", "gems", "inputField", "JumpLabel"})
        EXPECT_TRUE(names.count(shown)) << shown;
    // A name that no longer exists also counts as hidden, so a panel renamed in the scene has to
    // be renamed here too.
    for (const char* hidden :
         {"StorePanel", "gunPanel", "RateUsPanel", "UpdatePanel", "WinPanel", "loadingScreen", "SettingsPanel"})
        EXPECT_FALSE(names.count(hidden)) << hidden;
}

TEST_F(GameplayContent, KillingEveryRagdollWinsTheLevelAndTheCounterFollows) {
    Start();
    UIManager* flow = WaitForLevel();
    ASSERT_TRUE(flow);
    // The mode screen opens by itself on the first start; the player picks the stored mode.
    if (auto* modes = app->world().FindObjectOfType<ModesManager>()) modes->CloseModeScreen();
    // The level change below needs game time to pass, so the clock must be running once the mode
    // screen is closed.
    ASSERT_EQ(app->world().timeScale(), 1);
    // The id tells the levels apart even if the next level's object is allocated at the address of
    // the old one.
    const int64_t first = flow->currentLevel()->GetInstanceID();
    // A copy, because each death takes its ragdoll out of the level's own list, which would break
    // a loop running over it. The copy also keeps the starting count for the gem check.
    auto alive = flow->_leveldata->Ragdolls;
    for (auto& r : alive) r->OnCharacterDead(CharacterDeath::Impact(30));
    auto* gems = app->world().Find("gems")->GetComponent<engine::Text>();
    EXPECT_EQ(gems->text, std::to_string(alive.size()));
    EXPECT_TRUE(GamePlayManager::Instance->RagDollsData->empty());
    Run(1.0);
    // There may be no current level for a while between the two, so null counts as not yet
    // replaced.
    auto replaced = [&] { return flow->currentLevel() && flow->currentLevel()->GetInstanceID() != first; };
    for (int i = 0; i < 3000 && !replaced(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app->Frame(1.0 / 60);
    }
    EXPECT_TRUE(replaced());
    EXPECT_EQ(flow->Levelno->text, "Level 02");
    EXPECT_EQ(app->store().GetInt("LevelNum"), 1);
}

// The mode titles of the cards on the open mode screen that show the line "Unlocks after level N".
std::set<std::string> CardsSayingTheyUnlockLater(const nlohmann::json& ui) {
    // The list is flat and names no parents, so what belongs to a card is decided by its
    // rectangle, given as x, y, width, height. With a card at x 10 and width 100, a label at x 20
    // and width 90 ends at 110 and is inside; width 95 ends at 115 and is not. Shared edges count
    // as inside.
    auto inside = [](const nlohmann::json& inner, const nlohmann::json& outer) {
        const auto& a = inner["rect"];
        const auto& b = outer["rect"];
        return a[0] >= b[0] && a[1] >= b[1] && a[0].get<float>() + a[2].get<float>() <= b[0].get<float>() + b[2].get<float>() &&
               a[1].get<float>() + a[3].get<float>() <= b[1].get<float>() + b[3].get<float>();
    };
    std::set<std::string> titles;
    for (const auto& card : ui) {
        // rfind with position 0 tests for a prefix: a name such as Card3 passes, ModeCard does
        // not.
        if (card["name"].get<std::string>().rfind("Card", 0) != 0) continue;
        std::string title;
        bool saysLater = false;
        for (const auto& e : ui) {
            if (!inside(e, card)) continue;
            if (e["name"] == "ModeTitle") title = e["text"];
            if (e["name"] == "UnlockLabel") saysLater = true;
        }
        // Decided only after the whole inner pass, since the unlock line may be listed before the
        // title.
        if (saysLater) titles.insert(title);
    }
    return titles;
}

// A card says which level unlocks it only while it is locked: not once the store holds it
// unlocked, not once a level start unlocks it, and never for the free mode.
TEST_F(GameplayContent, OnlyLockedModeCardsSayWhichLevelUnlocksThem) {
    // These stay locked in all three cases; each case adds only the modes that differ.
    const std::set<std::string> laterModes = {"Cannon", "Electric Gun", "Flame Thrower", "Whip", "Knife", "Shuriken"};
    struct Case {
        const char* what;
        std::vector<ragdoll::PrefPreset> prefs;
        std::set<std::string> alsoLocked;
    };
    const Case cases[] = {
        {"a fresh install", {}, {"Punch", "Guns", "Web Shooter"}},
        {"three modes unlocked before", {{"PunchMode", 1}, {"GunsMode", 1}, {"Web Shooter", 1}}, {}},
        {"the punch unlocked by the start of level 2", {{"LevelNum", 1}}, {"Guns", "Web Shooter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old app has to be gone before the process state is reset and the next app is
        // created. The index of the case names its data folder, data-0 to data-2, so no case reads
        // what another stored.
        app.reset();
        ResetProcessState();
        Start(c.prefs, std::string("data-") + std::to_string(&c - cases));
        ASSERT_TRUE(WaitForLevel());
        Run(0.1);
        std::set<std::string> expected = laterModes;
        expected.insert(c.alsoLocked.begin(), c.alsoLocked.end());
        EXPECT_EQ(CardsSayingTheyUnlockLater(app->VisibleUi()), expected);
    }
}

TEST_F(GameplayContent, TheSettingsButtonsReachTheSettingsPanel) {
    Start();
    ASSERT_TRUE(WaitForLevel());
    auto& world = app->world();
    // Invokes the button's handler directly, without pointer input or hit testing, so this checks
    // the wiring and not whether a finger could reach the button.
    auto click = [&](const char* name) {
        engine::GameObject* o = world.Find(name);
        ASSERT_TRUE(o) << name;
        o->GetComponent<engine::Button>()->onClick.Invoke();
    };
    click("SettingsButton");
    ASSERT_TRUE(world.Find("SettingsPanel"));
    click("SoundToggle");
    // Starts at a value that neither check expects, so a GetFloat that writes nothing fails the
    // test.
    float db = 1;
    engine::AudioMixer::Main()->GetFloat("All", db);
    EXPECT_EQ(db, -80.0f);
    // The default of 1 means sound on, so the check passes only if the toggle really stored a 0.
    EXPECT_EQ(app->store().GetInt("isSoundon", 1), 0);
    click("PrivacyButton");
    click("RateButton");
    EXPECT_EQ(app->application().requestedUrls(),
              (std::vector<std::string>{"https://www.studio-ragdoll.example/privacy-policy",
                                        "https://play.google.com/store/apps/details?id=com.studio.ragdoll"}));
    click("CloseSettingsButton");
    EXPECT_FALSE(world.Find("SettingsPanel"));
    // The panel is opened again first because click looks the toggle up by name, and a closed
    // panel is no longer found.
    click("SettingsButton");
    click("SoundToggle");
    engine::AudioMixer::Main()->GetFloat("All", db);
    EXPECT_EQ(db, 0.0f);
}

// The gun on the pivot follows the store: the equipped gun's object alone is active, whether the
// gun was unlocked by the level count or picked in the store; the next-gun button
// steps through the unlocked guns only, back to the pistol after the last.
TEST_F(GameplayContent, TheStoreShowsTheEquippedGunAndTheNextGunButtonCyclesTheUnlockedOnes) {
    // LevelNum 4 is the fifth level. Gun 2 is stored as unlocked and gun 1 is not, so the steps
    // below can tell a fresh unlock from a pick of a gun already owned.
    Start({{"FirstUse", 1}, {"GunsMode", 1}, {"GunsModeC", 1}, {"SelectedMode", 1}, {"LevelNum", 4}, {"UnclockGun2", 1}});
    UIManager* flow = WaitForLevel();
    ASSERT_TRUE(flow);
    auto* session = GamePlayManager::Instance.get();
    ASSERT_TRUE(session && session->_playerController);
    PlayerController& player = *session->_playerController;
    ASSERT_EQ(player.Guns.size(), static_cast<size_t>(kGunTypeCount));
    // Collects every active gun rather than the first, so two guns showing at once fail the
    // comparisons.
    auto shown = [&] {
        std::vector<int> active;
        for (size_t i = 0; i < player.Guns.size(); ++i)
            if (player.Guns[i] && player.Guns[i]->activeSelf()) active.push_back(static_cast<int>(i));
        return active;
    };
    Run(1);

    // Winning level 5 unlocks the pump: its popup's close puts it on the pivot.
    flow->UnlockGunstatus();
    EXPECT_EQ(Prefs::GetInt(keys::UnclockGun(1), 0), 1);
    flow->DisableGunUnlock();
    Run(0.7);
    EXPECT_EQ(shown(), std::vector<int>{1});
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun, 0), 1);

    flow->GetRewardedGun(2); // a gun already unlocked, picked in the store
    Run(0.7);
    EXPECT_EQ(shown(), std::vector<int>{2});
    EXPECT_EQ(Prefs::GetInt(keys::CurrentGun, 0), 2);

    engine::GameObject* next = app->world().Find("NextGunBtn");
    ASSERT_TRUE(next && next->GetComponent<engine::Button>());
    // Gun 2 is equipped and is the last one unlocked, so the first press already wraps to 0. Four
    // presses then cover the full round and a second wrap: 0, 1, 2, 0.
    std::vector<int> cycle;
    for (int i = 0; i < 4; ++i) {
        next->GetComponent<engine::Button>()->onClick.Invoke();
        Run(0.7);
        const auto now = shown();
        ASSERT_EQ(now.size(), 1u);
        cycle.push_back(now[0]);
    }
    EXPECT_EQ(cycle, (std::vector<int>{0, 1, 2, 0}));
}

// The knife's and the shuriken's hand in the shipped scene: a throw swings the arm forward and
// down from its raised pose, the weapon in the hand gone with the throw; after the release the
// arm comes back up with the next weapon in the hand.
TEST_F(GameplayContent, TheThrowingArmSwingsOnEveryThrow) {
    // card is the number stored as SelectedMode. key serves three times: as the name of one
    // preference, with C added as the name of another, and as the data folder's name.
    struct Case {
        int card;
        const char* key;
        const char* hand;
    };
    for (const Case& c : {Case{9, "Knife", "KnifeHand"}, Case{10, "Shuriken", "ShurikenHand"}}) {
        SCOPED_TRACE(c.key);
        app.reset();
        ResetProcessState();
        Start({{"FirstUse", 1}, {c.key, 1}, {std::string(c.key) + "C", 1}, {"SelectedMode", c.card}}, c.key);
        ASSERT_TRUE(WaitForLevel());
        if (auto* modes = app->world().FindObjectOfType<ModesManager>()) modes->CloseModeScreen();
        Run(0.5);
        // Both controllers are cast to their common base because the two branches of a conditional
        // need one type.
        ThrownWeapon* thrower = c.card == 9 ? static_cast<ThrownWeapon*>(KnifeController::Instance.get())
                                            : static_cast<ThrownWeapon*>(ShurikenController::Instance.get());
        ASSERT_TRUE(thrower && thrower->hunterThrow && thrower->hunterLoop);
        engine::Animator& arm = *thrower->hunterThrow;
        engine::Transform* hand = thrower->KnifeObject->FindDeep(c.hand);
        ASSERT_TRUE(hand);
        // Where the hand is in the weapon's own frame (the controller turns the whole to the aim).
        auto handAt = [&] { return thrower->KnifeObject->InverseTransformPoint(hand->position()); };
        // Taken before the press, as the reference for both the swing and the return.
        const engine::Vec3 raised = handAt();
        EXPECT_TRUE(arm.GetCurrentAnimatorStateInfo(0).IsName("Ready"));

        auto& input = app->world().System<engine::InputSystem>();
        input.Press(270, 480);
        // Eight frames, about 0.13 s, with the finger still down: long enough to see the arm in
        // its swing, and the count of 1 shows the throw comes on the press and not on the release.
        Run(0.12);
        EXPECT_EQ(thrower->thrown(), 1);
        EXPECT_TRUE(arm.GetCurrentAnimatorStateInfo(0).IsName("Throw"));
        const engine::Vec3 swung = handAt();
        EXPECT_GT(swung.z - raised.z, 0.08f) << "forward";
        EXPECT_LT(swung.y - raised.y, -0.15f) << "and down";
        EXPECT_FALSE(thrower->hunterLoop->activeSelf()) << "the weapon left the hand";

        input.Release(270, 480);
        Run(1.0);
        EXPECT_TRUE(arm.GetCurrentAnimatorStateInfo(0).IsName("Ready"));
        EXPECT_LT(engine::Vec3::Distance(handAt(), raised), 0.03f) << "raised again";
        EXPECT_TRUE(thrower->hunterLoop->activeSelf());
    }
}

// Standing, sitting, on props and behind walls: after a few seconds every ragdoll is still where
// the level put it, head up (nothing sank through a prop or toppled off it).
TEST_F(GameplayContent, EveryRagdollStaysWhereItsLevelPutIt) {
    const auto list = LevelList();
    for (int level = 0; level < static_cast<int>(list.size()); ++level) {
        SCOPED_TRACE(list[level]);
        // Without this, Start would build the new app while the old one still lived, as the member
        // is only replaced after Create returns.
        app.reset();
        Start({{"LevelNum", level}});
        UIManager* flow = WaitForLevel();
        ASSERT_TRUE(flow);
        Run(3);
        for (auto& r : flow->_leveldata->Ragdolls) {
            ASSERT_TRUE(r && r->affectedBone);
            const engine::Vec3 feet = r->transform().position();
            // Measured from the ragdoll's own root, so one limit serves the floor and any prop. A
            // root at 0.5 with the bone at 1.9 gives 1.4 and passes; toppled, with the bone at
            // 0.8, it gives 0.3 and fails.
            const float head = r->affectedBone->position().y - feet.y;
            EXPECT_GT(head, 0.9f) << r->gameObject().name;
        }
    }
}

// --- the executable ------------------------------------------------------------------------------

struct HeadlessResult {
    apptest::ProcessResult process;
    // These and the log stay empty when the process fails, so a test must check the exit code
    // before reading them.
    nlohmann::json ui, prefs;
    std::vector<std::string> log;
    std::string hud() const {
        for (const auto& e : ui)
            if (e["name"] == "Levelno") return e.value("text", "");
        return "";
    }
    // Matches a whole message, not a part of one.
    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
};

// Runs the real executable and reads back the three files it writes into the folder. Extra
// arguments follow the common ones. The caller owns the folder, so a new folder means a run with
// no earlier data.
HeadlessResult Headless(const apptest::TestFolder& folder, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless",
                                     "--scene",
                                     "Gameplay",
                                     "--frames",
                                     "90",
                                     "--data-dir",
                                     (folder / "data").string(),
                                     "--ui-out",
                                     (folder / "ui.json").string(),
                                     "--prefs-out",
                                     (folder / "prefs.json").string(),
                                     "--log",
                                     (folder / "log.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    HeadlessResult r;
    r.process = apptest::RunProcess(RAGDOLL_BINARY, args);
    // A failed run may not have written its files, and parsing a missing one would throw and hide
    // the process's own error output.
    if (r.process.exitCode != 0) return r;
    r.ui = nlohmann::json::parse(apptest::ReadFile(folder / "ui.json"));
    r.prefs = nlohmann::json::parse(apptest::ReadFile(folder / "prefs.json"));
    // The log holds one JSON object per line; only its text is kept.
    std::istringstream lines(apptest::ReadFile(folder / "log.jsonl"));
    for (std::string line; std::getline(lines, line);) r.log.push_back(nlohmann::json::parse(line)["text"]);
    return r;
}

TEST(HeadlessRun, AFreshDataFolderStartsAtLevelOne) {
    apptest::TestFolder folder;
    HeadlessResult r = Headless(folder, {});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
    EXPECT_EQ(r.hud(), "Level 01");
    // The default of -1 tells a missing key from a stored 0. The store and the log count from 0
    // while the screen counts from 1.
    EXPECT_EQ(r.prefs.value("LevelNum", -1), 0);
    EXPECT_TRUE(r.Logged("Checking Mode unlock For Level :: 0"));
}

TEST(HeadlessRun, PastTheLastLevelTheNextComesFromTheRandomPhase) {
    // The number of levels is one past the last index: with 15 levels the indices end at 14, so
    // LevelNum 15 means all are done and the screen says Level 16.
    const int levels = static_cast<int>(LevelList().size());
    std::set<int> picked;
    // Several seeds, each in its own folder, so that more than one random pick is gathered and
    // none depends on an earlier run.
    for (int seed = 1; seed <= 6; ++seed) {
        apptest::TestFolder folder;
        HeadlessResult r = Headless(folder, {"--pref", "LevelNum=" + std::to_string(levels), "--seed", std::to_string(seed)});
        ASSERT_EQ(r.process.exitCode, 0) << r.process.err;
        EXPECT_EQ(r.hud(), "Level " + std::to_string(levels + 1));
        EXPECT_EQ(r.prefs.value("AllLevelCompleted", 0), 1);
        EXPECT_EQ(r.prefs.value("AfterGameCompleteLevelNum", 0), levels);
        EXPECT_TRUE(r.Logged("Checking Mode unlock For Level :: " + std::to_string(levels)));
        // The prefix is 16 characters long, so substr(16) leaves just the index: "Random Level ::
        // 7" gives 7.
        for (const auto& line : r.log)
            if (line.rfind("Random Level :: ", 0) == 0) picked.insert(std::stoi(line.substr(16)));
    }
    // Has to be fatal, since the lines below dereference the ends of the set.
    ASSERT_FALSE(picked.empty());
    // A set is sorted, so its first and last elements bound all the picks: from 5 up to the last
    // valid index.
    EXPECT_GE(*picked.begin(), 5) << "never one of entries 0 to 4";
    EXPECT_LT(*picked.rbegin(), levels);
}

} // namespace
} // namespace sessiontest
