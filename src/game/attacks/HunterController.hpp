#pragma once
// The attack controller of the hunter mode, the whip, on the main camera. While the pointer is
// held the whip stretches from the hand to the point under it and every physics step acts on
// what lies there (a ragdoll's limb is grabbed and dragged with the finger, a breakable breaks,
// a barrel goes off, an interactive prop reacts). On release the whip yanks: the target ragdoll
// is thrown away from the hand with a lift and dies, and the whip retracts.
//
//   Ready --held--> Holding (whip stretched; maybe a limb held)
//         --release--> Resolving (isHunting, one frame) --> Retracting (isHunterRetracting) --> Ready
//
// The targeting, grab, drag, yank and kill check are the GrabCycle's, shared with the web and the
// electric gun; the whip keeps a broken prop under the aim, so it is hit again every step.

#include "game/attacks/GrabCycle.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <string>

namespace engine {
class Animator;
class GameObject;
class Image;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class HunterController final : public engine::Component, public GrabCycle {
public:
    static inline engine::Ref<HunterController> Instance; // the first controller that wakes

    // --- designer fields (mainCamera, maxRange and targetLayer are the GrabCycle's) -----------
    float moveSpeed = 20;                         // the whip returns at 5 x this
    float HunterForce = 1000;                     // the yank impulse
    engine::LayerMask ground2;                    // the floor probe's layers
    engine::Ref<engine::Transform> hunterObject;  // the whip hand; its first child is the whip line
    engine::Ref<engine::Animator> hunterThrow;    // bool "hunterThrowAnimatorBool"
    engine::Ref<engine::GameObject> hunterLoop;   // the idle whip, shown while no throw is on
    engine::Ref<engine::GameObject> hunterImpact; // created where a release finds a target

    // --- runtime ------------------------------------------------------------------------------
    engine::Ref<engine::Transform> selectedObject; // the hand that aims
    engine::Vec3 originalPosition;                 // rest local position of the whip line
    engine::Vec3 originalEulerAngles;              // rest world rotation of the hand
    bool isHunting = false;                        // a release is being resolved
    bool isHunterRetracting = false;               // the retract runs: no aiming, no grabbing
    bool hunterThrowAnimatorBool = false;
    engine::Vec3 originalHunterPos; // the whip line's local position when the controller woke
    float OriginalRange = kRange;

    static void Reflect(engine::TypeBuilder<HunterController>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    void SetWebPosition_Web();                  // release: the aim
    void UpdateTargetPosition_Web();            // held: the aim, the hand turns to it
    void ThrowHunter();                         // held: the throw once, the whip stretched to the aim
    void MoveSelectedObjTowardsTarget_Hunter(); // release: the resolution
    void HandleWebMovement(engine::Vec3 currentPos);
    void HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 currentPos);
    void GrabObjectHunter();
    void DetectFrontObject();
    engine::Routine RetractKickObject_Hunter();
    // A sound cue's name, for diagnostics only: it plays nothing.
    void PlaySound(const std::string& soundName, float volume, bool debugMode);

    // For scene bindings.
    void RetractHandAndFoot();
    void DisableAnimators(engine::Transform* target);
    static bool AreImagesOverlapping(engine::Image* image1, engine::Image* image2);

    // The whip line (the hand's first child), or none.
    engine::Transform* whipLine() const;
    bool isReady() const { return !isHunting && !isHunterRetracting; }

private:
    void StartRetract();

    engine::Vec3 restLineScale_{1, 1, 1};
    engine::RoutineHandle retract_;
};

} // namespace game
