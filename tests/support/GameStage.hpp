#pragma once
// The small stage the game's tests play on: a world with physics, rendering, input and the
// animators, the content loader on the shipped content, an in-memory store, recorded haptics,
// a floor, the session with the player controller and the registry of living ragdolls (no level
// yet), a sound board with no sources, and ragdolls from the Ragdoll template. A suite's fixture
// derives from it and adds its camera, its weapon and the sources it listens to.

// What the stage is made of, for the tests on it too.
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
#include <vector>

namespace teststage {

struct StageOptions {
    float floorSize = 40; // metres along each side of the floor's top at height 0
    bool tweens = false;  // the tween system (camera shakes, the head's turn)
    bool ui = false;      // the UI system (buttons, images under the pointer)
};

class GameStage : public ::testing::Test {
protected:
    std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::InMemory();
    std::shared_ptr<engine::RecordingHaptics> haptics = std::make_shared<engine::RecordingHaptics>();
    engine::ScopedLogCapture log;
    engine::World world;
    engine::ContentLoader* loader = nullptr;
    game::RagdollList registry;
    engine::GameObject* floor = nullptr;
    game::GamePlayManager* session = nullptr;
    game::PlayerController* player = nullptr;
    engine::AudioSource* deathAudio = nullptr; // the session's death sounds
    game::SoundsManager* sounds = nullptr;     // on the object "Sounds"; no sources of its own
    engine::Camera* camera = nullptr;          // the fixture's main camera, when it makes one

    explicit GameStage(StageOptions options = {});
    ~GameStage() override;

    // A silent clip of 10 ms.
    static engine::AudioClipRef Clip(const char* name) { return engine::MakeClip(name, std::vector<float>(441, 0.0f)); }
    // A source on the sound board, counting what it plays.
    engine::AudioSource& BoardSource() { return sounds->gameObject().AddComponent<engine::AudioSource>(); }

    // A template of the shipped content (a failed test when it does not load).
    engine::GameObject* Template(const char* name);
    // An instance of the Ragdoll template, registered as living, and frames for its Start and
    // to settle.
    game::characterscript* AddRagdoll(engine::Vec3 at, std::string name, int settleFrames = 1,
                                      engine::Quat facing = engine::Quat::Euler({0, 180, 0}));
    static engine::Transform& Bone(game::characterscript& c, const char* name) { return *c.transform().FindDeep(name); }

    void Frame(double dt = 1.0 / 60) { world.Step(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    engine::InputSystem& input() { return world.System<engine::InputSystem>(); }
    // The finger goes down on `screen`, and lifts there a frame later.
    void TapAt(engine::Vec2 screen) {
        input().Press(screen.x, screen.y);
        Frame();
        input().Release(screen.x, screen.y);
        Frame();
    }
    // A HUD control with an image, `size` pixels with its lower left corner at `corner`, on a
    // canvas of its own (the UI system is started if the stage has none).
    engine::GameObject& AddHudControl(const char* name, engine::Vec2 corner, engine::Vec2 size);
    // Where the camera shows a world point, in screen pixels.
    engine::Vec2 ScreenOf(engine::Vec3 worldPoint) const {
        const engine::Vec3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }
};

} // namespace teststage
