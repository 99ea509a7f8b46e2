#pragma once
// A ray and what a ray cast reports.

#include "platform/math/Vec.hpp"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct Ray {
    Vec3 origin;
    Vec3 direction = Vec3::Forward(); // normalised by the constructor

    Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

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
