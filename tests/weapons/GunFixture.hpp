#pragma once
// The gun controller on the shared small stage (support/GameStage.hpp): the main camera carrying
// the gun controller and its spawn point, the session in the guns mode, a sound board whose
// sources count what plays, bullet templates that are plain bodies, the gun objects with their
// animators and muzzles, the cannon, and a canvas with the next-gun button and the crosshair.

#include "game/attacks/Bullet.hpp"
#include "game/attacks/Cannon.hpp"
#include "game/attacks/GunSprint.hpp"
#include "game/progress/StoreKeys.hpp"
#include "platform/animation/AnimationLibrary.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/SphereCollider.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/RegisterUiTypes.hpp"
#include "support/GameStage.hpp"

#include <string>
#include <vector>

namespace guntest {

using namespace engine;
using namespace game;

class GunTest : public teststage::GameStage {
protected:
    GunSprint* gun = nullptr;
    Transform* spawn = nullptr;
    AudioSource* shooting = nullptr;
    AudioSource* machineLoop = nullptr;
    AudioSource* akm = nullptr;
    AudioSource* bazooka = nullptr;
    AudioSource* electricLoop = nullptr;
    AudioSource* fireLoop = nullptr;
    Animator* gunAnimator = nullptr; // the equipped gun's
    ParticleSystem* laser = nullptr;
    ParticleSystem* flame = nullptr;
    ParticleSystem* charge = nullptr;
    Button* nextGun = nullptr;
    Image* crosshair = nullptr;
    std::vector<GameObject*> muzzles; // pump, machine gun, rifle, bazooka
    Cannon* cannon = nullptr;
    ParticleSystem* cannonBlast = nullptr;

    GunTest() : GameStage({.ui = true}) {
        RegisterUiTypes();
        TypeRegistry::Global().Ensure<GunSprint>();

        World::LoadBatch batch(world);
        session->CurrentGameMode = GameMode::Guns;
        session->ElectricShock = engine::AnimationLibrary::Global().Load("ElectricShock");

        shooting = &BoardSource();
        machineLoop = &BoardSource();
        akm = &BoardSource();
        bazooka = &BoardSource();
        electricLoop = &BoardSource();
        fireLoop = &BoardSource();
        sounds->shootingSource = shooting;
        sounds->machineGunSource = machineLoop;
        sounds->AKmSource = akm;
        sounds->BazukaSource = bazooka;
        sounds->electricSource = electricLoop;
        sounds->fireSource = fireLoop;
        for (AudioSource* loop : {machineLoop, electricLoop, fireLoop}) {
            loop->clip = Clip("Loop");
            loop->loop = true;
        }
        sounds->PistolClip = Clip("Pistol");
        sounds->ShotGunClip = Clip("Pump");
        sounds->AkmClip = Clip("Akm");
        sounds->BazukaLaunch = Clip("Rocket");

        // The camera looks down the +Z axis at chest height; the muzzle sits just in front of it.
        GameObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.tag = "MainCamera";
        cameraObject.transform().SetPosition({0, 1.2f, -6});
        camera = &cameraObject.AddComponent<Camera>();
        gun = &cameraObject.AddComponent<GunSprint>();
        gun->mainCamera = camera;
        gun->targetLayer = LayerMask::GetMask({"Default", "Enemy"});
        gun->ground = LayerMask::GetMask({"Default"});
        gun->_playerController = player;
        player->gunSprint = gun;
        session->_gunSprint = gun;
        spawn = &world.CreateObject("SpawnPoint", &cameraObject.transform()).transform();
        spawn->SetLocalPosition({0, -0.2f, 0.8f});
        gun->_spawnPoint = spawn;
        gun->_bulletPrefab = &BulletTemplate("PistolBullet");
        gun->_bulletPrefab2 = &BulletTemplate("PumpPellet");
        gun->_bulletPrefab3 = &BulletTemplate("MachineGunBullet");
        gun->_bulletPrefabAKM = &BulletTemplate("RifleBullet");
        gun->_bulletPrefabBazuka = &BulletTemplate("Rocket", true);

        // One gun object per gun kind, each with its animator (the cannon's on its first child).
        for (int g = 0; g < kGunTypeCount; ++g) {
            GameObject& gunObject = world.CreateObject(std::string(EnumName(static_cast<GunType>(g))), &cameraObject.transform());
            GameObject& animated =
                g == static_cast<int>(GunType::Cannon) ? world.CreateObject("Barrel", &gunObject.transform()) : gunObject;
            auto& animator = animated.AddComponent<Animator>();
            animator.SetController(g == static_cast<int>(GunType::Cannon) ? "CannonGun" : "GunRecoil");
            animator.SetEnabled(false);
            player->Guns.emplace_back(&gunObject);
        }
        for (const char* name : {"ShotGunMuzzle", "MachineGunMuzzle", "AKMGunMuzzle", "BazukaMuzzle"}) {
            GameObject& m = world.CreateObject(name, &cameraObject.transform());
            m.SetActive(false);
            muzzles.push_back(&m);
        }
        player->shotGunMuzzle = muzzles[0];
        player->machineGunMuzzle = muzzles[1];
        player->AKMGunMuzzle = muzzles[2];
        player->BazukaMuzzle = muzzles[3];
        laser = &Effect("Laser", cameraObject);
        flame = &Effect("Flame", cameraObject);
        charge = &Effect("Charge", cameraObject);
        gun->laserParticle = laser;
        gun->fireThrower = flame;
        gun->delayedFireCannon = charge;

        // The scene's cannon with its three muzzles and its blast.
        Cannon::Instance = nullptr;
        GameObject& cannonObject = world.CreateObject("Cannon", &cameraObject.transform());
        cannonObject.transform().SetLocalPosition({0, -0.3f, 1});
        cannon = &cannonObject.AddComponent<Cannon>();
        cannon->projectilePrefab = &BulletTemplate("Ball");
        for (float x : {0.0f, -0.2f, 0.2f}) {
            Transform& muzzle = world.CreateObject("Muzzle", &cannonObject.transform()).transform();
            muzzle.SetLocalPosition({x, 0, 0.3f});
            cannon->firePoint.emplace_back(&muzzle);
        }
        cannonBlast = &Effect("Blast", cannonObject);
        cannon->fireCannon = cannonBlast;

        // The HUD: the next-gun button at the bottom right and the crosshair, both 40 px boxes.
        GameObject& canvasObject = world.CreateObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        canvasObject.AddComponent<Canvas>();
        GameObject& button = world.CreateObject("NextGunBtn", &canvasObject.transform());
        Place(button, {440, 100}, {80, 40});
        button.AddComponent<Image>();
        nextGun = &button.AddComponent<Button>();
        gun->NextGunButton = nextGun;
        GameObject& cursor = world.CreateObject("Pointer2D", &canvasObject.transform());
        Place(cursor, {270, 480}, {40, 40});
        crosshair = &cursor.AddComponent<Image>();
        crosshair->raycastTarget = false;
        gun->Cursor2D = crosshair;
    }
    // The first frame: every Start (the player equips the stored gun, the floor probe runs).
    void SetUp() override { Frame(); }

    GameObject& BulletTemplate(const char* name, bool rocket = false) {
        GameObject& t = world.CreateTemplateObject(name);
        auto& body = t.AddComponent<Rigidbody>();
        body.SetUseGravity(false);
        t.AddComponent<SphereCollider>().SetRadius(0.02f);
        t.AddComponent<Bullet>().isRocket = rocket;
        return t;
    }
    ParticleSystem& Effect(const char* name, GameObject& parent) {
        auto& ps = world.CreateObject(name, &parent.transform()).AddComponent<ParticleSystem>();
        ps.playOnAwake = false;
        return ps;
    }
    // A rectangle with its bottom-left corner at `corner` in screen pixels.
    static RectTransform& Place(GameObject& object, Vec2 corner, Vec2 size) {
        auto& r = object.AddComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.sizeDelta = size;
        r.anchoredPosition = corner;
        return r;
    }

    // Equips a gun as the store or the next-gun button would (the special guns as in their modes).
    void Select(GunType type) {
        session->SpecialGuns = static_cast<int>(type) >= kRegularGunCount;
        player->CycleGun(static_cast<int>(type));
        gunAnimator = player->gunAnimator.get();
    }

    // Live copies of a bullet template made by the gun.
    std::vector<GameObject*> Copies(const char* name) const {
        std::vector<GameObject*> out;
        const std::string clone = std::string(name) + "(Clone)";
        for (GameObject* root : world.roots())
            if (!root->isTemplate() && (root->name == clone || root->name == name)) out.push_back(root);
        return out;
    }

    void Run(double seconds, double dt = 1.0 / 60) {
        for (double t = 0; t < seconds - 1e-9; t += dt) Frame(dt);
    }
};

} // namespace guntest
