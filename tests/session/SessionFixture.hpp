/*
 * Supplies the world, the options and the helpers that the session tests run on. SetUp clears
 * process-wide state and makes an empty world; a test then adjusts `options`, may add level files
 * or remote settings, and calls Load, which hands a copy of the options to the scene loader and
 * steps one frame. Build creates the objects and wires them by pointer. After that the helpers
 * look the session up afresh on each call, so they reach the current scene after a restart too.
 * Frame, Run and Settle step the world in fixed ticks, and TearDown drops the world before the
 * things it was using.
 */
#pragma once
// A gameplay scene built in code, small enough to read in one screen: the session, the level
// flow with in-scene levels (or level assets from a scratch content folder), the player, the
// weapon rigs, the HUD objects the flow touches and the rate-us panel. It is the world's scene
// loader, so a restart rebuilds it exactly as a reload of the real scene would.

#include "game/attacks/GunSprint.hpp"
#include "game/attacks/HunterController.hpp"
#include "game/attacks/KickController.hpp"
#include "game/attacks/KnifeController.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/attacks/ShootingController.hpp"
#include "game/attacks/ShurikenController.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/modes/ModesManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/modes/RegisterModesTypes.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/ragdoll/RegisterRagdollTypes.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "game/session/LevelData.hpp"
#include "game/session/RegisterSessionTypes.hpp"
#include "game/session/TutorialManager.hpp"
#include "game/session/UIManager.hpp"
#include "game/session/ZarnelException.hpp"
#include "platform/app/Application.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/LevelAssets.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/SkinnedMeshRenderer.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/RegisterUiTypes.hpp"
#include "platform/ui/Text.hpp"
#include "services/ads/AdsManagerWrapper.hpp"
#include "services/ads/InGameAd.hpp"
#include "services/ads/Korv_AdsManager.hpp"
#include "services/ads/RegisterAdsTypes.hpp"
#include "services/analytics/AnalyticsEvents.hpp"
#include "services/analytics/FirebaseAnalytics.hpp"
#include "services/analytics/RegisterAnalyticsTypes.hpp"
#include "services/rateus/RateUsManager.hpp"
#include "services/rateus/RegisterRateUsTypes.hpp"
#include "services/remoteconfig/RegisterRemoteConfigTypes.hpp"
#include "services/remoteconfig/RemoteConfigManager.hpp"
#include "platform/sdk/SdkRuntime.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sessiontest {

using namespace game;

// Load copies this struct into the scene loader, so set the fields before Load. A later change
// reaches neither the built scene nor its reloads.
struct SceneOptions {
    int levels = 8;
    // With 0, each level registers an empty list, which counts as finished from the start.
    int ragdollsPerLevel = 1;
    bool inScene = true; // in-scene levels; false: level assets "L0".. from `contentDir`
    // Number of body and head material pairs.
    int bodyMats = 2;
    // Reaches in-scene levels alone; the JSON that WriteLevel makes does not set it.
    bool canChangeColor = true;
};

// One naming rule ties together the flow's level list, the in-scene objects, the asset file names
// and the lookup in CurrentLevelIndex. Index 3 gives "L3" in all of them, so a change here has to
// suit them all.
inline std::string LevelName(int i) { return "L" + std::to_string(i); }

// SetUp calls this before each test, so in one process the registration functions run repeatedly
// and have to accept that.
inline void RegisterTypes() {
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    RegisterRagdollTypes();
    RegisterSessionTypes();
    RegisterModesTypes();
    RegisterAttackTypes();
    RegisterEffectsTypes();
    RegisterAdsTypes();
    RegisterAnalyticsTypes();
    RegisterRateUsTypes();
    RegisterRemoteConfigTypes();
}

// Process-lifetime state back to a fresh app start.
inline void ResetProcessState() {
    // These values live outside the world, so a new world does not clear them. Whatever one test
    // leaves here would otherwise be the starting state of the next.
    GlobalThread::ResetStatics();
    InGameAd::IsAdReady = true;
    InGameAd::ModeShown = false;
    ModesManager::gunModeUnlockLevel = 0;
    FirebaseAnalytics::isReady = false;
    AnalyticsEvents::Clear();
    Korv_AdsManager::AdLapsedTime = 0;
    engine::AudioSystem::SetListenerVolume(1);
    // 0 dB is full volume. A test that ends with the sound switched off leaves this at -80.
    engine::AudioMixer::Main()->SetFloat("All", 0);
    // A fixed seed makes draws from the global generator start from the same point in each test,
    // whatever ran before.
    engine::Random::Global().Seed(7);
}

// SetUp stops at an empty world on purpose: options, content and remote settings have to be in
// place before the scene is built, so the test itself decides when to call Load.
class SessionTest : public ::testing::Test {
protected:
    SceneOptions options;
    std::unique_ptr<engine::World> world;
    // Lives as long as the fixture, so it holds the messages of the whole test for counting and
    // searching.
    engine::ScopedLogCapture log;
    // Shared with the haptics service, while the fixture keeps its own reference to read the
    // recorded pulses.
    std::shared_ptr<engine::RecordingHaptics> haptics = std::make_shared<engine::RecordingHaptics>();
    // Stays empty unless a test needs files. TearDown deletes a non-empty path with everything
    // below it, so it must name a folder that belongs to the test.
    std::filesystem::path contentDir;

    void SetUp() override {
        RegisterTypes();
        ResetProcessState();
        engine::Haptics::Install(haptics);
        world = std::make_unique<engine::World>();
    }
    void TearDown() override {
        // The captured messages are printed for a failed test alone, which keeps passing runs
        // quiet.
        if (HasFailure())
            for (const auto& r : log->Records()) std::cerr << "  [" << engine::ToString(r.level) << "] " << r.text << "\n";
        // The world goes first, while the haptics recorder and the content folder still exist, so
        // that nothing in the scene outlives what it uses.
        world.reset();
        engine::Haptics::Install(nullptr);
        if (!contentDir.empty()) std::filesystem::remove_all(contentDir);
    }

    engine::KeyValueStore& store() { return Prefs::Store(); }

    // Level assets: a scratch content folder with levels L0.. holding `ragdolls` ragdolls each.
    void UseLevelAssets() {
        // Call this before Load, which copies the flag, and after setting `levels` and
        // `ragdollsPerLevel`, because the files are written right here from those two numbers.
        options.inScene = false;
        // The test's name is part of the path, so tests with different names do not write into
        // each other's folders.
        contentDir = std::filesystem::temp_directory_path() /
                     ("session_levels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(contentDir / "levels");
        for (int i = 0; i < options.levels; ++i) WriteLevel(LevelName(i), options.ragdollsPerLevel);
        engine::ContentLoader::Install(*world, std::make_shared<engine::ContentLibrary>(contentDir));
    }
    // A non-empty `raw` is written as it stands, which lets a test supply content that the
    // generator below would not produce. Opening the stream truncates the file, so calling this
    // again with the same name replaces that level.
    void WriteLevel(const std::string& name, int ragdolls, const std::string& raw = {}) {
        std::ofstream out(contentDir / "levels" / (name + ".json"));
        if (!raw.empty()) {
            out << raw;
            return;
        }
        std::string children, refs;
        for (int r = 0; r < ragdolls; ++r) {
            // The comma goes before each element but the first. Two ragdolls give objects with the
            // ids "r0" and "r1".
            children += std::string(r ? "," : "") + R"({"name": "Ragdoll)" + std::to_string(r) + R"(", "id": "r)" +
                        std::to_string(r) + R"(", "components": [{"type": "characterscript"}]})";
            // Each entry is "#" plus the id of a child, so two ragdolls give "#r0","#r1". The ids
            // here and in the children must stay in step.
            refs += std::string(r ? "," : "") + "\"#r" + std::to_string(r) + "\"";
        }
        // One root object carries the LevelData and holds the ragdolls as children. With no
        // ragdolls both lists come out as empty arrays, which is still valid JSON.
        out << R"({"objects": [{"name": ")" << name << R"(", "components": [{"type": "LevelData", "fields": {"Ragdolls": [)"
            << refs << R"(]}}], "children": [)" << children << "]}]}";
    }

    // Builds the scene and runs its first frame (every Start, the first ActiveLevel).
    void Load() {
        SceneOptions o = options;
        // The scene name is ignored, so whatever name a reload asks for gets the same scene. The
        // lambda holds its own copy of the options because it stays in the world after Load has
        // returned.
        world->SetSceneLoader([o](engine::World& w, const std::string&, std::string&) {
            Build(w, o);
            return true;
        });
        std::string error;
        // A failed assertion returns from Load alone: the first frame is skipped and the calling
        // test continues.
        ASSERT_TRUE(world->LoadSceneNow("Gameplay", &error)) << error;
        Frame();
    }

    // The step is fixed, so game time depends on the number of frames and not on the speed of the
    // machine.
    void Frame() { world->Step(1.0 / 60.0); }
    void Run(double seconds) {
        // Part of a frame counts as a whole one. The small tolerance stops rounding in the running
        // sum from adding a frame: Run(0.1) is 6 frames and Run(0.65) is 39.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) Frame();
    }
    // Frames until no level asset is loading any more (the loads run on a worker thread, in real
    // time), then one more for a callback that was only posted.
    void Settle() {
        auto* assets = world->GetSystem<engine::LevelAssets>();
        // With no asset system in the world there is nothing to wait for and no frame is stepped,
        // so WinLevel can call this for in-scene levels as well.
        if (!assets) return;
        Frame(); // a reload switches at the end of a frame and its flow starts in the next
        // Each pass sleeps at least 1 ms and steps one frame, so the limit is five seconds or more
        // of real time. Reaching it reports no failure here; the test's own checks have to notice.
        // The number of passes depends on the worker thread, so do not rely on exact game time
        // after Settle.
        for (int i = 0; i < 5000; ++i) {
            bool loading = false;
            // Asks about the generated names alone, so a level written under another name is not
            // waited for.
            for (int l = 0; l < options.levels; ++l) loading = loading || assets->IsLoading(LevelName(l));
            if (!loading) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        Frame();
    }

    // Null when there is no session. flow() passes that on as null, while player(), hud() and
    // CurrentLevelIndex() dereference without a check and need a loaded scene.
    GamePlayManager* session() { return GamePlayManager::Instance.get(); }
    UIManager* flow() { return session() ? session()->_uiManager.get() : nullptr; }
    PlayerController* player() { return session()->_playerController.get(); }
    std::string hud() { return flow()->Levelno->text; }
    // Returns the live list and not a copy, so it shrinks as ragdolls die. Without a registered
    // level it records a test failure and returns an empty list, which lets the test go on without
    // a null dereference.
    RagdollList& registry() {
        static RagdollList none;
        EXPECT_TRUE(session() && session()->RagDollsData) << "no level registered";
        return session() && session()->RagDollsData ? *session()->RagDollsData : none;
    }
    // The level now played, by its list index.
    int CurrentLevelIndex() {
        // -1 means that no level is in play or that its name is not one of the generated ones.
        if (!flow()->_leveldata) return -1;
        std::string name = flow()->_leveldata->gameObject().name;
        // Drops the suffix an instantiated object carries, so "L2(Clone)" is compared as "L2".
        if (auto clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
        for (int i = 0; i < flow()->levelCount(); ++i)
            if (name == LevelName(i)) return i;
        return -1;
    }

    // Registers the death of every ragdoll still alive, as an attack would.
    void KillAll() {
        // This has to be a copy: OnCharacterDead removes the ragdoll from the registry, which
        // would invalidate a loop over the live list.
        auto alive = registry();
        for (auto& r : alive)
            if (r) r->OnCharacterDead(CharacterDeath::Impact(0));
    }
    // Kills everything and waits for the completion and the next level.
    void WinLevel() {
        KillAll();
        // One second covers the 0.7 s until completion and the 0.2 s until the next level starts.
        // Settle then waits for that level's asset, if it has one.
        Run(1.0);
        Settle();
    }

    // Call this before Load so that the entries exist when the first frame runs. The returned
    // component lets a test override single entries.
    RemoteConfigManager& AddRemoteConfig() {
        // The remote service never answers here: the entries set below stay in force.
        engine::sdk::SdkRuntime::Of(*world).settings().fetchLatency = 1e9;
        auto& go = world->CreateObject("RemoteConfig");
        auto& config = go.AddComponent<RemoteConfigManager>();
        using P = AD_Placeholders;
        using T = RemoteConfigVariableType;
        // The type passed with each key has to match the field written: boolValue for BoolType,
        // integerValue for IntegerType.
        config.Entry(P::CanShowRateUsPanel, T::BoolType).boolValue = false;
        config.Entry(P::ShowRateUsAfterLevels, T::IntegerType).integerValue = 3;
        config.Entry(P::RateUsLevelJump, T::IntegerType).integerValue = 3;
        config.Entry(P::ShowAdOnComplete, T::BoolType).boolValue = true;
        config.Entry(P::AdStartsFromLevel, T::IntegerType).integerValue = 2;
        config.Entry(P::AdTimer, T::IntegerType).integerValue = 30;
        config.Entry(P::CanShowUpdatePanel, T::BoolType).boolValue = false;
        config.Entry(P::CurrentVersion, T::IntegerType).integerValue = 1;
        for (P p : {P::HideAllAds, P::ShowAdmobBanner}) config.Entry(p, T::BoolType).boolValue = false;
        for (P p : {P::CanShowBanner, P::CanShowInterstitial, P::CanShowRewarded}) config.Entry(p, T::BoolType).boolValue = true;
        return config;
    }

private:
    // An inactive object is switched off before it is returned, so the components a caller adds
    // land on an object that is already off.
    static engine::GameObject& Make(engine::World& w, const std::string& name, engine::GameObject* parent = nullptr,
                                    bool active = true) {
        auto& go = w.CreateObject(name, parent ? &parent->transform() : nullptr);
        if (!active) go.SetActive(false);
        return go;
    }

    // Static, because the loader calls it again on each reload; it may depend on nothing but the
    // world and the copied options.
    static void Build(engine::World& w, const SceneOptions& o) {
        // The batch opens before the first object and closes when Build returns, by which time the
        // references below are set.
        engine::World::LoadBatch batch(w);

        auto& camera = Make(w, "Main Camera");
        auto& gun = camera.AddComponent<GunSprint>();
        // The controllers share the camera object, where the controller test finds them by walking
        // the camera's components.
        camera.AddComponent<KickController>();
        camera.AddComponent<ShootingController>();
        camera.AddComponent<HunterController>();
        camera.AddComponent<KnifeController>();
        camera.AddComponent<ShurikenController>();

        auto& playerObj = Make(w, "Player");
        auto& player = playerObj.AddComponent<PlayerController>();
        player.gunSprint = &gun;
        auto& modes = Make(w, "ModesManager").AddComponent<ModesManager>();

        auto& sounds = Make(w, "Sounds");
        auto& board = sounds.AddComponent<SoundsManager>();
        board.SfxSource = &sounds.AddComponent<engine::AudioSource>();
        board.rewardClip = engine::MakeClip("reward", {0.1f});

        auto& sessionObj = Make(w, "Session");
        auto& gpm = sessionObj.AddComponent<GamePlayManager>();
        gpm.sfxAudio = &sessionObj.AddComponent<engine::AudioSource>();
        for (const char* clip : {"die1", "die2"})
            gpm.ragdollDie.push_back(engine::MakeClip(clip, {0.1f}));
        // Body and head materials with the same index form a pair, so the two lists must grow
        // together. The default of 2 gives Body0 with Head0 and Body1 with Head1.
        for (int i = 0; i < o.bodyMats; ++i) {
            auto body = std::make_shared<engine::Material>();
            body->name = "Body" + std::to_string(i);
            auto head = std::make_shared<engine::Material>();
            head->name = "Head" + std::to_string(i);
            gpm.BodyMats.push_back(body);
            gpm.HeadMats.push_back(head);
        }
        gpm._playerController = &player;
        gpm._gunSprint = &gun;
        gpm.mainCamera = &camera;
        // The rigs start switched off, so one that is on after ChangeController was switched on by
        // the session.
        gpm.GunsObject = &Make(w, "GunsObject", nullptr, false);
        auto& kick = Make(w, "KickObject", nullptr, false);
        gpm.KickObject = &kick;
        // Both models are active in their own right but stay hidden while their parent is off.
        gpm.shoeModel = &Make(w, "shoeModel", &kick);
        gpm.punchModel = &Make(w, "punchModel", &kick);
        gpm.WebObject = &Make(w, "WebObject", nullptr, false);
        gpm.HunterObject = &Make(w, "HunterObject", nullptr, false);
        gpm.KnifeObject = &Make(w, "KnifeObject", nullptr, false);
        gpm.shurikenObject = &Make(w, "shurikenObject", nullptr, false);
        gpm.UpdatePanel = &Make(w, "UpdatePanel", nullptr, false);

        auto& flowObj = Make(w, "LevelFlow");
        auto& flow = flowObj.AddComponent<UIManager>();
        gpm._uiManager = &flow;
        flow.playerController = &player;
        flow._modesManager = &modes;
        // Chooses between the in-scene objects added at the end of Build and the level assets.
        flow.PlayHeirarchyLevels = o.inScene;
        // Filled in both modes, since CurrentLevelIndex walks this list even when the levels are
        // in the scene.
        for (int i = 0; i < o.levels; ++i) flow.Levels.push_back(LevelName(i));
        flow.levelContainer = &Make(w, "Levels").transform();
        flow.Levelno = &Make(w, "Levelno").AddComponent<engine::Text>();
        flow.storeButton = &Make(w, "storeButton");
        flow.NextGunBtn = &Make(w, "NextGunBtn", nullptr, false);
        flow.StorePanel = &Make(w, "StorePanel", nullptr, false);
        flow.WinPanel = &Make(w, "WinPanel");
        flow.loadingScreen = &Make(w, "loadingScreen", nullptr, false);
        auto& gunPanel = Make(w, "gunPanel", nullptr, false);
        flow.gunPanel = &gunPanel;
        flow.GunImage = &Make(w, "GunImage", &gunPanel).AddComponent<engine::Image>();
        flow.GunOneSprit = "PumpGun";
        flow.GunTwoSprite = "MachineGun";
        flow.AkmSprite = "Akm";
        flow.BazukaSprite = "Bazooka";
        flow.inputField = &Make(w, "inputField").AddComponent<engine::InputField>();
        flow.secGunText = &Make(w, "secGunText").AddComponent<engine::Text>();
        flow.ThirdGunText = &Make(w, "ThirdGunText").AddComponent<engine::Text>();
        flow.ForthGunText = &Make(w, "ForthGunText").AddComponent<engine::Text>();
        flow.FifthGunText = &Make(w, "FifthGunText").AddComponent<engine::Text>();

        auto& rate = Make(w, "RateUsPanel", nullptr, false);
        auto& rateus = rate.AddComponent<RateUsManager>();
        for (int s = 1; s <= 5; ++s) rateus.starsObjects.emplace_back(&Make(w, "Star" + std::to_string(s), &rate));
        rateus.localReviewPanel = &Make(w, "localReviewPanel", &rate);
        // Off by itself, so showing the panel does not show it along with the other children.
        rateus.loadingImage = &Make(w, "loadingImage", &rate, false);
        rateus.finger = &Make(w, "finger", &rate);
        flow.rateus = &rateus;

        if (o.inScene) {
            auto& holder = Make(w, "InSceneLevels");
            for (int i = 0; i < o.levels; ++i) {
                // Levels start inactive, so building them does not put them all in play at once.
                auto& level = Make(w, LevelName(i), &holder, false);
                auto& data = level.AddComponent<LevelData>();
                data.canChangeColor = o.canChangeColor;
                for (int r = 0; r < o.ragdollsPerLevel; ++r) {
                    auto& ragdoll = Make(w, "Ragdoll" + std::to_string(r), &level);
                    auto& character = ragdoll.AddComponent<characterscript>();
                    character.bodyMesh = &Make(w, "Body", &ragdoll).AddComponent<engine::SkinnedMeshRenderer>();
                    character.headMesh = &Make(w, "Head", &ragdoll).AddComponent<engine::MeshRenderer>();
                    // This very list becomes the session's registry while the level is played.
                    data.Ragdolls.emplace_back(&character);
                }
                // Added in index order, so position i here and in `Levels` both mean the level
                // named by LevelName(i).
                flow.HeirarchyLevels.emplace_back(&level);
            }
        }
    }
};

} // namespace sessiontest
