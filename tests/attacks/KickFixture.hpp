#pragma once
// The kick on a small stage: a floor, the main camera with the kick controller and its limb,
// the session with the player and the registry of living ragdolls, a sound board whose shooting
// source counts what plays, and ragdolls from the Ragdoll template standing in front.

#include "game/attacks/KickController.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/effects/SoundsManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
#include "game/props/RegisterPropsTypes.hpp"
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
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/storage/KeyValueStore.hpp"
#include "platform/tween/RegisterTweenTypes.hpp"
#include "platform/tween/TweenSystem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace kicktest {

using namespace engine;
using namespace game;

class KickTest : public ::testing::Test {
protected:
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    ScopedLogCapture log;
    World world;
    ContentLoader* loader = nullptr;
    RagdollList registry;
    GamePlayManager* session = nullptr;
    PlayerController* player = nullptr;
    Camera* camera = nullptr;
    KickController* kick = nullptr;
    GameObject* limb = nullptr;
    AudioSource* shooting = nullptr;
    AudioSource* deathAudio = nullptr;
    SoundsManager* sounds = nullptr;

    KickTest() {
        RegisterPhysicsTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        RegisterRenderTypes();
        RegisterTweenTypes();
        RegisterRagdollTypes();
        RegisterEffectsTypes();
        RegisterPropsTypes();
        TypeRegistry::Global().Ensure<KickController>();
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        Haptics::Install(haptics);
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        world.System<PhysicsSystem>();
        world.System<RenderSystem>();
        world.System<InputSystem>();
        world.System<TweenSystem>();
        AnimationSystem::Install(world);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));

        GameObject& floor = world.CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});

        GameObject& playerObject = world.CreateObject("Player");
        player = &playerObject.AddComponent<PlayerController>();
        GameObject& sessionObject = world.CreateObject("Session");
        session = &sessionObject.AddComponent<GamePlayManager>();
        session->_playerController = player;
        deathAudio = &sessionObject.AddComponent<AudioSource>();
        session->sfxAudio = deathAudio;
        session->ragdollDie = {Clip("RagdollDie")};
        // No level in yet: an empty registry would complete it and switch the controls off.
        session->RagDollsData = nullptr;

        GameObject& board = world.CreateObject("Sounds");
        sounds = &board.AddComponent<SoundsManager>();
        shooting = &board.AddComponent<AudioSource>();
        sounds->shootingSource = shooting;
        sounds->KickSound = Clip("Kick");
        sounds->MissinAir = Clip("Swish");

        // The camera looks down the +Z axis at head height; the limb hangs in front of it.
        World::LoadBatch batch(world); // the kick wakes with its limb set, as from content
        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 1.3f, -6});
        camera = &cameraObject.AddComponent<Camera>();
        limb = &world.CreateObject("Limb");
        limb->transform().SetPosition({0.25f, 0.9f, -4.5f});
        kick = &cameraObject.AddComponent<KickController>();
        kick->footObject = &limb->transform();
        kick->targetLayer = LayerMask::GetMask({"Default", "Enemy"});
        kick->distaceToHit = 0.3f;
        kick->_ForceApplytoRagDoll = 18;
    }
    ~KickTest() override {
        Prefs::Use(nullptr);
        Haptics::Install(std::make_shared<RecordingHaptics>());
    }

    static AudioClipRef Clip(const char* name) {
        return MakeClip(name, std::vector<float>(441, 0.0f));
    }

    // An instance of the Ragdoll template, registered as living, and a frame for its Start.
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
        world.Step(1.0 / 60);
        return c;
    }
    Transform& Bone(characterscript& c, const char* name) { return *c.transform().FindDeep(name); }

    // The finger goes down on `screen`, and lifts there a frame later.
    void TapAt(Vec2 screen) {
        auto& input = world.System<InputSystem>();
        input.Press(screen.x, screen.y);
        Frame();
        input.Release(screen.x, screen.y);
        Frame();
    }
    Vec2 ScreenOf(Vec3 worldPoint) const {
        Vec3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }
    void Frame(double dt = 1.0 / 60) { world.Step(dt); }
    // Frames until the limb is home again; the seconds it took.
    double RunUntilReady(double limit = 60) {
        double t = 0;
        while (!kick->isReady() && t < limit) {
            Frame();
            t += 1.0 / 60;
        }
        return t;
    }
};

} // namespace kicktest
