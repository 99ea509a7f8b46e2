#include "platform/animation/RegisterAnimationTypes.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/animation/MuscleRig.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {

void RegisterAnimationTypes() {
    TypeRegistry::Global().Ensure<Animator>();
    TypeRegistry::Global().Ensure<MuscleRig>();
}

} // namespace engine
