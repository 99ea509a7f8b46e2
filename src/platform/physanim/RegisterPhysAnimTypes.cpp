/*
 * Makes the muscle rig component and the humanoid meshes known to the engine through one call.
 */
#include "platform/physanim/RegisterPhysAnimTypes.hpp"

#include "platform/core/TypeRegistry.hpp"
#include "platform/physanim/HumanoidLook.hpp"
#include "platform/physanim/MuscleRig.hpp"

namespace engine {

void RegisterPhysAnimTypes() {
    TypeRegistry::Global().Ensure<MuscleRig>();
    humanoid::RegisterHumanoidMeshes();
}

} // namespace engine
