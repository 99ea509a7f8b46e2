#pragma once
// One look of the kicking rig (the shoe, the fist): how a strike made with it travels, shoves and
// sounds, and the look's own motion. The kick controller strikes with the look that is showing
// under its limb; a limb without one strikes with the controller's own values.
//
// The look's animator gets two bools: "aiming" while the finger is held (a fist cocks back),
// "striking" from the release until the limb is home (a fist snaps out in a jab). An arm, when
// the look has one, is stretched every frame from the wrist to a fixed shoulder off the screen,
// so a fist that flies out stays on the end of an arm: after the pose, when the look's own
// animator moves the wrist.

#include "platform/animation/Animator.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {
class Transform;
} // namespace engine

namespace game {

class StrikeLimb final : public engine::Component, public engine::AnimatorIKHandler {
public:
    static constexpr const char* kAimingBool = "aiming";
    static constexpr const char* kStrikingBool = "striking";

    // --- designer fields ------------------------------------------------------------------------
    float moveSpeed = 20;       // units per second to the target; the return runs at 1.25 x this
    float kickForce = 1000;     // the shove along the strike on the struck body
    float distaceToHit = 0.25f; // arrival distance; must be greater than 0
    // Runs when this limb strikes a body, in place of the kick sound (a fist's punch sound).
    engine::CallbackList onStrikeBody;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> arm;      // its local y axis is stretched back to the shoulder
    engine::Ref<engine::Transform> shoulder; // where the arm comes from; stays put

    static void Reflect(engine::TypeBuilder<StrikeLimb>& t);

    void Aim(bool held);
    void Strike();
    void Home();
    bool striking() const { return striking_; }
    // Plays the strike sound; false when the look has none (the controller plays the kick's).
    bool PlayStrikeSound() const;

    void LateUpdate() override;
    void OnAnimatorIK(int layerIndex) override;

private:
    void StretchArm();
    void SetBool(const char* name, bool value) const;

    bool aiming_ = false;
    bool striking_ = false;
};

} // namespace game
