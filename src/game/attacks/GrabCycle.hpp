#pragma once
// The targeting, grab, drag, pull and kill check of the grabbing weapons: the web shooter, the
// whip and the electric gun. Each of them holds a GrabCycle (as a base, so its fields keep
// their names on the controller) and calls these steps from its own frame and physics-step
// handling, with the GrabRules of its kind:
//
//   held:     AimRay (not cast while grabbing)  ->  every physics step: Grab, then Drag
//   release:  ReleaseGrab  ->  the weapon's own pull  ->  PullCharacter  ->  CheckDead
//
// Everything here reads and writes the state below and nothing else, so a weapon that needs
// another order of steps can call them one by one.

#include "game/ragdoll/characterscript.hpp"
#include "platform/animation/AnimationAssets.hpp"
#include "platform/core/Layers.hpp"
#include "platform/core/Object.hpp"
#include "platform/math/Vec.hpp"

namespace engine {
class Camera;
class GameObject;
class Rigidbody;
class Transform;
class World;
} // namespace engine

namespace game {

// How one weapon's grab differs from the others'.
struct GrabRules {
    enum class Piece { None, Web, Whip };
    enum class RootAnimator { Disable, ElectricShock };

    Piece enemyPiece = Piece::None; // shown for a collider tagged "Enemy" or "FakeTag" (web: Web)
    Piece limbPiece = Piece::Web;   // shown on the grabbed bone of a ragdoll
    // What happens to the animator on the ragdoll root's third child: the web and the whip stop
    // it; the electric gun gives it (adding one when there is none) the shock animation set.
    RootAnimator rootAnimator = RootAnimator::Disable;
    engine::AnimatorControllerRef shock; // the shock animation set, for ElectricShock
    bool electric = false;               // OnCharacterGrabbed(true): the electric effects play too
    // The web lets go of a prop it broke or set off; the whip and the beam keep it under the aim,
    // so it is hit again in the next step.
    bool forgetHitProp = true;
    // The beam takes the grab distance of any target that is not "Enemy"/"FakeTag"; the web and
    // the whip only of a limb of a ragdoll.
    bool rangeForAnyTarget = false;

    static GrabRules Web() { return {Piece::Web, Piece::Web, RootAnimator::Disable, {}, false, true, false}; }
    static GrabRules Whip() { return {Piece::None, Piece::Whip, RootAnimator::Disable, {}, false, false, false}; }
    static GrabRules Electric(engine::AnimatorControllerRef shockSet) {
        return {Piece::None, Piece::None, RootAnimator::ElectricShock, std::move(shockSet), true, false, true};
    }
};

// What one grab step did.
enum class GrabStep {
    NoTarget, // nothing under the aim: the step stopped
    PropHit,  // a breakable broke or a charge went off: the step stopped
    Grabbed,  // took hold this step (or recorded a target that is not a ragdoll's)
    Holding,  // already held: dragged
};

class GrabCycle {
public:
    static constexpr float kRange = 30;         // the aim ray's length between grabs
    static constexpr float kReleaseRange = 500; // while the web or the whip resolves a held release
    static constexpr int kPullCount = 100;      // the damage a pull sets: the kill check kills
    static constexpr float kPullLift = 0.2f;    // the pull's fixed lift, a share of its force
    static constexpr float kLimbPin = 0;        // a grabbed limb's ragdoll: no pins,
    static constexpr float kLimbMuscle = 0.25f; // weak muscles
    static constexpr float kFloorLift = 0.5f;   // a dragged limb stays this high above bottomFloat
    static constexpr int kBeforeThrowMaxCount = 7; // a body this damaged or less is weighted for the throw

    engine::Ref<engine::Camera> mainCamera;       // camera of the aim rays
    float maxRange = kRange;                      // aim ray length; the grab distance while holding
    engine::LayerMask targetLayer;                // what the aim ray can hit
    engine::Ref<engine::Transform> currentTarget; // what the aim ray hit last, or none
    engine::Ref<engine::Transform> grabbedObject; // the held object
    bool grabbing = false;
    engine::Vec3 targetPosition;            // the aimed world point
    float bottomFloat = -0.05f;             // floor height, from the floor probe
    engine::Vec3 newPos;                    // the last drag position
    engine::Ref<engine::GameObject> parent; // root of the ragdoll whose limb is held

    // The camera ray through the pointer, `maxRange` long against `targetLayer`: a hit gives
    // currentTarget and its point; a miss, or `cast` false, none and the ray's point at maxRange
    // (while holding, the grab distance: the held limb follows the finger on a sphere).
    void AimRay(engine::World& world, bool cast);
    // The aims of a hand that holds on (the web, the whip): on a release, the aim ray (not cast
    // while holding) and the release is to be resolved; while held, the aim ray and the hand
    // turns to the aimed point.
    void AimOnRelease(engine::World& world, bool& resolving);
    void AimWhileHeld(engine::World& world, engine::Transform* hand);

    // The floor probe: a ray 20 long down `from`'s up axis against `ground`; on a hit, logs
    // "Hit object: <name>" and bottomFloat becomes the height of the hit collider's object.
    void DetectFrontObject(const engine::Transform& from, engine::LayerMask ground);

    // One physics step of a held pointer, measured from `self` (the weapon's object): props under
    // the aim react, a ragdoll's limb is taken hold of, a held one is dragged.
    GrabStep Grab(const engine::Transform& self, const GrabRules& rules);
    // A held limb of a ragdoll goes to targetPosition, never below bottomFloat + 0.5. Props are
    // never dragged.
    void Drag();

    // A release while holding: the held object is what the release acts on.
    void ReleaseGrab(float releaseRange);

    // The pull on body B from `from`: (D.x F, 0.2 F, D.z F) with D the unit vector from `from` to
    // the target, count 100 and the kill check. Only a ragdoll's body is pulled: false for a prop.
    bool PullCharacter(engine::Rigidbody& body, engine::Vec3 from, float force);
    // A pull needs a body and a target: false, with a warning naming the missing one, without.
    bool PullTargetPresent(const engine::Rigidbody* targetRb) const;
    // The unit vector from `from` to `to`, zero when they are closer than 0.00001.
    static engine::Vec3 PullDirection(engine::Vec3 from, engine::Vec3 to);

    // The kill check of the grab weapons: the grab death once the count is past 5 (a first death
    // moves the colliders to the dead layer), one more step of the counts, the fire and electric
    // effects stopped unless the flame thrower is the selected gun, and the held ragdoll forgotten.
    void CheckDead(characterscript* charscript);

    // The character above `t`, or none.
    static characterscript* CharacterOf(const engine::Transform* t);
};

// The reactions of props to a grab weapon, by the prop's kind. Each is false when the object
// has no prop of that kind.
namespace prop {
bool HitInteractive(engine::GameObject& object); // an interactive prop reacts (OnHitBullet)
bool Break(engine::GameObject& object);          // a breakable breaks
bool Explode(engine::GameObject& object);        // an explosive charge goes off
} // namespace prop

// The selected gun is the flame thrower (kill checks then leave the fire burning).
bool FlameSelected();

} // namespace game
