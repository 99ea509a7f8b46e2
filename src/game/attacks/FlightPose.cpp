#include "game/attacks/FlightPose.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

namespace {
constexpr float kStill = 0.05f; // below this speed the direction of flight means nothing
} // namespace

void FlightPose::Reflect(engine::TypeBuilder<FlightPose>& t) {
    t.Field("model", &FlightPose::model);
    t.Field("faceVelocity", &FlightPose::faceVelocity);
    t.Field("spinSpeed", &FlightPose::spinSpeed);
}

void FlightPose::Awake() {
    body_ = GetComponent<engine::Rigidbody>();
    heading_ = transform().forward();
}

void FlightPose::LateUpdate() {
    if (!flying_ || !model) return;
    if (faceVelocity && body_) {
        const engine::Vec3 v = body_->velocity();
        if (v.Length() > kStill) heading_ = v.Normalized();
    }
    angle_ += spinSpeed * world().time().deltaTime;
    const engine::Quat facing = faceVelocity ? engine::Quat::LookRotation(heading_, engine::Vec3::Up()) : transform().rotation();
    model->SetRotation(facing * engine::Quat::AngleAxis(angle_, engine::Vec3::Forward()));
}

// The blade stays as it struck: from the first contact on it tumbles with its body.
void FlightPose::OnCollisionEnter(const engine::Collision& /*collision*/) { flying_ = false; }

} // namespace game
