#pragma once
// The kick on the shared small stage (support/GameStage.hpp): the main camera with the kick
// controller and its limb, and a sound board whose shooting source counts what plays.

#include "game/attacks/KickController.hpp"
#include "game/attacks/StrikeLimb.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/props/RegisterPropsTypes.hpp"
#include "platform/tween/RegisterTweenTypes.hpp"
#include "support/GameStage.hpp"

#include <cmath>
#include <string>

namespace kicktest {

using namespace engine;
using namespace game;

class KickTest : public teststage::GameStage {
protected:
    KickController* kick = nullptr;
    GameObject* limb = nullptr;
    AudioSource* shooting = nullptr;

    KickTest() : GameStage({.tweens = true}) {
        RegisterTweenTypes();
        RegisterEffectsTypes();
        RegisterPropsTypes();
        TypeRegistry::Global().Ensure<KickController>();
        shooting = &BoardSource();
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

    // The punching look from its template, under the limb (the fist then strikes); null, and a
    // failed test, without the template.
    StrikeLimb* AddFist() {
        TypeRegistry::Global().Ensure<StrikeLimb>();
        GameObject* tmpl = Template("PunchFist");
        if (!tmpl) return nullptr;
        GameObject* fist = world.Instantiate(*tmpl, limb->transform().position(), limb->transform().rotation());
        fist->transform().SetParent(&limb->transform(), true);
        return fist->GetComponent<StrikeLimb>();
    }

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
