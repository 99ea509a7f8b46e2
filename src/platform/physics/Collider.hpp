#pragma once
// Base of the collision shapes. A collider on an object with a Rigidbody, or below one, is part
// of that body's shape; otherwise it is static. A trigger reports entry and exit instead of
// colliding. Switching the component or its object off takes it out of the simulation.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/physics/PhysicsTypes.hpp"

namespace engine {

class PhysicsSystem;
class Rigidbody;
namespace physics_detail {
struct ColliderProxy;
}

// What a collider's shape is, in its object's local space before scaling.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vec3 center;
    Vec3 size = Vec3::One(); // box
    float radius = 0.5f;     // sphere, capsule
    float height = 2;        // capsule, end to end
    int direction = 1;       // capsule axis: 0 X, 1 Y, 2 Z
    CollisionMeshPtr mesh;   // mesh
    bool convex = false;     // mesh
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);
    // Friction and bounciness of the surface; a contact uses the average of both colliders'.
    float friction() const { return friction_; }
    void SetFriction(float f);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float b);

    // The body this collider is part of, or nullptr for a static collider (or one not in the
    // simulation).
    Rigidbody* attachedRigidbody() const;
    // In the simulation: enabled, on an active object, with a usable shape.
    bool isSimulated() const;

    virtual ColliderShape Shape() const = 0;

    physics_detail::ColliderProxy* proxy() const { return proxy_; }

    static void Reflect(TypeBuilder<Collider>& t);

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    // Shape fields changed: rebuild the shape.
    void ShapeChanged();

    Vec3 center_;

private:
    friend class PhysicsSystem;
    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0;

    PhysicsSystem* system_ = nullptr;
    physics_detail::ColliderProxy* proxy_ = nullptr;
};

} // namespace engine
