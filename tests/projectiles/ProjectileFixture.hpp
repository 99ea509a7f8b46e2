#pragma once
// Projectiles on a small stage: a floor, the session with the player and the registry of living
// ragdolls, a sound board whose shooting source records what plays, the particle pools with
// their "Explosion" pool, and ragdolls from the Ragdoll template. Projectiles are copies of the
// shipped templates fired from a spawn point, as the weapons will fire them.

#include "game/attacks/Bullet.hpp"
#include "game/attacks/CollisionDetector.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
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
#include "platform/animation/Animator.hpp"
#include "platform/animation/RegisterAnimationTypes.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physanim/RegisterPhysAnimTypes.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace projectiletest {

using namespace engine;
using namespace game;

class ProjectileTest : public ::testing::Test {
protected:
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    ScopedLogCapture log;
    World world;
    ContentLoader* loader = nullptr;
    RagdollList registry;
    GamePlayManager* session = nullptr;
    PlayerController* player = nullptr;
    AudioSource* deathAudio = nullptr;
    AudioSource* shooting = nullptr;
    SoundsManager* sounds = nullptr;
    ParticleEffectManager* pools = nullptr;
    GameObject* spawnPoint = nullptr;

    ProjectileTest() {
        RegisterPhysicsTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        RegisterRenderTypes();
        RegisterRagdollTypes();
        RegisterEffectsTypes();
        RegisterPropsTypes();
        RegisterAttackTypes();
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        PlayerController::GunPowerToHit = 0;
        Haptics::Install(haptics);
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        world.System<PhysicsSystem>();
        world.System<RenderSystem>();
        world.System<InputSystem>();
        AnimationSystem::Install(world);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));

        GameObject& floor = world.CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});

        // A main camera, so pooled effects go back to their pools.
        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 1.3f, -6});
        cameraObject.AddComponent<Camera>();

        GameObject& playerObject = world.CreateObject("Player");
        player = &playerObject.AddComponent<PlayerController>();
        GameObject& sessionObject = world.CreateObject("Session");
        session = &sessionObject.AddComponent<GamePlayManager>();
        session->_playerController = player;
        deathAudio = &sessionObject.AddComponent<AudioSource>();
        session->sfxAudio = deathAudio;
        session->ragdollDie = {Clip("RagdollDie")};
        session->RagDollsData = nullptr; // no level yet: an empty registry would complete it

        GameObject& board = world.CreateObject("Sounds");
        sounds = &board.AddComponent<SoundsManager>();
        shooting = &board.AddComponent<AudioSource>();
        sounds->shootingSource = shooting;
        sounds->CannonClip = Clip("Cannon");

        std::string error;
        GameObject* effects = loader->Template("ParticleEffects", &error);
        EXPECT_TRUE(effects) << error;
        if (effects) pools = world.Instantiate(*effects)->GetComponent<ParticleEffectManager>();

        spawnPoint = &world.CreateObject("SpawnPoint");
        world.Step(1.0 / 60);
    }
    ~ProjectileTest() override {
        Prefs::Use(nullptr);
        PlayerController::GunPowerToHit = 0;
        Haptics::Install(std::make_shared<RecordingHaptics>());
    }

    static AudioClipRef Clip(const char* name) {
        return MakeClip(name, std::vector<float>(441, 0.0f));
    }

    GameObject* Template(const char* name) {
        std::string error;
        GameObject* t = loader->Template(name, &error);
        EXPECT_TRUE(t) << error;
        return t;
    }

    // An instance of the Ragdoll template, registered as living, after a frame for its Start.
    characterscript* AddRagdoll(Vec3 at, std::string name = "Ragdoll") {
        GameObject* tmpl = Template("Ragdoll");
        if (!tmpl) return nullptr;
        GameObject* root = world.Instantiate(*tmpl, at, Quat::Identity());
        root->name = std::move(name);
        auto* c = root->GetComponent<characterscript>();
        registry.emplace_back(c);
        session->RagDollsData = &registry;
        world.Step(1.0 / 60);
        return c;
    }
    static Transform& Bone(characterscript& c, const char* name) { return *c.transform().FindDeep(name); }

    // A copy of a projectile template at the spawn point, launched toward `target` at `speed`
    // as a weapon launches it (Init with the spawn point's forward axis times the speed).
    GameObject* Fire(const char* templateName, Vec3 from, Vec3 target, float speed = 12) {
        GameObject* tmpl = Template(templateName);
        if (!tmpl) return nullptr;
        spawnPoint->transform().SetPosition(from);
        spawnPoint->transform().LookAt(target);
        GameObject* copy = world.Instantiate(*tmpl, from, spawnPoint->transform().rotation());
        if (auto* bullet = copy->GetComponent<Bullet>()) bullet->Init(spawnPoint->transform().forward() * speed);
        return copy;
    }

    // A projectile copy whose contact with `part` is handed to its components directly, as the
    // physics step would, so a test decides exactly which part each hit finds.
    GameObject* Strike(const char* templateName, Transform& part) {
        GameObject* tmpl = Template(templateName);
        if (!tmpl) return nullptr;
        GameObject* copy = world.Instantiate(*tmpl, part.position() + Vec3{0, 0, -1}, Quat::Identity());
        Collision hit;
        hit.gameObject = &part.gameObject();
        hit.transform = &part;
        hit.collider = part.gameObject().GetComponent<Collider>();
        hit.rigidbody = part.gameObject().GetComponent<Rigidbody>();
        ContactPoint contact;
        contact.point = part.position();
        contact.normal = {0, 0, -1};
        contact.otherCollider = hit.collider;
        hit.contacts.push_back(contact);
        for (const auto& c : copy->components()) c->OnCollisionEnter(hit);
        return copy;
    }

    void Frame(double dt = 1.0 / 60) { world.Step(dt); }
    void Run(double seconds, double fps = 60) {
        for (int i = 0, n = static_cast<int>(seconds * fps + 0.5); i < n; ++i) world.Step(1.0 / fps);
    }
    bool Registered(const characterscript* c) const {
        for (const auto& r : registry)
            if (r.get() == c) return true;
        return false;
    }
    int DeathSounds() const { return deathAudio->playCount(); }
};

} // namespace projectiletest
