#pragma once
// The attack controller of the kicking (and punching) mode, on the main camera. The limb hangs
// in front of the camera: while the pointer is held it turns toward the point under it; on
// release it flies there, strikes what it was aimed at, holds a moment and flies back.
//
//   Ready --release--> Travelling (isKicking) --arrival--> Returning (isRetracting) --> Ready
//
// Releases and holds during the trip are ignored. A struck ragdoll dies at once (count 100 and
// the kill check, impact variant); a struck prop reacts by its kind. The controller acts only in
// the Kicking mode while the player's controls are on; a trip under way finishes regardless.
// A release on nothing aims at the far end of the aim ray, but the limb gives up after
// missFlightTime and comes back from where it is. Disabling the controller (a mode switch) ends
// a strike under way at once: the limb is home and ready when the mode comes back.
//
// The limb shows one look at a time (the shoe for kicking, the fist for punching). A look with a
// StrikeLimb strikes at its own speed, shove and arrival distance, with its own sound and motion;
// the controller's own values serve a limb without one.

#include "game/ragdoll/RagdollHost.hpp"     // RagdollList
#include "game/ragdoll/characterscript.hpp" // RealTimeWait
#include "platform/core/Component.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class StrikeLimb;

class KickController final : public engine::Component {
public:
    static inline engine::Ref<KickController> Instance; // the first controller that wakes

    // --- designer fields ------------------------------------------------------------------
    float moveSpeed = 20; // units per second to the target; the return runs at 1.25 x this
    // The shove of a strike: an impulse D x kickForce on the struck body, D the unit direction
    // from the limb before its last travel step to the target (a body part, a prop's body).
    float kickForce = 1000;
    float maxRange = 30; // length of the aim ray; 300 from setup on
    engine::LayerMask targetLayer;
    engine::Ref<engine::Transform> selectedObject; // the limb that aims and travels (footObject)
    engine::Ref<engine::Transform> footObject;
    engine::Ref<engine::Camera> mainCamera;                          // the main camera when unset
    engine::Ref<engine::GameObject> hitImpact;                       // template copied at the struck point
    std::vector<engine::Ref<engine::GameObject>> hitImpactParticles; // one of them too, at random
    float distaceToHit = 0.25f;                                      // arrival distance; must be greater than 0
    float _ForceApplytoRagDoll = 20;                                 // F of the impact death registration
    // Game seconds a strike at nothing flies before it swishes and returns: the far end of the
    // aim ray is 300 units away, a trip of many seconds with the input blocked.
    float missFlightTime = 0.5f;

    // --- runtime --------------------------------------------------------------------------
    engine::Ref<engine::Transform> currentTarget; // what the aim ray hit, or none
    engine::Vec3 originalPosition;                // rest world position of the limb
    engine::Vec3 originalEulerAngles;             // rest world rotation, Euler degrees in [0, 360)
    engine::Vec3 targetPosition;
    bool isKicking = false;
    bool isRetracting = false;
    float OriginalRange = 300;
    engine::Vec3 originalKickPos; // the limb's world position when the controller wakes
    RealTimeWait hold_time{0.2f};

    static void Reflect(engine::TypeBuilder<KickController>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void SetTargetPosition();    // release: aim, then travel
    void UpdateTargetPosition(); // held: aim, the limb turns to the aim point
    void MoveKickTowardsTarget();
    void HandleKickMovement(engine::Vec3 currentPos, engine::Vec3 targetPos, float distanceToHit,
                            const std::function<void()>& retractAction, bool debugMode);
    void HandleRigidbodyTarget(engine::Rigidbody* targetRb, engine::Vec3 currentPos, engine::Vec3 targetPos, bool debugMode);
    void HandleNonEnemyTags(bool debugMode);
    engine::Routine RetractKickObject();
    void CheckDead(characterscript* charscript);
    // A sound cue's name, for diagnostics only: it plays nothing.
    void PlaySound(std::string_view soundName, float volume, bool debugMode);

    // For scene bindings.
    void RetractHandAndFoot();
    void DisableAnimators(engine::Transform* target);

    // Ready for a new aim: neither travelling nor returning.
    bool isReady() const { return !isKicking && !isRetracting; }
    // The look showing under the limb that carries a StrikeLimb, or null.
    StrikeLimb* look() const;
    // What the next (or the current) strike travels, shoves and arrives with.
    float strikeSpeed() const;
    float strikeForce() const;
    float arrivalDistance() const;

private:
    // Copies of each strike effect made ready when the controller starts: the most a quick
    // series of kicks shows at once while each stays out the pool's two seconds.
    static constexpr int kPooledEffectCopies = 4;

    void Aim();
    void StartRetract();
    void FinishStrike(); // the limb home in its rest pose, ready for the next aim
    // A copy of `effect` at `at`, from the scene's effect pools (made afresh without them).
    void ShowEffect(const engine::GameObject& effect, engine::Vec3 at);
    void Shove(engine::Rigidbody* body) const;

    engine::Vec3 strikeFrom_;        // the limb's position before the last travel step
    bool aimedAtNothing_ = false;    // the release's aim ray hit nothing
    float flightTime_ = 0;           // game seconds since the release
    engine::Ref<StrikeLimb> strikeLook_; // the look of the strike under way, taken at the release
    engine::RoutineHandle retract_;
    RagdollList lookers_; // the living ragdolls at a kill, in storage kept from kill to kill
};

} // namespace game
