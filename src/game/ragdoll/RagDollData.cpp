/*
 * Start puts the bodies into the state enableragdoll asks for, and from then on both public
 * switches go through SetPhysical. The look-at is separate: each IK pass asks for the session's
 * marker afresh, so a session or marker that comes or goes is noticed on the next pass.
 */
#include "game/ragdoll/RagDollData.hpp"

#include "game/ragdoll/RagdollHost.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

void RagDollData::Reflect(engine::TypeBuilder<RagDollData>& t) {
    t.Field("RagDollRb", &RagDollData::RagDollRb)
        .Field("RbParent", &RagDollData::RbParent)
        .Field("Cpcollider", &RagDollData::Cpcollider)
        .Field("enableragdoll", &RagDollData::enableragdoll)
        .Field("LookAtCam", &RagDollData::LookAtCam)
        .Field("isActiveIk", &RagDollData::isActiveIk);
    t.Method("EnableRagdoll", &RagDollData::EnableRagdoll).Method("DisableRagdoll", &RagDollData::DisableRagdoll);
}

void RagDollData::Start() {
    if (enableragdoll) EnableRagdoll();
    else DisableRagdoll();
    // Must follow the switch above: if the root body is also listed in RagDollRb, DisableRagdoll
    // has just made it kinematic and turned its collider off.
    if (RbParent) RbParent->SetIsKinematic(false);
    if (Cpcollider) Cpcollider->SetEnabled(true);
    if (LookAtCam)
        if (RagdollHost* session = RagdollHost::Of(world())) session->AddLookingRagdoll(transform());
    SelfAnimator = GetComponent<engine::Animator>();
}

void RagDollData::SetPhysical(bool physical) {
    for (const auto& rb : RagDollRb) {
        if (!rb) continue;
        rb->SetIsKinematic(!physical);
        if (auto* collider = rb->gameObject().GetComponent<engine::Collider>()) collider->SetEnabled(physical);
    }
}

void RagDollData::EnableRagdoll() { SetPhysical(true); }

void RagDollData::DisableRagdoll() { SetPhysical(false); }

void RagDollData::OnAnimatorIK(int /*layerIndex*/) {
    // Start fills in SelfAnimator; while there is none, the pass does nothing.
    if (!SelfAnimator || !isActiveIk) return;
    SelfAnimator->SetLookAtWeight(1);
    RagdollHost* session = RagdollHost::Of(world());
    if (engine::Transform* marker = session ? session->AimMarker() : nullptr) SelfAnimator->SetLookAtPosition(marker->position());
}

} // namespace game
