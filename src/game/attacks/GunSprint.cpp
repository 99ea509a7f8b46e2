/*
 * Turns the pointer into gunfire: each frame the selected gun picks one handler, which reads
 * presses, holds and releases and fires bullets, cannon balls or one of two beams. Bullet guns
 * copy a prefab at the spawn point and give the copy its speed. The beams aim the inherited grab
 * state in Update, act on the target in FixedUpdate, and on release deal with the target first and
 * then retract, which clears it. Repeated and delayed work runs in routines that test member flags
 * after each wait, so changing a flag is how a run is stopped. ResetData ends machine-gun fire and
 * both beams, and the aim must move again before the guns that wait for it resume.
 */
#include "game/attacks/GunSprint.hpp"

#include "game/attacks/AttackHost.hpp"
#include "game/attacks/Bullet.hpp"
#include "game/attacks/Cannon.hpp"
#include "game/attacks/HitFeedback.hpp"
#include "game/attacks/ReachSteps.hpp"

#include "game/effects/SoundsManager.hpp"
#include "game/modes/PlayerController.hpp"
#include "game/progress/GameTypes.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/LineRenderer.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/tween/TweenAnimation.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UiSystem.hpp"

#include <string_view>

namespace game {

namespace {

constexpr float kMachineGunStep = 0.2f; // game seconds between machine-gun bullets
constexpr float kBurstStep = 0.05f;     // game seconds between the rifle's three bullets
constexpr int kBurstShots = 3;
constexpr float kCannonHold = 0.5f;             // game seconds of hold that charge the triple shot
constexpr float kPelletYaw = 0.6f;              // degrees about the world vertical
constexpr float kPelletPitch = 10.0f;           // degrees about the world X axis
constexpr float kRestRange = GrabCycle::kRange; // the aim ray's length when nothing is held
// Also serves as the mark that a body already burns: PutFireOnObject compares the count with it
// before showing a hit. It lies far above the 5 that the kill check tests against.
constexpr int kBurningCount = 1000;             // a burning character dies at its next kill check
constexpr float kBurnDelay = 1.0f;              // real seconds from the flame to the death

// Tells a target tagged as the whole character from a single limb or a prop; the two are burned
// and released in different ways.
bool IsWholeCharacterTag(const engine::GameObject& object) { return object.CompareTag("Enemy") || object.CompareTag("FakeTag"); }

GunType SelectedGun() { return static_cast<GunType>(PlayerController::CurrentSelectedGun()); }

SoundsManager* Sounds() { return SoundsManager::Instance.get(); }

} // namespace

// The three fields with a spelled-out type are inherited from GrabCycle. In C++ the address of an
// inherited member has the base's pointer-to-member type, so the type is given to let it convert
// to a GunSprint one.
void GunSprint::Reflect(engine::TypeBuilder<GunSprint>& t) {
    t.Field("_bulletPrefab", &GunSprint::_bulletPrefab);
    t.Field("_bulletPrefab2", &GunSprint::_bulletPrefab2);
    t.Field("_bulletPrefab3", &GunSprint::_bulletPrefab3);
    t.Field("_bulletPrefabAKM", &GunSprint::_bulletPrefabAKM);
    t.Field("_bulletPrefabBazuka", &GunSprint::_bulletPrefabBazuka);
    t.Field("_spawnPoint", &GunSprint::_spawnPoint);
    t.Field("_bulletSpeed", &GunSprint::_bulletSpeed);
    t.Field("_playerController", &GunSprint::_playerController);
    t.Field("NextGunButton", &GunSprint::NextGunButton);
    t.Field("Cursor2D", &GunSprint::Cursor2D);
    t.Field("CameraEffect", &GunSprint::CameraEffect);
    t.Field("delayedFireCannon", &GunSprint::delayedFireCannon);
    t.Field("laserParticle", &GunSprint::laserParticle);
    t.Field("laserBeam", &GunSprint::laserBeam);
    t.Field("laserMuzzle", &GunSprint::laserMuzzle);
    t.Field<engine::Ref<engine::Camera>>("mainCamera", &GunSprint::mainCamera);
    t.Field<float>("maxRange", &GunSprint::maxRange);
    t.Field("WebForce", &GunSprint::WebForce);
    t.Field<engine::LayerMask>("targetLayer", &GunSprint::targetLayer);
    t.Field("ground", &GunSprint::ground);
    t.Field("fireThrower", &GunSprint::fireThrower);
    t.Method("ResetData", &GunSprint::ResetData);
    t.Method("ResetHoldTime", &GunSprint::ResetHoldTime);
    t.Method("SetTargetPosition", &GunSprint::SetTargetPosition);
    t.Method("DetectFrontObject", &GunSprint::DetectFrontObject);
}

// --- shared state -----------------------------------------------------------------------------

bool GunSprint::inGunsMode() const { return AttackHost::InMode(world(), GameMode::Guns) != nullptr; }

// Without a player controller the controls count as on.
bool GunSprint::controlsOff() const { return _playerController && _playerController->IsGameOver; }

engine::Animator* GunSprint::gunAnimator() const { return _playerController ? _playerController->gunAnimator.get() : nullptr; }

bool GunSprint::pointerOverUi() { return PointerOwnedByUi(world()); }

// --- lifecycle ----------------------------------------------------------------------------------

void GunSprint::Start() {
    // An assigned camera wins, then one on this object, then the world's main camera.
    if (!mainCamera) mainCamera = GetComponent<engine::Camera>();
    if (!mainCamera) mainCamera = engine::Camera::main(world());
    // Done before any grab, because a dragged limb is kept above the floor height found here.
    DetectFrontObject();
}

// This overload hides the base's two-argument one, so the call has to name GrabCycle.
void GunSprint::DetectFrontObject() { GrabCycle::DetectFrontObject(transform(), ground); }

// --- every frame ----------------------------------------------------------------------------------

void GunSprint::Update() {
    if (!inGunsMode() || controlsOff()) return;
    const GunType gun = SelectedGun();
    // The flag belongs to the machine gun. Clearing it on a gun change makes a running
    // MachineGunFire end at its next test.
    if (gun != GunType::MachineGun) isPressed = false;
    switch (gun) {
    case GunType::Electric: ElectricHandling(); return;
    case GunType::Fire: FlameHandling(); return;
    case GunType::Cannon: CannonHandling(); return;
    default: RegularGuns(); return;
    }
}

void GunSprint::RegularGuns() {
    auto& input = world().System<engine::InputSystem>();
    const GunType gun = SelectedGun();
    if (pointerOverUi()) return;

    engine::Image* buttonImage = NextGunButton ? NextGunButton->gameObject().GetComponent<engine::Image>() : nullptr;
    // With the crosshair over the next-gun button no regular gun fires, and a running machine gun
    // is stopped here, since the return below skips the release handling.
    if (AreImagesOverlapping(buttonImage, Cursor2D.get())) {
        if (machineGunFire) {
            machineGunFire = machineGunFireStarted = false;
            if (SoundsManager* s = Sounds()) s->PlayMachineSound(false);
            SetGunAnimatorEnabled(false);
        }
        return;
    }

    // A press held while the aim had not moved yet starts firing once it has.
    if (gun == GunType::MachineGun && !machineGunFire && isPressed && IsCurserMoved) {
        if (reset) return;
        // Both flags rise together: the first keeps the routine looping, the second keeps the
        // press handling below from starting another routine.
        machineGunFire = machineGunFireStarted = true;
        if (SoundsManager* s = Sounds()) s->PlayMachineSound(true);
        currentBullet = _bulletPrefab3;
        engine::Log::Info("Auto Calling");
        StartRoutine(MachineGunFire());
    }

    // The pump and the pistol shoot on release, not on the press. The rifle and the bazooka pass
    // through the default case and have their own release tests further down.
    if (input.GetMouseButtonUp(0) && !controlsOff()) {
        switch (gun) {
        case GunType::Pump:
            FirePumpSpread();
            if (_playerController) MuzzleOn(_playerController->shotGunMuzzle);
            KickTheGun();
            if (SoundsManager* s = Sounds()) s->PlayShotGunSound();
            break;
        case GunType::MachineGun: currentBullet = _bulletPrefab3; break;
        case GunType::Pistol:
            currentBullet = _bulletPrefab;
            Fire(_bulletPrefab);
            KickTheGun();
            if (SoundsManager* s = Sounds()) s->PlayPistalSound();
            break;
        default: break;
        }
        // The routine is not stopped directly: it sees the cleared flag when its current wait
        // ends, at most 0.2 game seconds later.
        machineGunFire = machineGunFireStarted = false;
        if (SoundsManager* s = Sounds()) s->PlayMachineSound(false);
    }

    if (!isPressed && input.GetMouseButtonDown(0) && !controlsOff() && gun == GunType::MachineGun && !machineGunFireStarted) {
        reset = false;
        isPressed = true;
        if (!IsCurserMoved) return;
        currentBullet = _bulletPrefab3;
        machineGunFire = machineGunFireStarted = true;
        if (SoundsManager* s = Sounds()) s->PlayMachineSound(true);
        engine::Log::Info("Mouse Down Calling");
        StartRoutine(MachineGunFire());
    } else if (!machineGunFireStarted && gun == GunType::MachineGun) {
        // Reached while the machine gun is not firing, including the very frame of a release,
        // because the code above has just cleared machineGunFireStarted. The gun's animation
        // therefore stops at once.
        SetGunAnimatorEnabled(false);
        isPressed = false;
    }

    if (input.GetMouseButtonUp(0) && !controlsOff() && gun == GunType::AKm) {
        currentBullet = _bulletPrefabAKM;
        if (pointerOverUi()) return;
        // A release during a burst is ignored. The shots leave at about 0, 0.05 and 0.1 game
        // seconds and the flag drops at about 0.15, so that is the shortest gap between two
        // bursts.
        if (!isCounting) StartRoutine(fourBulletRow());
    }

    if (input.GetMouseButtonUp(0) && !controlsOff() && gun == GunType::Bazooka && !pointerOverUi()) {
        currentBullet = _bulletPrefabBazuka;
        // The flag is raised by the rifle's burst, not by the rocket, so a rocket waits for a
        // running burst but not for an earlier rocket.
        if (!isCounting) StartRoutine(LaunchRocket());
        RestartCameraEffect();
    }
}

// --- shots ---------------------------------------------------------------------------------------

engine::GameObject* GunSprint::Fire(const engine::Ref<engine::GameObject>& bullet) {
    // The rotation is read on the next line, before FireRotated makes its own check.
    if (!_spawnPoint) return nullptr;
    return FireRotated(bullet, _spawnPoint->rotation());
}

engine::GameObject* GunSprint::FireRotated(const engine::Ref<engine::GameObject>& bullet, engine::Quat rotation) {
    if (!bullet || !_spawnPoint) return nullptr;
    engine::GameObject* copy = world().Instantiate(*bullet, _spawnPoint->position(), rotation);
    if (!copy) return nullptr;
    // The velocity points along the copy's own forward axis: with no rotation and a speed of 20 it
    // is (0, 0, 20). A prefab without a Bullet is still spawned and returned, just not launched.
    if (auto* shot = copy->GetComponent<Bullet>()) shot->Init((rotation * engine::Vec3{0, 0, 1}) * _bulletSpeed);
    return copy;
}

void GunSprint::FirePumpSpread() {
    if (!_spawnPoint) return;
    currentBullet = _bulletPrefab2;
    std::vector<engine::GameObject*> pellets{Fire(_bulletPrefab2)};
    const engine::Quat spawn = _spawnPoint->rotation();
    // One straight pellet and these four make five. With the gun along world Z they leave 0.6
    // degrees to either side and 10 degrees above and below the centre line.
    const engine::Quat spread[] = {
        engine::Quat::AngleAxis(kPelletYaw, engine::Vec3::Up()),
        engine::Quat::AngleAxis(-kPelletYaw, engine::Vec3::Up()),
        engine::Quat::AngleAxis(-kPelletPitch, engine::Vec3::Right()),
        engine::Quat::AngleAxis(kPelletPitch, engine::Vec3::Right()),
    };
    // The spread is multiplied on the left, so it turns the already aimed rotation about the
    // world's axes. On the right it would turn about the gun's own axes.
    for (const engine::Quat& q : spread) pellets.push_back(FireRotated(_bulletPrefab2, q * spawn));
    // The pellets start from one point, overlapping: left to collide they would knock each other
    // off their lines and count each other as hits (and so be cleared before reaching anything).
    std::vector<engine::Collider*> colliders;
    // A pellet that could not be spawned is null in the list and is skipped.
    for (engine::GameObject* pellet : pellets)
        if (pellet)
            for (engine::Collider* c : pellet->GetComponentsInChildren<engine::Collider>()) colliders.push_back(c);
    // Starting j after i visits each pair once and never pairs a collider with itself: five
    // pellets with one collider each give 10 pairs.
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size(); ++j) engine::Physics::IgnoreCollision(*colliders[i], *colliders[j]);
}

void GunSprint::KickTheGun() {
    if (engine::Animator* animator = gunAnimator()) {
        // Has to come before Play, since the idle machine gun and ResetData leave the animator
        // switched off.
        animator->SetEnabled(true);
        animator->Play(0);
    }
    if (AttackHost* session = AttackHost::Of(world()))
        if (engine::Animator* cameraAnimator = session->CameraAnimator()) cameraAnimator->SetTrigger("shoot");
}

void GunSprint::MuzzleOn(const engine::Ref<engine::GameObject>& muzzle) {
    if (muzzle) muzzle->SetActive(true);
}

void GunSprint::SetGunAnimatorEnabled(bool on) {
    if (engine::Animator* animator = gunAnimator()) animator->SetEnabled(on);
}

void GunSprint::SetGunBool(const char* name, bool value) {
    if (engine::Animator* animator = gunAnimator()) animator->SetBool(name, value);
}

void GunSprint::RestartCameraEffect() {
    if (CameraEffect) CameraEffect->DORestart();
}

engine::Routine GunSprint::MachineGunFire() {
    // The conditions are tested before each bullet, so the first one leaves without a wait: fire
    // kept up for 0.5 game seconds gives bullets at about 0, 0.2 and 0.4. Whichever condition ends
    // the loop, ResetData follows.
    while (machineGunFire && !controlsOff() && !signal && isPressed) {
        Fire(currentBullet);
        if (_playerController) MuzzleOn(_playerController->machineGunMuzzle);
        SetGunAnimatorEnabled(true);
        co_await engine::Wait::Seconds(kMachineGunStep);
    }
    ResetData();
}

engine::Routine GunSprint::fourBulletRow() {
    isCounting = true;
    for (int shot = 0; shot < kBurstShots; ++shot) {
        // The flag must drop on this early exit too, or no later release could start a burst.
        if (signal) {
            isCounting = false;
            co_return;
        }
        Fire(currentBullet);
        if (_playerController) MuzzleOn(_playerController->AKMGunMuzzle);
        KickTheGun();
        if (SoundsManager* s = Sounds()) s->PlayAKMShot();
        co_await engine::Wait::Seconds(kBurstStep);
    }
    isCounting = false;
}

engine::Routine GunSprint::LaunchRocket() {
    Fire(currentBullet);
    if (_playerController) MuzzleOn(_playerController->BazukaMuzzle);
    KickTheGun();
    if (SoundsManager* s = Sounds()) s->BazukaFire();
    // Nothing is waited for, but without a co_return the function would not be a coroutine and
    // would have no Routine to return.
    co_return;
}

// --- the cannon ----------------------------------------------------------------------------------

void GunSprint::CannonHandling() {
    // Over the UI, or before the aim has moved, hold time does not grow and a pending shot stays
    // pending.
    if (!IsCurserMoved || pointerOverUi()) return;
    auto& input = world().System<engine::InputSystem>();
    if (input.GetMouseButtonUp(0)) {
        holdTime = 0;
        conditionMet = false;
        isFiringCannon = true;
        if (delayedFireCannon) delayedFireCannon->Stop();
    } else if (input.GetMouseButton(0)) {
        holdTime += world().time().deltaTime;
        // A hold of 0.3 seconds ends in a single ball; at 0.5 the condition is met and the release
        // fires three.
        if (holdTime >= kCannonHold) conditionMet = true;
        // isFiringMultipleCannon latches the charge, so its effect starts once per hold. It also
        // carries the choice to the release, where conditionMet has already been cleared.
        if (conditionMet && !isFiringMultipleCannon) {
            if (delayedFireCannon) delayedFireCannon->Play();
            isFiringMultipleCannon = true;
            SetGunBool("CannonMultiple", true);
        } else {
            // Runs on the other held frames, also after the charge, so both animator flags can be
            // set by the time of a triple shot. That is why that branch clears both.
            SetGunBool("CannonSingle", true);
        }
    }
    // The flag comes from the release above or from SetTargetPosition, and is lowered before
    // firing so that one request gives one shot.
    if (!isFiringCannon) return;
    isFiringCannon = false;
    if (isFiringMultipleCannon) {
        isFiringMultipleCannon = false;
        SetGunBool("CannonSingle", false);
        SetGunBool("CannonMultiple", false);
        FireCannonBalls(true);
    } else {
        SetGunBool("CannonSingle", false);
        FireCannonBalls(false);
    }
    RestartCameraEffect();
}

// Adds a frame's time per call, so calling it more than once a frame shortens the hold. Once the
// threshold is reached it stays true until conditionMet is cleared.
bool GunSprint::CheckHoldTime(float threshold) {
    holdTime += world().time().deltaTime;
    if (holdTime >= threshold) {
        conditionMet = true;
        return true;
    }
    return conditionMet;
}

// A charge already latched in isFiringMultipleCannon is kept, so the next shot is still the triple
// one.
void GunSprint::ResetHoldTime() {
    holdTime = 0;
    conditionMet = false;
}

// Only requests a shot: CannonHandling fires it the next time it gets past its own checks, single
// or triple by the latched charge.
void GunSprint::SetTargetPosition() { isFiringCannon = true; }

void GunSprint::FireCannonBalls(bool three) {
    Cannon* cannon = Cannon::Instance.get();
    if (!cannon) {
        engine::Log::Warning("GunSprint: no cannon in the scene to fire");
        return;
    }
    if (three) cannon->FireMultipleCannon();
    else cannon->FireCannon();
}

// --- the next-gun button and the crosshair ---------------------------------------------------------

bool GunSprint::AreImagesOverlapping(engine::Image* image1, engine::Image* image2) {
    // A missing image or rectangle counts as no overlap, so without a next-gun button the guns
    // keep firing.
    if (!image1 || !image2) return false;
    auto* r1 = image1->gameObject().GetComponent<engine::RectTransform>();
    auto* r2 = image2->gameObject().GetComponent<engine::RectTransform>();
    if (!r1 || !r2) return false;
    const auto c1 = r1->GetWorldCorners();
    const auto c2 = r2->GetWorldCorners();
    // Corner 0 is taken as the smallest x and y and corner 2 as the largest, which holds for
    // rectangles that are not rotated.
    const float ax = c1[0].x, ay = c1[0].y, aw = c1[2].x - c1[0].x, ah = c1[2].y - c1[0].y;
    const float bx = c2[0].x, by = c2[0].y, bw = c2[2].x - c2[0].x, bh = c2[2].y - c2[0].y;
    // The comparisons are strict, so rectangles that only touch do not overlap: spans 0 to 10 and
    // 10 to 20 fail on 10 < 10.
    return bx < ax + aw && ax < bx + bw && ay < by + bh && by < ay + ah;
}

// --- the electric gun ------------------------------------------------------------------------------

void GunSprint::Aim(bool cast) {
    AimRay(world(), cast);
    // Without a cast maxRange is the distance of the held limb and must stay; resetting it would
    // throw the limb out to the full 30.
    if (cast && !currentTarget) maxRange = kRestRange; // a miss while nothing is held
}

void GunSprint::ElectricHandling() {
    switch (AskOfPointer(world(), !isWebbing && !isWebRetracting)) {
    case PointerAsk::Release: SetWebPosition_Web(); break;
    case PointerAsk::Hold:
        if (IsCurserMoved)
            if (SoundsManager* s = Sounds()) s->PlayElectricSound(true);
        UpdateTargetPosition_Web();
        ThrowWeb();
        break;
    case PointerAsk::Nothing: break;
    }
    // Only a release raises isWebbing, so the rest runs once per release, in the same frame.
    if (!isWebbing) return;
    if (grabbing) {
        // The aim of a holding beam is not cast and leaves no current target, so the held object
        // is put back for the pull to act on.
        currentTarget = grabbedObject;
        grabbing = false;
        maxRange = kRestRange;
    }
    MoveKickTowardsTarget_Web();
    isWebbing = false;
}

void GunSprint::SetWebPosition_Web() {
    // A held limb keeps its distance and follows the pointer, so the ray is cast only when nothing
    // is held.
    Aim(!grabbing);
    isWebbing = true;
}

void GunSprint::UpdateTargetPosition_Web() { Aim(!grabbing); }

void GunSprint::ThrowWeb() {
    // Starts the particles once per hold; the retract routine clears the flag for the next one.
    if (webThrowAnimatorBool) return;
    webThrowAnimatorBool = true;
    if (laserParticle) laserParticle->Play();
}

void GunSprint::MoveKickTowardsTarget_Web() { HandleWebMovement(transform().position()); }

void GunSprint::GrabObject() {
    const AttackHost* session = AttackHost::Of(world());
    // Called on every physics step of a hold, so one call both takes hold and, later, drags.
    // Without a session the shock animation set is null.
    Grab(transform(), GrabRules::Electric(session ? session->ElectricShockSet() : nullptr));
}

engine::Routine GunSprint::RetractKickObject_Web() {
    if (SoundsManager* s = Sounds()) s->PlayElectricSound(false);
    currentTarget = nullptr;
    webThrowAnimatorBool = false;
    isWebRetracting = false;
    if (laserParticle) laserParticle->Stop();
    maxRange = kRestRange;
    co_await engine::Wait::NextFrame();
}

// --- the flame thrower -----------------------------------------------------------------------------

void GunSprint::FlameHandling() {
    auto& input = world().System<engine::InputSystem>();
    // Only a fresh press lights the flame. After RetractFlame has cleared onFire, a button that is
    // still down does not burn anything.
    if (input.GetMouseButtonDown(0)) onFire = true;
    switch (AskOfPointer(world(), !isWebbing && !isWebRetracting)) {
    case PointerAsk::Release: SetFirePosition(); break;
    case PointerAsk::Hold:
        if (IsCurserMoved && onFire)
            if (SoundsManager* s = Sounds()) s->PlayfireSound(true);
        UpdateFirePosition();
        ThrowFire();
        break;
    case PointerAsk::Nothing: break;
    }
    if (!isWebbing) return;
    if (onFire) {
        // Replaces what the release ray hit with the held object. If there is none, ResolveRelease
        // has no body to handle and just retracts the flame.
        currentTarget = grabbedObject;
        grabbing = false;
        maxRange = kRestRange;
    }
    MoveFireTowardsTarget();
    isWebbing = false;
}

void GunSprint::SetFirePosition() {
    // Casts even if something is held, because the flame burns whatever is under the aim and does
    // not drag it.
    Aim(true);
    isWebbing = true;
}

void GunSprint::UpdateFirePosition() {
    if (onFire) Aim(true);
}

void GunSprint::ThrowFire() {
    if (!onFire || webThrowAnimatorBool) return;
    webThrowAnimatorBool = true;
    if (fireThrower) fireThrower->Play();
}

void GunSprint::MoveFireTowardsTarget() { HandleFireMovement(transform().position()); }

void GunSprint::PutFireOnObject() {
    if (!currentTarget) return;
    engine::GameObject& target = currentTarget->gameObject();
    prop::HitInteractive(target);
    if (prop::Break(target) || prop::Explode(target)) return;
    prop::HitInteractive(target);
    // Tested again because the prop reactions above may have taken the target away.
    if (!currentTarget) return;

    characterscript* character = CharacterOf(currentTarget.get());
    // A target with a whole-character tag only catches fire: it gets no count, hit effect or timed
    // death here.
    if (IsWholeCharacterTag(target)) {
        if (character) character->OnCharacterFire();
        return;
    }
    // Set to null for a target without a character, so the root of an earlier one is not kept.
    parent = character ? &character->gameObject() : nullptr;
    if (!character) return;
    engine::Transform& root = character->transform();
    // The child count is checked first, as the third child may not exist. A root without an
    // animator there is not burned.
    if (root.childCount() <= 2 || !root.GetChild(2)->gameObject().GetComponent<engine::Animator>()) return;
    if (character->fullbodyCount != kBurningCount) // catching fire is the flame's hit; holding on is not another
        ShowHit(world(), *currentTarget, currentTarget->position(), {.strength = 0.7f, .dust = false});
    character->OnCharacterFire();
    // Must follow the test above: a count of 2 shows the hit on the first step, and the 1000
    // written here keeps the next steps from showing it again.
    character->fullbodyCount = kBurningCount;
    StartRoutine(WaitForDeadWithFire(character));
    StartRoutine(BurnCharecter(character->BodyMaterial()));
    StartRoutine(BurnCharecter(character->HeadMaterial()));
}

// The reference is taken by value so the coroutine owns a copy during the wait. The wait is in
// real seconds, so slowed game time does not delay the death.
engine::Routine GunSprint::WaitForDeadWithFire(engine::Ref<characterscript> charscript) {
    co_await engine::Wait::RealSeconds(kBurnDelay);
    CheckDead(charscript.get());
}

engine::Routine GunSprint::BurnCharecter(std::shared_ptr<engine::Material> mat) { return BurnMaterial(world(), std::move(mat)); }

engine::Routine GunSprint::RetractFlame() {
    currentTarget = nullptr;
    webThrowAnimatorBool = false;
    isWebRetracting = false;
    if (fireThrower) fireThrower->Stop();
    if (SoundsManager* s = Sounds()) s->PlayfireSound(false);
    parent = nullptr;
    onFire = false;
    maxRange = kRestRange;
    co_await engine::Wait::NextFrame();
}

// --- the release of both beams ---------------------------------------------------------------------

void GunSprint::HandleWebMovement(engine::Vec3 startPoint) { ResolveRelease(startPoint, false); }
void GunSprint::HandleFireMovement(engine::Vec3 startPoint) { ResolveRelease(startPoint, true); }

void GunSprint::ResolveRelease(engine::Vec3 startPoint, bool flame) {
    // The target is handled before a retract routine starts, since both routines clear
    // currentTarget. A target without a rigidbody or a character above it is skipped, but the beam
    // still retracts.
    if (currentTarget)
        if (auto* body = currentTarget->gameObject().GetComponent<engine::Rigidbody>())
            if (body->gameObject().GetComponentInParent<characterscript>()) HandleRigidbodyTarget(body, startPoint);
    if (flame) StartRoutine(RetractFlame());
    else StartRoutine(RetractKickObject_Web());
}

void GunSprint::HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 startPoint) {
    if (!PullTargetPresent(targetRb)) return;
    // BeforeDeadForWeb has to come before the pull, which raises the count to 100 and would fail
    // its test. A count of 7 still qualifies, 8 does not.
    if (IsWholeCharacterTag(currentTarget->gameObject())) {
        characterscript* character = currentTarget->gameObject().GetComponentInParent<characterscript>();
        if (!character) engine::Log::Warning("Character component not found on currentTarget or its parents.");
        else if (character->fullbodyCount <= kBeforeThrowMaxCount) character->BeforeDeadForWeb();
    } else {
        HandleNonEnemyTags(false);
    }
    // The flame does not throw its target; a burned ragdoll dies through WaitForDeadWithFire
    // instead.
    if (!FlameSelected()) PullCharacter(*targetRb, startPoint, WebForce);
}

void GunSprint::HandleNonEnemyTags(bool /*debugMode*/) {
    if (!currentTarget) return;
    engine::GameObject& target = currentTarget->gameObject();
    if (!target.CompareTag("Chair") && !target.CompareTag("Pickable")) return;
    // A kinematic body ignores forces, so it is made dynamic before the pull.
    if (auto* body = target.GetComponent<engine::Rigidbody>()) body->SetIsKinematic(false);
}

// --- the laser's line ------------------------------------------------------------------------------

void GunSprint::LateUpdate() {
    if (!laserBeam) return;
    // The line follows the particles, so it appears and ends with the beam. Drawing it after
    // Update means it uses this frame's aim point.
    const bool on = laserParticle && laserParticle->isPlaying() && inGunsMode();
    laserBeam->SetEnabled(on);
    if (!on) return;
    engine::Transform* from = laserMuzzle ? laserMuzzle.get() : _spawnPoint.get();
    if (!from) return;
    laserBeam->SetPositions({from->position(), targetPosition});
}

// --- the physics step -------------------------------------------------------------------------------

void GunSprint::FixedUpdate() {
    const GunType gun = SelectedGun();
    // Depends on onFire alone, so the flame burns its target until the flag is cleared, even with
    // the controls off.
    if (gun == GunType::Fire && onFire) {
        PutFireOnObject();
        return;
    }
    if (gun != GunType::Electric || controlsOff()) return;
    auto& input = world().System<engine::InputSystem>();
    // Reads the held state rather than the press, since a physics step need not fall in the frame
    // of the press. No grab happens while a release is being resolved.
    if (input.GetMouseButton(0) && !isWebbing && !isWebRetracting) GrabObject();
}

// --- reset --------------------------------------------------------------------------------------------

void GunSprint::ResetData() {
    // Clearing isPressed and machineGunFire ends a running MachineGunFire, and clearing
    // IsCurserMoved makes the player aim again before the machine gun or the cannon reacts.
    isPressed = machineGunFire = machineGunFireStarted = IsCurserMoved = false;
    reset = true;
    onFire = false;
    isWebbing = false;
    if (fireThrower) fireThrower->Stop();
    if (laserParticle) laserParticle->Stop();
    if (delayedFireCannon) delayedFireCannon->Stop();
    if (SoundsManager* s = Sounds()) {
        s->PlayfireSound(false);
        s->PlayElectricSound(false);
    }
    // Releases a target still under the aim, whichever gun is selected, and must run before the
    // retract routines below forget it.
    MoveFireTowardsTarget();
    // A ragdoll still held gets its kill check now, so a reset in mid-grab does not leave it
    // hanging without a result.
    if (grabbedObject) CheckDead(grabbedObject->gameObject().GetComponentInParent<characterscript>());
    StartRoutine(RetractKickObject_Web());
    StartRoutine(RetractFlame());
    // The cannon's animator stays enabled; the other guns switch theirs back on when they fire.
    if (engine::Animator* animator = gunAnimator(); animator && SelectedGun() != GunType::Cannon) animator->SetEnabled(false);
    if (SoundsManager* s = Sounds()) s->PlayMachineSound(false);
}

} // namespace game
