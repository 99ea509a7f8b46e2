#pragma once
// What a ray cast reports.

#include "platform/math/Ray.hpp"
#include "platform/math/Vec.hpp"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

// Pointers are valid until objects are destroyed; use them right away or keep Refs.
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    int triangleIndex = -1;         // for mesh colliders, else -1
    Collider* collider = nullptr;   // the collider that was hit
    Rigidbody* rigidbody = nullptr; // the body the collider belongs to, if any
    // The rigid body's object when the collider belongs to one, else the collider's object.
    Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
};

} // namespace engine
