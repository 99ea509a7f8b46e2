/*
 * Makes TweenAnimation known to the global TypeRegistry with one Ensure call.
 */
#include "platform/tween/RegisterTweenTypes.hpp"

#include "platform/tween/TweenAnimation.hpp"

namespace engine {

void RegisterTweenTypes() { TypeRegistry::Global().Ensure<TweenAnimation>(); }

} // namespace engine
