#pragma once
// Props on the shared small stage (support/GameStage.hpp): a main camera, a sound board whose
// effects source counts what plays, the clips of the content and the particle pools.

#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/props/RegisterPropsTypes.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/tween/RegisterTweenTypes.hpp"
#include "support/GameStage.hpp"

#include <string>
#include <vector>

namespace propstest {

using namespace engine;
using namespace game;

class PropsTest : public teststage::GameStage {
protected:
    AudioSource* sfx = nullptr;
    ParticleEffectManager* pools = nullptr;

    PropsTest() : GameStage({.floorSize = 60, .tweens = true}) {
        RegisterAudioTypes();
        RegisterTweenTypes();
        RegisterEffectsTypes();
        RegisterPropsTypes();
        std::string clipsError;
        EXPECT_TRUE(AudioClipLibrary::Global().LoadFolder(std::string(RAGDOLL_CONTENT_DIR) + "/audio", clipsError)) << clipsError;

        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 2, -8});
        cameraObject.AddComponent<Camera>();

        sfx = &BoardSource();
        sounds->SfxSource = sfx;
        sounds->DoorOpen = Clip("DoorOpen");
        sounds->ConcreteBreak = Clip("ConcreteBreak");
        sounds->WoodBreak = Clip("WoodBreak");
        sounds->ToiletBreak = Clip("ToiletBreak");
        sounds->GlassBreak = Clip("GlassBreak");

        if (GameObject* particles = Template("ParticleEffects"))
            pools = world.Instantiate(*particles)->GetComponent<ParticleEffectManager>();
        Frame();
    }
    ~PropsTest() override { world.SetTimeScale(1); }

    // An instance of a template at a place, after a frame for its Start.
    GameObject* Spawn(const char* name, Vec3 at, Quat rotation = Quat::Identity()) {
        GameObject* tmpl = Template(name);
        if (!tmpl) return nullptr;
        GameObject* copy = world.Instantiate(*tmpl, at, rotation);
        Frame();
        return copy;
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

    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
};

} // namespace propstest
