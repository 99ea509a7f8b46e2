#pragma once
// The grabbing and throwing weapons on the shared small stage (support/GameStage.hpp): the
// session in the weapon's mode, a sound board whose shooting source counts what plays, and the
// main camera that carries the weapon's controller.

#include "platform/physics/Collider.hpp"
#include "support/GameStage.hpp"

#include <string>

namespace weapontest {

using namespace engine;
using namespace game;

class WeaponStage : public teststage::GameStage {
protected:
    GameObject* cameraObject = nullptr;
    AudioSource* shooting = nullptr;

    explicit WeaponStage(GameMode mode) {
        session->CurrentGameMode = mode;
        shooting = &BoardSource();
        sounds->shootingSource = shooting;
        sounds->WebThrow = Clip("Web");
        sounds->WhipThrow = Clip("Whip");
        sounds->KnifeThrow = Clip("Knife");
    }

    // The camera looks down the +Z axis at head height. Made inside the weapon's load batch, so
    // the controller on it wakes with its fields set, as from content.
    void MakeCamera() {
        cameraObject = &world.CreateObject("Main Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->transform().SetPosition({0, 1.3f, -6});
        camera = &cameraObject->AddComponent<Camera>();
    }

    // An instance of the Ragdoll template, registered as living, and a few frames to settle.
    characterscript* AddRagdoll(Vec3 at, std::string name) { return GameStage::AddRagdoll(at, std::move(name), 10); }
    // The middle of a bone's collider, where a ray is sure to meet it.
    static Vec3 Middle(Transform& bone) {
        auto* collider = bone.gameObject().GetComponent<Collider>();
        return collider ? bone.TransformPoint(collider->center()) : bone.position();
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
};

} // namespace weapontest
