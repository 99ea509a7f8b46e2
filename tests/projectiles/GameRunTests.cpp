// Projectiles in the real game: the shipped gameplay scene with Level25 loaded through the level
// flow, a bullet fired from the level's spawn point as a weapon fires it.

#include "game/attacks/Bullet.hpp"
#include "game/attacks/CollisionDetector.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/props/deformablemesh.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/render/Mesh.hpp"
#include "services/ads/InGameAd.hpp"
#include "support/GameRun.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

namespace projectiletest {
namespace {

// Gives the level's position in the content's "levels" array, counted from 0, or -1 when the name
// isn't there. A missing or malformed file makes the JSON parser throw, so it never comes back as
// -1.
int LevelIndex(const std::string& name) {
    std::ifstream in(std::string(RAGDOLL_CONTENT_DIR) + "/settings/levels.json");
    const auto levels = nlohmann::json::parse(in).at("levels");
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] == name) return static_cast<int>(i);
    return -1;
}

class ProjectileGame : public teststage::GameRun<> {
protected:
    void SetUp() override {
        GameRun::SetUp();
        game::InGameAd::ModeShown = true; // a returning player: the mode screen stays shut
        const int level = LevelIndex("Level25");
        ASSERT_GE(level, 0) << "Level25 is in the level list";
        ragdoll::LaunchOptions o;
        o.seed = 3;
        o.offline = true;
        // LevelNum holds the index in the level list, which need not match the number in the
        // level's name, hence the lookup above.
        o.prefs = {{"LevelNum", level}, {"FirstUse", 1}};
        Launch(std::move(o));
        // A fatal assertion inside Launch returns from Launch alone, so SetUp has to stop by
        // itself before it touches app.
        if (HasFatalFailure()) return;
        // Level loads run on a worker thread in real time: give each frame without one a moment.
        for (int i = 0; i < 600 && !LevelIn(); ++i) {
            // The sleep gives the worker real time, while the frame lets the game take in what has
            // been loaded. The loop ends as soon as the level is in, and 600 rounds keep a failed
            // load from hanging the test.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            app->Frame(1.0 / 60);
        }
        ASSERT_TRUE(LevelIn());
        Play(1); // the ragdolls stand
    }
    // The ragdoll list is the sign that the level is in: the session may not exist yet, or may
    // exist before its list is made or filled.
    static bool LevelIn() {
        auto* session = game::GamePlayManager::Instance.get();
        return session && session->RagDollsData && !session->RagDollsData->empty();
    }
    // Runs whole frames of a sixtieth of a second and drops any fraction, so Play(1) is 60 frames.
    void Play(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) app->Frame(1.0 / 60);
    }
    engine::World& world() { return app->world(); }

    // A copy of a projectile template at the level's spawn point, aimed at `target` and
    // launched at the guns' speed.
    engine::GameObject* FireFromSpawnPoint(const char* projectile, engine::Vec3 target) {
        engine::GameObject* spawn = world().Find("SpawnPoint");
        // An ASSERT can't be used in a function that returns a value, so each failure is recorded
        // with EXPECT and followed by a null return.
        EXPECT_TRUE(spawn);
        if (!spawn) return nullptr;
        // Turned before the copy is made, because both the copy's rotation and its launch
        // direction are read from the spawn point.
        spawn->transform().LookAt(target);
        std::string error;
        auto* loader = world().GetSystem<engine::ContentLoader>();
        engine::GameObject* tmpl = loader ? loader->Template(projectile, &error) : nullptr;
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl) return nullptr;
        engine::GameObject* copy = world().Instantiate(*tmpl, spawn->transform().position(), spawn->transform().rotation());
        copy->GetComponent<game::Bullet>()->Init(spawn->transform().forward() * 12);
        return copy;
    }
};

TEST_F(ProjectileGame, ABulletFiredIntoTheLevelKillsARagdollThroughTheHitDetector) {
    auto* session = game::GamePlayManager::Instance.get();
    // Taken before the shot, because a death removes the ragdoll from this same list.
    const size_t living = session->RagDollsData->size();
    game::characterscript* target = session->RagDollsData->at(1).get(); // the middle one
    ASSERT_TRUE(target);
    const engine::Vec3 head = target->transform().FindDeep("mixamorig:Head")->position() + engine::Vec3{0, 0.1f, 0};
    FireFromSpawnPoint("PistolBullet", head);
    Play(1);
    EXPECT_TRUE(target->IsDead);
    EXPECT_EQ(session->RagDollsData->size(), living - 1);
    EXPECT_EQ(game::GlobalThread::KilledRagDolls(), 1);
    EXPECT_TRUE(log->Contains("mixamorig:Head")) << "the detector logs the struck part";
}

TEST_F(ProjectileGame, BulletsDentTheLevelsSteelPlate) {
    engine::GameObject* plate = world().Find("DentPlateLeft");
    ASSERT_TRUE(plate);
    auto* dents = plate->GetComponent<game::deformablemesh>();
    ASSERT_TRUE(dents && dents->_mesh) << "the plate has its own copy";
    // Copied by value: the dent changes the component's mesh in place, and a reference would
    // compare the vertices with themselves.
    const std::vector<engine::Vec3> before = dents->_mesh->vertices();
    FireFromSpawnPoint("RifleBullet", plate->transform().position());
    Play(1);
    float deepest = 0;
    // Vertices are paired by index, which relies on a dent moving them without adding or
    // reordering any. The full distance is used, so the test needn't know which way the plate
    // faces.
    for (size_t i = 0; i < before.size(); ++i)
        deepest = std::max(deepest, engine::Vec3::Distance(before[i], dents->_mesh->vertices()[i]));
    EXPECT_GT(deepest, 0.02f) << "dented where the bullet struck";
}

} // namespace
} // namespace projectiletest
