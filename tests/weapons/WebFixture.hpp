#pragma once
// The grabbing weapons on a small stage: a floor, the main camera with a weapon controller, the
// session with the player and the registry of living ragdolls, a sound board that counts what
// plays, and ragdolls from the Ragdoll template standing in front of the camera.

#include "game/effects/SoundsManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/ragdoll/RegisterRagdollTypes.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "game/session/GamePlayManager.hpp"
#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/AnimationSystem.hpp"
#include "platform/animation/RegisterAnimationTypes.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physanim/RegisterPhysAnimTypes.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace weapontest {

using namespace engine;
using namespace game;

class WeaponStage : public ::testing::Test {
protected:
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    ScopedLogCapture log;
    World world;
    ContentLoader* loader = nullptr;
    RagdollList registry;
    GamePlayManager* session = nullptr;
    PlayerController* player = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GameObject* floor = nullptr;
    AudioSource* shooting = nullptr;
    AudioSource* deathAudio = nullptr;
    SoundsManager* sounds = nullptr;

    explicit WeaponStage(GameMode mode) {
        RegisterPhysicsTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        RegisterRenderTypes();
        RegisterRagdollTypes();
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        Haptics::Install(haptics);
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        world.System<PhysicsSystem>();
        world.System<RenderSystem>();
        world.System<InputSystem>();
        AnimationSystem::Install(world);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));

        floor = &world.CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>().SetSize({40, 1, 40});

        GameObject& playerObject = world.CreateObject("Player");
        player = &playerObject.AddComponent<PlayerController>();
        GameObject& sessionObject = world.CreateObject("Session");
        session = &sessionObject.AddComponent<GamePlayManager>();
        session->_playerController = player;
        session->CurrentGameMode = mode;
        deathAudio = &sessionObject.AddComponent<AudioSource>();
        session->sfxAudio = deathAudio;
        session->ragdollDie = {Clip("RagdollDie")};
        session->RagDollsData = nullptr; // no level yet: an empty registry would complete it

        GameObject& board = world.CreateObject("Sounds");
        sounds = &board.AddComponent<SoundsManager>();
        shooting = &board.AddComponent<AudioSource>();
        sounds->shootingSource = shooting;
        sounds->WebThrow = Clip("Web");
        sounds->WhipThrow = Clip("Whip");
        sounds->KnifeThrow = Clip("Knife");
    }
    ~WeaponStage() override {
        Prefs::Use(nullptr);
        Haptics::Install(std::make_shared<RecordingHaptics>());
    }

    // The camera looks down the +Z axis at head height. Made inside the weapon's load batch, so
    // the controller on it wakes with its fields set, as from content.
    void MakeCamera() {
        cameraObject = &world.CreateObject("Main Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->transform().SetPosition({0, 1.3f, -6});
        camera = &cameraObject->AddComponent<Camera>();
    }

    static AudioClipRef Clip(const char* name) {
        return MakeClip(name, std::vector<float>(441, 0.0f));
    }

    // An instance of the Ragdoll template, registered as living, and a few frames to settle.
    characterscript* AddRagdoll(Vec3 at, std::string name) {
        std::string error;
        GameObject* tmpl = loader->Template("Ragdoll", &error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl) return nullptr;
        GameObject* root = world.Instantiate(*tmpl, at, Quat::Euler({0, 180, 0}));
        root->name = std::move(name);
        auto* c = root->GetComponent<characterscript>();
        registry.emplace_back(c);
        session->RagDollsData = &registry;
        for (int i = 0; i < 10; ++i) Frame();
        return c;
    }
    static Transform& Bone(characterscript& c, const char* name) { return *c.transform().FindDeep(name); }
    // The middle of a bone's collider, where a ray is sure to meet it.
    static Vec3 Middle(Transform& bone) {
        auto* collider = bone.gameObject().GetComponent<Collider>();
        return collider ? bone.TransformPoint(collider->center()) : bone.position();
    }

    InputSystem& input() { return world.System<InputSystem>(); }
    void Frame(double dt = 1.0 / 60) { world.Step(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Press(Vec2 at) {
        input().Press(at.x, at.y);
        Frame();
    }
    void MoveTo(Vec2 at) {
        input().Move(at.x, at.y);
        Frame();
    }
    void Release(Vec2 at) {
        input().Release(at.x, at.y);
        Frame();
    }
    Vec2 ScreenOf(Vec3 worldPoint) const {
        const Vec3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }
};

} // namespace weapontest
