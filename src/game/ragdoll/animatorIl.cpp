/*
 * Start finds the animator, and each IK pass aims its head at LookPosition's current position, so
 * a moving target is followed; without a target only the weight is set.
 */
#include "game/ragdoll/animatorIl.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"

namespace game {

void animatorIl::Reflect(engine::TypeBuilder<animatorIl>& t) {
    t.Field("isActiveIk", &animatorIl::isActiveIk).Field("LookPosition", &animatorIl::LookPosition);
}

void animatorIl::Start() { SelfAnimator = GetComponent<engine::Animator>(); }

void animatorIl::OnAnimatorIK(int /*layerIndex*/) {
    if (!SelfAnimator || !isActiveIk) return;
    SelfAnimator->SetLookAtWeight(1);
    if (LookPosition) SelfAnimator->SetLookAtPosition(LookPosition->position());
}

} // namespace game
