/*
 * Turns a direction setting into a fixed world vector and pushes the object's own rigid body along
 * it. AddForce does the push and is registered by name, so scene events can call it.
 */
#include "game/props/AddForceHandler.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace game {

std::optional<engine::Vec3> WorldAxis(ForceDirection direction) {
    switch (direction) {
    case ForceDirection::Forward: return engine::Vec3{0, 0, 1};
    case ForceDirection::Backward: return engine::Vec3{0, 0, -1};
    case ForceDirection::Up: return engine::Vec3{0, 1, 0};
    case ForceDirection::Down: return engine::Vec3{0, -1, 0};
    }
    return std::nullopt;
}

void AddForceHandler::Reflect(engine::TypeBuilder<AddForceHandler>& t) {
    t.Field("direction", &AddForceHandler::direction);
    t.Field("forceToAdd", &AddForceHandler::forceToAdd);
    t.Method("AddForce", &AddForceHandler::AddForce);
}

void AddForceHandler::AddForce() {
    auto* body = GetComponent<engine::Rigidbody>();
    if (!body) {
        engine::Log::Warning("AddForceHandler on ", gameObject().name, ": no rigid body to push");
        return;
    }
    // A kinematic body does not respond to forces, so it is released before the impulse. A
    // direction outside the four still releases the body but adds no push.
    body->SetIsKinematic(false);
    // Up with forceToAdd 5 gives the impulse (0, 5, 0); a negative forceToAdd pushes the opposite
    // way.
    if (auto axis = WorldAxis(direction)) body->AddForce(*axis * forceToAdd, engine::ForceMode::Impulse);
}

} // namespace game
