#pragma once
// The attack controller of the web shooter mode, on the main camera. While the pointer is held
// the hand turns to the point under it, the web tip travels there and the curved web line runs
// from the hand to the tip; every physics step whatever lies under the aim is acted on (a
// ragdoll's limb is grabbed and dragged with the finger, a breakable breaks, a barrel goes off).
// On release the web pulls: an impact at the aimed point, an impulse on the target's body that
// kills its ragdoll, and the web retracts to the hand.
//
//   Ready --held--> Aiming (tip travels, line drawn; maybe Holding a limb)
//         --release--> Pulling (isWebbing, one frame) --> Retracting (isWebRetracting) --> Ready
//
// The targeting, grab, drag, pull and kill check are the GrabCycle's, shared with the whip and
// the electric gun.

#include "game/attacks/GrabCycle.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace engine {
class Animator;
class GameObject;
class Image;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class CurveLastPoints;

class ShootingController final : public engine::Component, public GrabCycle {
public:
    // --- designer fields (mainCamera, maxRange and targetLayer are the GrabCycle's) -----------
    bool CanShoot = false;                          // the gate of all input
    float moveSpeed = 20;                           // the web tip's speed to the target; the retract runs at 5 x this
    float WebForce = 1000;                          // the pull impulse
    engine::Ref<engine::Transform> webTop;          // the web's end piece
    engine::Ref<engine::Transform> handObject;      // the hand; its first child is the web tip
    engine::Ref<engine::Animator> webThrow;         // bool "webThrowAnimatorBool"
    engine::Ref<engine::GameObject> webImpact;      // created at the pull point
    engine::LayerMask ground;                       // the floor probe's layers
    engine::Ref<engine::Image> CanvasSafePredictor; // a screen marker under the first touch
    engine::Ref<CurveLastPoints> curve;             // the web line

    // --- runtime ------------------------------------------------------------------------------
    bool isWebbing = false;       // a release is being resolved
    bool isWebRetracting = false; // the retract runs: no aiming, no grabbing
    bool webThrowAnimatorBool = false;
    engine::Ref<engine::Transform> selectedObject; // the hand that aims
    engine::Vec3 originalWebTopPos;                // rest local position of webTop
    engine::Vec3 originalWebPos;                   // rest local position of the web tip

    static void Reflect(engine::TypeBuilder<ShootingController>& t);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    void EnableControls(bool status);
    void delayEnable() { CanShoot = true; }

    void SetWebPosition_Web();        // release: the aim, unless holding
    void UpdateTargetPosition_Web();  // held: the aim, the hand turns to it
    void ThrowWeb();                  // held: the throw pose once, the tip toward the aim
    void MoveKickTowardsTarget_Web(); // release: the pull
    void HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 currentPos);
    engine::Routine RetractKickObject_Web();
    void DetectFrontObject();

    // The web tip (the hand's first child), or none.
    engine::Transform* webTip() const;
    bool isReady() const { return !isWebbing && !isWebRetracting; }

private:
    void StartRetract();

    engine::RoutineHandle retract_;
};

} // namespace game
