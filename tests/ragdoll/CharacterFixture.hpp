#pragma once
// A world with physics, animation and a floor, one game character from the Ragdoll template
// standing on it, and the session that keeps the living ragdolls, with a recorded death sound
// and haptic.

#include "game/progress/GlobalThread.hpp"
#include "game/progress/Prefs.hpp"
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
#include "platform/core/World.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physanim/RagdollBuilder.hpp"
#include "platform/physanim/RegisterPhysAnimTypes.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/PhysicsSystem.hpp"
#include "platform/physics/RegisterPhysicsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/RegisterRenderTypes.hpp"
#include "platform/sdk/Haptics.hpp"
#include "platform/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace ragdolltest {

using namespace engine;
using namespace game;

class CharacterTest : public ::testing::Test {
protected:
    // Prefs receives only the raw pointer, so this member is the owner. Members are destroyed in
    // reverse order, so the store declared above the world outlives it.
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    World world;
    ContentLoader* loader = nullptr;
    RagdollList registry;
    GamePlayManager* session = nullptr;
    AudioSource* deathAudio = nullptr;
    // Describes the character added last: AddCharacter overwrites it, and Body reads from it.
    humanoid::RagdollParts parts;
    characterscript* character = nullptr;

    CharacterTest() {
        RegisterPhysicsTypes();
        RegisterAnimationTypes();
        RegisterPhysAnimTypes();
        RegisterRenderTypes();
        RegisterRagdollTypes();
        // The global services are swapped before any object exists, so component start-up already
        // meets the in-memory store and the recording haptics.
        Prefs::Use(store.get());
        GlobalThread::ResetStatics();
        Haptics::Install(haptics);
        AnimationLibrary::Global().SetDirectory(std::string(RAGDOLL_CONTENT_DIR) + "/animations");
        world.System<PhysicsSystem>();
        AnimationSystem::Install(world);
        loader = &ContentLoader::Install(world, std::make_shared<ContentLibrary>(RAGDOLL_CONTENT_DIR));

        // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height at which the
        // character is placed.
        GameObject& floor = world.CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});

        GameObject& sessionObject = world.CreateObject("GamePlayManager");
        session = &sessionObject.AddComponent<GamePlayManager>();
        deathAudio = &sessionObject.AddComponent<AudioSource>();
        session->sfxAudio = deathAudio;
        session->ragdollDie = {MakeClip("RagdollDie", std::vector<float>(441, 0.0f))};
        session->RagDollsData = &registry;

        character = AddCharacter({0, 0, 0});
        world.Step(1.0 / 60); // Awake and Start
    }
    // This body runs before the members are destroyed, so Prefs lets go of the store while it
    // still exists. The new recorder takes the place of this test's one in the global hook.
    ~CharacterTest() override {
        Prefs::Use(nullptr);
        Haptics::Install(std::make_shared<RecordingHaptics>());
    }

    // An instance of the Ragdoll template, registered as living.
    characterscript* AddCharacter(Vec3 at, std::string name = "Ragdoll") {
        std::string error;
        // EXPECT with an explicit null check, because ASSERT macros return void and cannot be used
        // in a function that returns a pointer.
        GameObject* tmpl = loader->Template("Ragdoll", &error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl) return nullptr;
        GameObject* root = world.Instantiate(*tmpl, at, Quat::Identity());
        root->name = std::move(name);
        parts = humanoid::FindRagdollParts(*root);
        characterscript* c = root->GetComponent<characterscript>();
        EXPECT_TRUE(c) << "the template's root carries the character";
        registry.emplace_back(c);
        return c;
    }

    // The time is rounded to whole frames: 0.3 s at 60 fps gives 18 steps.
    void Run(float realSeconds, double fps = 60) {
        for (int i = 0, n = static_cast<int>(std::lround(realSeconds * fps)); i < n; ++i) world.Step(1.0 / fps);
    }

    // Compares by identity, so a second character of the same name does not count.
    bool Registered(const characterscript* c) const {
        for (const auto& r : registry)
            if (r.get() == c) return true;
        return false;
    }

    // The index is not range-checked and must be a valid position in parts.bones.
    Rigidbody* Body(int bone) const { return parts.bones[static_cast<size_t>(bone)]->GetComponent<Rigidbody>(); }
};

} // namespace ragdolltest
