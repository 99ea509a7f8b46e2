#pragma once

namespace engine {

// Registers the physics-animation module's component types (MuscleRig) with the type registry.
void RegisterPhysAnimTypes();

} // namespace engine
