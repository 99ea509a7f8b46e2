#pragma once
// The retract of the whip and of the thrown weapons, which keep the same fields for it under the
// same names: the hand's line (its first child) is hidden and the throw pose taken off; the
// hidden line goes home a step a frame (so the end of the routine waits for it); then the line is
// put at its rest position and length, the hand in its rest pose, the target is cleared and the
// idle weapon shows again.

#include "game/attacks/ReachSteps.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"

namespace game {

inline constexpr const char* kHandThrowBool = "hunterThrowAnimatorBool"; // the hand's throw pose
inline constexpr float kHandLineReturnFactor = 5;                      // the line returns at this x moveSpeed

// `lineOf` finds the line again after every frame (the hand may have been replaced); `restScale`
// is the line's local scale at rest.
template <class Weapon>
engine::Routine RetractHandLine(Weapon& weapon, engine::Transform* (Weapon::*lineOf)() const, engine::Vec3 restScale) {
    weapon.isHunting = false;
    weapon.isHunterRetracting = true;
    engine::Transform* line = (weapon.*lineOf)();
    if (line) line->gameObject().SetActive(false);
    weapon.hunterThrowAnimatorBool = false;
    if (weapon.hunterThrow) weapon.hunterThrow->SetBool(kHandThrowBool, false);

    // The rest position is compared as a world point: the hidden line only takes a while.
    while (StepHome(line, weapon.originalPosition, kHandLineReturnFactor * weapon.moveSpeed * weapon.world().time().deltaTime)) {
        co_await engine::Wait::NextFrame();
        line = (weapon.*lineOf)();
    }
    if (line) {
        line->SetLocalPosition(weapon.originalPosition);
        line->SetLocalScale(restScale); // a whip coils back to its rest length
    }
    if (weapon.selectedObject) weapon.selectedObject->SetEulerAngles(weapon.originalEulerAngles);
    weapon.currentTarget = nullptr;
    weapon.isHunterRetracting = false;
    if (line) line->gameObject().SetActive(true);
    if (weapon.hunterLoop) weapon.hunterLoop->SetActive(true);
}

} // namespace game
