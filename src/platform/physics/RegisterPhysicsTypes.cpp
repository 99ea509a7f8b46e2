/*
 * Puts the body, the colliders and the joint into the one global TypeRegistry through a single
 * call, with the Collider base ensured ahead of the concrete collider shapes.
 */
#include "platform/physics/RegisterPhysicsTypes.hpp"

#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/ConfigurableJoint.hpp"
#include "platform/physics/MeshCollider.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace engine {

void RegisterPhysicsTypes() {
    auto& r = TypeRegistry::Global();
    r.Ensure<Rigidbody>();
    r.Ensure<Collider>();
    r.Ensure<BoxCollider>();
    r.Ensure<SphereCollider>();
    r.Ensure<CapsuleCollider>();
    r.Ensure<MeshCollider>();
    r.Ensure<ConfigurableJoint>();
}

} // namespace engine
