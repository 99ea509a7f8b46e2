#pragma once
// A simpler ragdoll: its bodies are switched between animated (kinematic, colliders off) and
// physical, and its head follows the player's aim marker while isActiveIk is set.

#include "platform/animation/Animator.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class CapsuleCollider;
class Rigidbody;
} // namespace engine

namespace game {

class RagDollData final : public engine::Component, public engine::AnimatorIKHandler {
public:
    std::vector<engine::Ref<engine::Rigidbody>> RagDollRb; // the physical parts
    engine::Ref<engine::Rigidbody> RbParent;               // the root body
    engine::Ref<engine::CapsuleCollider> Cpcollider;
    bool enableragdoll = false;                 // start as a physical ragdoll
    bool LookAtCam = false;                     // join the session's look list
    engine::Ref<engine::Animator> SelfAnimator; // runtime
    bool isActiveIk = false;

    static void Reflect(engine::TypeBuilder<RagDollData>& t);

    void Start() override;
    void EnableRagdoll();
    void DisableRagdoll();
    void OnAnimatorIK(int layerIndex) override;

private:
    void SetPhysical(bool physical);
};

} // namespace game
