#pragma once
// What OnCollisionEnter / OnCollisionExit receive: the other side of a contact pair, seen
// from the receiving collider.

#include "platform/math/Vec.hpp"

#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct ContactPoint {
    Vec3 point;           // world position of the contact
    Vec3 normal;          // unit normal pointing from the other collider toward this one
    Vec3 impulse;         // impulse this side received at this point in the step (N*s)
    float separation = 0; // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    // The other side: its rigid body's object when its collider belongs to a body, else the
    // collider's own object.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // the other collider's body, if any
    std::vector<ContactPoint> contacts; // empty on exit
    Vec3 impulse;                       // sum of the contacts' impulses
    // Linear velocity of this side minus the other's, taken before the step that made contact.
    Vec3 relativeVelocity;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

} // namespace engine
