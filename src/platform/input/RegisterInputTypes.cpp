/*
 * Holds a registration hook that does nothing when it is called.
 */
#include "platform/input/RegisterInputTypes.hpp"

namespace engine {

void RegisterInputTypes() {}

} // namespace engine
