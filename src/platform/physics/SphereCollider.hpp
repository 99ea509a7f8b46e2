/*
 * Declares a collider that adds a single radius to Collider and overrides Shape() to supply its
 * shape.
 */
#pragma once
#include "platform/physics/Collider.hpp"

namespace engine {

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    ColliderShape Shape() const override;
    static void Reflect(TypeBuilder<SphereCollider>& t);

private:
    float radius_ = 0.5f;
};

} // namespace engine
