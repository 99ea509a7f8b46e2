#pragma once
// The head look-at of a character's body: on the body animator's object, it turns the head
// toward LookPosition during every IK pass while isActiveIk is set. The session's look reset
// clears both.

#include "platform/animation/Animator.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class animatorIl final : public engine::Component, public engine::AnimatorIKHandler {
public:
    engine::Ref<engine::Animator> SelfAnimator; // runtime: the animator of this object
    bool isActiveIk = false;
    engine::Ref<engine::Transform> LookPosition;

    static void Reflect(engine::TypeBuilder<animatorIl>& t);

    void Start() override;
    void OnAnimatorIK(int layerIndex) override;
};

} // namespace game
