#pragma once

namespace engine {

// Registers the animation module's component types (Animator, MuscleRig) with the type registry.
void RegisterAnimationTypes();

} // namespace engine
