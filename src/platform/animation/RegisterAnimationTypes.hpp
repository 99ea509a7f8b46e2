#pragma once

namespace engine {

// Registers the animation module's component types (Animator) with the type registry.
void RegisterAnimationTypes();

} // namespace engine
