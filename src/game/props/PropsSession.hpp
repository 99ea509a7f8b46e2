#pragma once
// What the props tell the gameplay session about a death they caused (the explosion registers its
// deaths with steps of its own): the feedback, and the character leaving the registry of living
// ragdolls. Through the ragdolls' host; without a session both do nothing.

namespace engine {
class World;
}

namespace game {

class characterscript;

namespace props_session {

// The death sound and haptic of the session (dieRagdoll(false)); nothing without a session.
void DeathFeedback(const engine::World& world);
// Takes the character out of the session's registry; nothing when it is not there.
void Unregister(const characterscript& character);

} // namespace props_session
} // namespace game
