#pragma once
// The gun controller of the guns mode, on the main camera. Every frame it runs the input handling
// of the selected gun:
//
//   Pistol, Pump       a release fires (one bullet; five pellets, ±0.6° yaw and ±10° pitch)
//   MachineGun         a press fires every 0.2 s of game time until the release
//   AKm                a release fires a burst of three, 0.05 s apart; releases during it do nothing
//   Bazooka            every release fires a rocket
//   Cannon             a tap fires one ball; a hold of 0.5 s charges (effect from then) and fires three
//   Electric           a beam: held on a limb it grabs, shocks and drags it; the release throws and kills
//   Fire               a flame: a limb under it burns, darkens and dies 1 s of real time later
//
// Bullets are made fresh from their templates at the spawn point for every shot (nothing is
// pooled). ResetData silences and disarms everything at once: the session, the level flow, the
// mode screen, the ads and the gun change call it. After a reset the machine gun, the cannon and
// the beam sounds wait until the player controller reports that the aim has moved again.

#include "game/attacks/GrabCycle.hpp"
#include "game/modes/GunTrigger.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Quat.hpp"
#include "platform/math/Vec.hpp"

#include <memory>

namespace engine {
class Animator;
class Button;
class Camera;
class GameObject;
class Image;
class LineRenderer;
class Material;
class ParticleSystem;
class Rigidbody;
class Transform;
class TweenAnimation;
} // namespace engine

namespace game {

class PlayerController;

class GunSprint final : public GunTrigger, public GrabCycle {
public:
    // --- designer fields: the guns ------------------------------------------------------------
    engine::Ref<engine::GameObject> _bulletPrefab;       // pistol bullet
    engine::Ref<engine::GameObject> _bulletPrefab2;      // pump-gun pellet
    engine::Ref<engine::GameObject> _bulletPrefab3;      // machine-gun bullet
    engine::Ref<engine::GameObject> _bulletPrefabAKM;    // rifle bullet
    engine::Ref<engine::GameObject> _bulletPrefabBazuka; // bazooka rocket
    engine::Ref<engine::Transform> _spawnPoint;          // its position, rotation and forward define every shot
    float _bulletSpeed = 12;                             // start speed of every bullet (a rocket's is / 2.5)
    engine::Ref<PlayerController> _playerController;
    engine::Ref<engine::Button> NextGunButton;
    engine::Ref<engine::Image> Cursor2D; // the crosshair

    // --- runtime: the guns --------------------------------------------------------------------
    engine::Ref<engine::GameObject> currentBullet; // the template of a routine's next shot
    bool machineGunFire = false;
    bool machineGunFireStarted = false;
    // GunTrigger's: isPressed (the machine gun's press is held), signal (a stop request for the
    // firing routines, cleared every frame by the player controller) and IsCurserMoved (the aim
    // moved since the last reset, set by the player controller).
    bool reset = false;                               // a reset happened and the machine gun was not pressed since
    engine::Ref<engine::TweenAnimation> CameraEffect; // restarted by rockets and cannon shots
    bool isFiringCannon = false;
    bool isFiringMultipleCannon = false;
    engine::Ref<engine::ParticleSystem> delayedFireCannon; // the cannon's charge effect
    float holdTime = 0;
    bool conditionMet = false;
    bool isCounting = false; // the rifle burst is running

    // --- the beams ------------------------------------------------------------------------------
    engine::Ref<engine::ParticleSystem> laserParticle;
    // The beam's line from the muzzle to the aimed point while the laser plays (optional).
    engine::Ref<engine::LineRenderer> laserBeam;
    engine::Ref<engine::Transform> laserMuzzle; // where that line starts (the spawn point when unset)
    // mainCamera (the main camera when unset), maxRange, targetLayer, currentTarget,
    // grabbedObject (kept after the release), grabbing, targetPosition, bottomFloat, newPos and
    // parent are the GrabCycle's, shared with the web and the whip.
    float WebForce = 1000;
    bool isWebbing = false;
    bool isWebRetracting = false;
    bool webThrowAnimatorBool = false;
    engine::LayerMask ground = engine::LayerMask::Everything();
    engine::Ref<engine::ParticleSystem> fireThrower;
    bool onFire = false;

    static void Reflect(engine::TypeBuilder<GunSprint>& t);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Disarms every gun: flags, effects, loop sounds, the beams' release and retracts.
    void ResetData() override;

    bool AreImagesOverlapping(engine::Image* image1, engine::Image* image2);
    bool CheckHoldTime(float threshold);
    void ResetHoldTime();
    void SetTargetPosition();

    // Routines.
    engine::Routine MachineGunFire();
    engine::Routine fourBulletRow();
    engine::Routine LaunchRocket();

    // --- the electric gun ------------------------------------------------------------------------
    void SetWebPosition_Web(); // release aim
    void UpdateTargetPosition_Web();
    void ThrowWeb();
    void MoveKickTowardsTarget_Web(); // release resolution with the electric retract
    void GrabObject();                // every physics step while held
    engine::Routine RetractKickObject_Web();

    // --- the flame thrower -----------------------------------------------------------------------
    void SetFirePosition();
    void UpdateFirePosition();
    void ThrowFire();
    void MoveFireTowardsTarget(); // release resolution with the flame retract
    void PutFireOnObject();       // every physics step while lit
    engine::Routine RetractFlame();
    engine::Routine WaitForDeadWithFire(engine::Ref<characterscript> charscript);
    engine::Routine BurnCharecter(std::shared_ptr<engine::Material> mat);

    // --- shared by both beams ------------------------------------------------------------------
    void HandleWebMovement(engine::Vec3 startPoint);
    void HandleFireMovement(engine::Vec3 startPoint);
    void HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 startPoint);
    void HandleNonEnemyTags(bool debugMode);
    void DetectFrontObject();

private:
    void RegularGuns();
    void CannonHandling();
    void ElectricHandling();
    void FlameHandling();

    engine::GameObject* Fire(const engine::Ref<engine::GameObject>& bullet);
    engine::GameObject* FireRotated(const engine::Ref<engine::GameObject>& bullet, engine::Quat rotation);
    void FirePumpSpread();
    void KickTheGun();
    void MuzzleOn(const engine::Ref<engine::GameObject>& muzzle);
    void SetGunAnimatorEnabled(bool on);
    void SetGunBool(const char* name, bool value);
    void RestartCameraEffect();
    void FireCannonBalls(bool three);

    void Aim(bool cast);
    void ResolveRelease(engine::Vec3 startPoint, bool flame);

    bool pointerOverUi();
    bool controlsOff() const;
    bool inGunsMode() const;
    engine::Animator* gunAnimator() const;
};

} // namespace game
