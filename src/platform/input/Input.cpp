/*
 * Finds the input system of the running world; with no world, debug builds assert.
 */
#include "platform/input/Input.hpp"

#include "platform/core/World.hpp"

#include <cassert>

namespace engine {

InputSystem& Input::Current() {
    World* world = World::Current();
    assert(world && "Input used with no world running");
    return world->System<InputSystem>();
}

} // namespace engine
