#include "game/attacks/StrikeLimb.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"

namespace game {

void StrikeLimb::Reflect(engine::TypeBuilder<StrikeLimb>& t) {
    t.Field("moveSpeed", &StrikeLimb::moveSpeed);
    t.Field("kickForce", &StrikeLimb::kickForce);
    t.Field("distaceToHit", &StrikeLimb::distaceToHit);
    t.Field("onStrikeBody", &StrikeLimb::onStrikeBody);
    t.Field("animator", &StrikeLimb::animator);
    t.Field("arm", &StrikeLimb::arm);
    t.Field("shoulder", &StrikeLimb::shoulder);
}

void StrikeLimb::SetBool(const char* name, bool value) const {
    if (animator) animator->SetBool(name, value);
}

void StrikeLimb::Aim(bool held) {
    if (aiming_ == held) return;
    aiming_ = held;
    SetBool(kAimingBool, held);
}

void StrikeLimb::Strike() {
    Aim(false);
    striking_ = true;
    SetBool(kStrikingBool, true);
}

void StrikeLimb::Home() {
    Aim(false);
    striking_ = false;
    SetBool(kStrikingBool, false);
}

bool StrikeLimb::PlayStrikeSound() const {
    if (onStrikeBody.bindings.empty() && onStrikeBody.listenerCount() == 0) return false;
    onStrikeBody.Invoke();
    return true;
}

void StrikeLimb::LateUpdate() {
    const bool posed = animator && animator->isActiveAndEnabled() && &animator->gameObject() == &gameObject();
    if (!posed) StretchArm();
}

void StrikeLimb::OnAnimatorIK(int /*layerIndex*/) { StretchArm(); }

void StrikeLimb::StretchArm() {
    if (!arm || !shoulder) return;
    // The arm's origin is at the wrist; its y axis points at the shoulder and is as long as the
    // way there, so the mesh along it (one unit of y, not turned: scale does not follow a turned
    // child) spans wrist to shoulder.
    const engine::Vec3 wrist = arm->position();
    const engine::Vec3 back = shoulder->position() - wrist;
    const float length = back.Length();
    if (length < 0.001f) return;
    arm->SetRotation(engine::Quat::FromToRotation(engine::Vec3::Up(), back / length));
    // Scales multiply down the hierarchy axis by axis; the hand above may be scaled (evenly).
    const float above = arm->parent() ? arm->parent()->lossyScale().y : 1.0f;
    if (above <= 0) return;
    engine::Vec3 scale = arm->localScale();
    scale.y = length / above;
    arm->SetLocalScale(scale);
}

} // namespace game
