#pragma once
// Props on a small stage: a floor, a main camera, the session with the registry of living
// ragdolls, a sound board whose effects source counts what plays, the particle pools, and
// ragdolls from the Ragdoll template.

#include "game/effects/ParticleEffectManager.hpp"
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
#include "platform/audio/AudioSystem.hpp"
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
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/storage/KeyValueStore.hpp"
#include "platform/tween/RegisterTweenTypes.hpp"
#include "platform/tween/TweenSystem.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace propstest {

using namespace engine;
using namespace game;

class PropsTest : public ::testing::Test {
protected:
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    ScopedLogCapture log;
    World world;
    ContentLoader* loader = nullptr;
    RagdollList registry;
    GamePlayManager* session = nullptr;
    AudioSource* deathAudio = nullptr;
    AudioSource* sfx = nullptr;
    SoundsManager* sounds = nullptr;
    ParticleEffectManager* pools = nullptr;

    PropsTest() {
        RegisterPhysicsTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        RegisterRenderTypes();
        RegisterAudioTypes();
        RegisterTweenTypes();
        RegisterRagdollTypes();
        RegisterEffectsTypes();
        RegisterPropsTypes();
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        Haptics::Install(haptics);
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        std::string clipsError;
        EXPECT_TRUE(AudioClipLibrary::Global().LoadFolder(std::string(RAGDOLL_CONTENT_DIR) + "/audio", clipsError)) << clipsError;
        world.System<PhysicsSystem>();
        world.System<RenderSystem>();
        world.System<InputSystem>();
        world.System<TweenSystem>();
        AnimationSystem::Install(world);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));

        GameObject& floor = world.CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({60, 1, 60});

        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 2, -8});
        cameraObject.AddComponent<Camera>();

        GameObject& playerObject = world.CreateObject("Player");
        auto* player = &playerObject.AddComponent<PlayerController>();
        GameObject& sessionObject = world.CreateObject("Session");
        session = &sessionObject.AddComponent<GamePlayManager>();
        session->_playerController = player;
        deathAudio = &sessionObject.AddComponent<AudioSource>();
        session->sfxAudio = deathAudio;
        session->ragdollDie = {Clip("RagdollDie")};
        session->RagDollsData = nullptr; // no level yet: an empty registry would complete it

        GameObject& board = world.CreateObject("Sounds");
        sounds = &board.AddComponent<SoundsManager>();
        sfx = &board.AddComponent<AudioSource>();
        sounds->SfxSource = sfx;
        sounds->DoorOpen = Clip("DoorOpen");
        sounds->ConcreteBreak = Clip("ConcreteBreak");
        sounds->WoodBreak = Clip("WoodBreak");
        sounds->ToiletBreak = Clip("ToiletBreak");
        sounds->GlassBreak = Clip("GlassBreak");

        std::string error;
        GameObject* particles = loader->Template("ParticleEffects", &error);
        EXPECT_TRUE(particles) << error;
        if (particles) pools = world.Instantiate(*particles)->GetComponent<ParticleEffectManager>();
        Frame();
    }
    ~PropsTest() override {
        Prefs::Use(nullptr);
        Haptics::Install(std::make_shared<RecordingHaptics>());
        world.SetTimeScale(1);
    }

    static AudioClipRef Clip(const char* name) {
        return MakeClip(name, std::vector<float>(441, 0.0f));
    }

    // An instance of a template at a place, after a frame for its Start.
    GameObject* Spawn(const char* name, Vec3 at, Quat rotation = Quat::Identity()) {
        std::string error;
        GameObject* tmpl = loader->Template(name, &error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl) return nullptr;
        GameObject* copy = world.Instantiate(*tmpl, at, rotation);
        Frame();
        return copy;
    }

    // A ragdoll of the Ragdoll template, registered as living.
    characterscript* AddRagdoll(Vec3 at, std::string name) {
        GameObject* root = Spawn("Ragdoll", at, Quat::Euler({0, 180, 0}));
        if (!root) return nullptr;
        root->name = std::move(name);
        auto* c = root->GetComponent<characterscript>();
        registry.emplace_back(c);
        session->RagDollsData = &registry;
        return c;
    }

    std::vector<Rigidbody*> Bodies(characterscript& c) { return c.gameObject().GetComponentsInChildren<Rigidbody>(); }
    std::vector<Vec3> Velocities(characterscript& c) {
        std::vector<Vec3> v;
        for (Rigidbody* rb : Bodies(c)) v.push_back(rb->velocity());
        return v;
    }
    // Bodies whose velocity changed by more than `by` since `before`.
    int Pushed(characterscript& c, const std::vector<Vec3>& before, float by = 0.5f) {
        const std::vector<Vec3> now = Velocities(c);
        int n = 0;
        for (size_t i = 0; i < now.size() && i < before.size(); ++i) n += Vec3::Distance(now[i], before[i]) > by;
        return n;
    }

    void Frame(double dt = 1.0 / 60) { world.Step(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
};

} // namespace propstest
