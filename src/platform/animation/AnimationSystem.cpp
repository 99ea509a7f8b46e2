/*
 * Keeps a list of the enabled animators and evaluates them once per animation pass. Animators may
 * come and go while the pass runs, so removal then leaves a null entry, and the list is compacted
 * afterwards.
 */
#include "platform/animation/AnimationSystem.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/World.hpp"

#include <algorithm>

namespace engine {

AnimationSystem& AnimationSystem::Install(World& world) { return world.System<AnimationSystem>(); }

void AnimationSystem::Register(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), &animator) != animators_.end()) return;
    animators_.push_back(&animator);
    ++count_;
}

void AnimationSystem::Unregister(Animator& animator) {
    auto it = std::find(animators_.begin(), animators_.end(), &animator);
    if (it == animators_.end()) return;
    --count_;
    // Erasing here would shift later animators down and make the running index loop skip one.
    if (iterating_) *it = nullptr;
    else animators_.erase(it);
}

void AnimationSystem::OnAnimate() {
    float dt = world_.time().deltaTime;
    iterating_ = true;
    // Animators enabled during the pass start next frame.
    size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i];
        if (a && a->isActiveAndEnabled()) a->Evaluate(dt);
    }
    iterating_ = false;
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
}

} // namespace engine
