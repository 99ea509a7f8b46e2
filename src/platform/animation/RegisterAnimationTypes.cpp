/*
 * Makes the Animator component known to the global type registry through Ensure.
 */
#include "platform/animation/RegisterAnimationTypes.hpp"

#include "platform/animation/Animator.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace engine {

void RegisterAnimationTypes() { TypeRegistry::Global().Ensure<Animator>(); }

} // namespace engine
