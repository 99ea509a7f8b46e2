#pragma once

namespace engine {

// Registers the physics component types (Rigidbody, the colliders, ConfigurableJoint) so
// content can name them.
void RegisterPhysicsTypes();

} // namespace engine
