#pragma once
// Runs every enabled animator of a world in the animation phase (after LateUpdate), in the
// order they were enabled, with the frame's game time.

#include "platform/core/WorldSystem.hpp"

#include <cstddef>
#include <vector>

namespace engine {

class Animator;
class World;

class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}

    // Adds the system to `world` now, so that no animator has to add it mid-frame.
    static AnimationSystem& Install(World& world);

    void Register(Animator& animator);
    void Unregister(Animator& animator);
    size_t animatorCount() const { return count_; }

    void OnAnimate() override;

private:
    World& world_;
    std::vector<Animator*> animators_; // null entries are removed ones, compacted after a pass
    size_t count_ = 0;
    bool iterating_ = false;
};

} // namespace engine
