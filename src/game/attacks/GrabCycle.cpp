/*
 * Carries a grab from aiming to the kill. The aim methods set currentTarget and targetPosition;
 * Grab takes that target as grabbedObject, or drags what is already held; ReleaseGrab turns the
 * held object back into currentTarget, which PullCharacter then uses for its direction. maxRange
 * links these steps, being the length of the aiming ray before a grab and the holding distance
 * during one. What differs between the web, the whip and the beam comes in through GrabRules.
 */
#include "game/attacks/GrabCycle.hpp"

#include "game/attacks/HitFeedback.hpp"
#include "game/progress/GameTypes.hpp"
#include "game/progress/Prefs.hpp"
#include "game/progress/StoreKeys.hpp"
#include "game/props/BreakableObjectHandler.hpp"
#include "game/props/EffectingObjectsHandler.hpp"
#include "game/props/ExplosiveBarrel.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/physanim/MuscleRig.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/Camera.hpp"

namespace game {

namespace {

constexpr float kFloorProbeLength = 20;
constexpr float kMinPullDistance = 0.00001f;

bool StandsForWholeCharacter(const engine::GameObject& object) {
    return object.CompareTag("Enemy") || object.CompareTag("FakeTag");
}

void ShowPiece(characterscript& character, GrabRules::Piece piece, const std::string& bone) {
    switch (piece) {
    case GrabRules::Piece::Web: character.GiveBoneInfo(bone); break;
    case GrabRules::Piece::Whip: character.GiveBoneInfoHunter(bone); break;
    case GrabRules::Piece::None: break;
    }
}

// The animator on the ragdoll root's third child: stopped by the web and the whip, given the
// shock animation by the beam (which adds one where there is none).
void TreatRootAnimator(engine::GameObject& root, const GrabRules& rules) {
    // The child index starts at 0, so 2 is the third child; a root with fewer children is left
    // unchanged.
    engine::Transform* third = root.transform().GetChild(2);
    if (!third) return;
    auto* animator = third->gameObject().GetComponent<engine::Animator>();
    if (rules.rootAnimator == GrabRules::RootAnimator::Disable) {
        if (animator) animator->SetEnabled(false);
        return;
    }
    if (!animator) animator = &third->gameObject().AddComponent<engine::Animator>();
    animator->runtimeAnimatorController = rules.shock;
    animator->SetEnabled(true);
}

} // namespace

// --- props ----------------------------------------------------------------------------------------

namespace prop {
// This and the two helpers below report whether the object carries the component, not what the
// reaction did.
bool HitInteractive(engine::GameObject& object) {
    auto* handler = object.GetComponent<EffectingObjectsHandler>();
    if (handler) handler->OnHitBullet();
    return handler != nullptr;
}
bool Break(engine::GameObject& object) {
    auto* breakable = object.GetComponent<BreakableObjectHandler>();
    if (breakable) breakable->BreakObject();
    return breakable != nullptr;
}
bool Explode(engine::GameObject& object) {
    auto* charge = object.GetComponent<ExplosiveBarrel>();
    if (charge) charge->Explode();
    return charge != nullptr;
}
} // namespace prop

bool FlameSelected() { return Prefs::GetInt(keys::CurrentGun, 0) == static_cast<int>(GunType::Fire); }

// --- aim and floor ------------------------------------------------------------------------------------

void GrabCycle::AimRay(engine::World& world, bool cast) {
    // Without a camera the previous target and position stay in place.
    if (!mainCamera) {
        engine::Log::Warning("no camera to aim the grab with");
        return;
    }
    const engine::Ray ray = mainCamera->ScreenPointToRay(world.System<engine::InputSystem>().mousePosition());
    engine::RaycastHit hit;
    if (cast && engine::Physics::Raycast(world, ray, hit, maxRange, targetLayer)) {
        currentTarget = hit.transform;
        targetPosition = hit.point;
        return;
    }
    // While something is held no ray is cast, so currentTarget is empty and the aim point lies
    // maxRange along the ray. Grab has set maxRange to the distance of the catch, so an object
    // caught 6 units away is dragged around at 6 units along the ray, not at full range.
    currentTarget = nullptr;
    targetPosition = ray.GetPoint(maxRange);
}

void GrabCycle::AimOnRelease(engine::World& world, bool& resolving) {
    AimRay(world, !grabbing);
    resolving = true;
}

void GrabCycle::AimWhileHeld(engine::World& world, engine::Transform* hand) {
    // The aim comes first because the hand turns to the targetPosition it has just set.
    AimRay(world, !grabbing);
    if (hand) hand->LookAt(targetPosition);
}

bool GrabCycle::PullTargetPresent(const engine::Rigidbody* targetRb) const {
    if (!targetRb) {
        engine::Log::Warning("targetRb is null! Cannot apply force.");
        return false;
    }
    if (!currentTarget) {
        engine::Log::Warning("currentTarget is null! Cannot process target.");
        return false;
    }
    return true;
}

void GrabCycle::DetectFrontObject(const engine::Transform& from, engine::LayerMask ground) {
    engine::RaycastHit hit;
    // The probe follows the transform's own down direction, so it tilts with the transform. If
    // nothing is hit, bottomFloat keeps its last value.
    const engine::Vec3 down = (from.up() * -1.0f).Normalized();
    if (!engine::Physics::Raycast(from.gameObject().world(), from.position(), down, hit, kFloorProbeLength, ground)) return;
    if (!hit.collider) return;
    engine::Log::Info("Hit object: ", hit.collider->gameObject().name);
    // The floor height is the position of the hit object's transform, not the point where the ray
    // met it.
    bottomFloat = hit.collider->transform().position().y;
}

// --- grab and drag ----------------------------------------------------------------------------------

GrabStep GrabCycle::Grab(const engine::Transform& self, const GrabRules& rules) {
    // This test must come before the target test, because aiming during a hold clears
    // currentTarget and the drag would otherwise stop with NoTarget.
    if (grabbing) {
        Drag();
        return GrabStep::Holding;
    }
    if (!currentTarget) return GrabStep::NoTarget;

    engine::GameObject& target = currentTarget->gameObject();
    prop::HitInteractive(target);
    // Breaking is tried first and ends the test, so an object that can both break and explode only
    // breaks.
    if (prop::Break(target) || prop::Explode(target)) {
        if (rules.forgetHitProp) currentTarget = nullptr;
        return GrabStep::PropHit;
    }
    prop::HitInteractive(target);                  // an interactive prop reacts twice in such a step
    if (!currentTarget) return GrabStep::NoTarget; // the reaction took it away

    characterscript* character = CharacterOf(currentTarget.get());
    if (StandsForWholeCharacter(target)) {
        if (character) ShowPiece(*character, rules.enemyPiece, target.name);
        grabbing = true;
        grabbedObject = currentTarget;
        if (character) {
            // Here the range is measured to the character's own transform, while the limb branch
            // below measures to the struck part.
            maxRange = engine::Vec3::Distance(self.position(), character->transform().position());
            character->OnCharacterGrabbed(rules.electric);
        }
    } else {
        // Without a character, grabbing stays false, so the next call goes through the whole step
        // again instead of dragging.
        parent = character ? &character->gameObject() : nullptr;
        if (character) {
            character->OnEnemyGrabTask.Invoke();
            ShowPiece(*character, rules.limbPiece, target.name);
            TreatRootAnimator(character->gameObject(), rules);
            character->OnCharacterGrabbed(rules.electric);
            if (character->MuscleRig) {
                // These weights belong to the whole rig, so the entire ragdoll changes, not just
                // the held limb.
                character->MuscleRig->pinWeight = kLimbPin;
                character->MuscleRig->muscleWeight = kLimbMuscle;
            }
            grabbing = true;
        }
        grabbedObject = currentTarget;
        if (character || rules.rangeForAnyTarget) maxRange = engine::Vec3::Distance(self.position(), currentTarget->position());
    }
    if (character) ShowHit(character->world(), *currentTarget, currentTarget->position(), {.strength = 0.8f, .dust = false});
    // Dragging in the same step moves the catch at once instead of on the next call.
    Drag();
    return GrabStep::Grabbed;
}

void GrabCycle::Drag() {
    if (!grabbedObject || !CharacterOf(grabbedObject.get())) return;
    engine::Vec3 to = targetPosition;
    // Only a point below the floor is lifted. With bottomFloat at 1, a target at 0.5 goes to 1 +
    // kFloorLift, while one at exactly 1 stays.
    if (to.y < bottomFloat) to.y = bottomFloat + kFloorLift;
    newPos = to;
    // The body is put there and carries the speed of that move, so its joints bring the rest of
    // the ragdoll along instead of snapping the limb back to it.
    if (auto* body = grabbedObject->gameObject().GetComponent<engine::Rigidbody>(); body && !body->isKinematic()) {
        const float dt = grabbedObject->gameObject().world().time().fixedDeltaTime;
        // The speed has to be taken before SetPosition, since afterwards the difference would be
        // zero. A move of 0.1 units in a 0.02 s step gives 5 units per second.
        if (dt > 0) body->SetVelocity((newPos - grabbedObject->position()) / dt);
    }
    grabbedObject->SetPosition(newPos);
}

void GrabCycle::ReleaseGrab(float releaseRange) {
    if (!grabbing) return;
    // Aiming during the hold cleared currentTarget, so the held object is put back for the pull
    // that follows.
    currentTarget = grabbedObject;
    grabbing = false;
    maxRange = releaseRange;
}

// --- pull and kill ------------------------------------------------------------------------------------

engine::Vec3 GrabCycle::PullDirection(engine::Vec3 from, engine::Vec3 to) {
    const engine::Vec3 d = to - from;
    // Two points that almost coincide give a zero vector, as there is no usable direction to
    // normalize.
    return d.Length() < kMinPullDistance ? engine::Vec3{} : d.Normalized();
}

bool GrabCycle::PullCharacter(engine::Rigidbody& body, engine::Vec3 from, float force) {
    characterscript* character = body.gameObject().GetComponentInParent<characterscript>();
    if (!character) return false;
    // With no target, the direction runs to the body's own position.
    const engine::Vec3 d = PullDirection(from, currentTarget ? currentTarget->position() : body.transform().position());
    // The height difference in d is ignored: the upward part is kPullLift * force whatever the
    // angle. If d is zero, that lift is all that remains.
    body.AddForce({d.x * force, kPullLift * force, d.z * force}, engine::ForceMode::Impulse);
    // The damage is set before CheckDead, so the character's own check already finds it.
    character->fullbodyCount = kPullCount;
    CheckDead(character);
    return true;
}

void GrabCycle::CheckDead(characterscript* charscript) {
    if (!charscript) return;
    charscript->CheckDead(CharacterDeath::Grab());
    // With the flame selected, the character's effects are left running after the check.
    if (!FlameSelected()) charscript->DisableAllEffects();
    parent = nullptr;
}

// The search goes up through the parents, so a limb leads to its character. A null transform gives
// null, which lets callers pass an empty target.
characterscript* GrabCycle::CharacterOf(const engine::Transform* t) {
    return t ? t->gameObject().GetComponentInParent<characterscript>() : nullptr;
}

} // namespace game
