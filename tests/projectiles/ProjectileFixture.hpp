#pragma once
// Projectiles on the shared small stage (support/GameStage.hpp): a main camera, a sound board
// whose shooting source records what plays, the particle pools with their "Explosion" pool and
// a spawn point. Projectiles are copies of the shipped templates fired from the spawn point, as
// the weapons fire them.

#include "game/attacks/Bullet.hpp"
#include "game/attacks/CollisionDetector.hpp"
#include "game/attacks/RegisterAttackTypes.hpp"
#include "game/effects/ParticleEffectManager.hpp"
#include "game/effects/RegisterEffectsTypes.hpp"
#include "game/props/RegisterPropsTypes.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Collision.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "support/GameStage.hpp"

#include <string>

namespace projectiletest {

using namespace engine;
using namespace game;

class ProjectileTest : public teststage::GameStage {
protected:
    AudioSource* shooting = nullptr;
    ParticleEffectManager* pools = nullptr;
    GameObject* spawnPoint = nullptr;

    ProjectileTest() {
        RegisterEffectsTypes();
        RegisterPropsTypes();
        RegisterAttackTypes();

        // A main camera, so pooled effects go back to their pools.
        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 1.3f, -6});
        cameraObject.AddComponent<Camera>();

        shooting = &BoardSource();
        sounds->shootingSource = shooting;
        sounds->CannonClip = Clip("Cannon");

        if (GameObject* effects = Template("ParticleEffects"))
            pools = world.Instantiate(*effects)->GetComponent<ParticleEffectManager>();

        spawnPoint = &world.CreateObject("SpawnPoint");
        Frame();
    }

    // An instance of the Ragdoll template facing the way it was made, registered as living, after
    // a frame for its Start.
    characterscript* AddRagdoll(Vec3 at, std::string name = "Ragdoll") {
        return GameStage::AddRagdoll(at, std::move(name), 1, Quat::Identity());
    }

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
