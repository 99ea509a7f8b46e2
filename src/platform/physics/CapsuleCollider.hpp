#pragma once
#include "platform/physics/Collider.hpp"

namespace engine {

// A capsule along one local axis; `height` runs from end to end (at least 2 * radius).
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; } // 0 X, 1 Y, 2 Z
    void SetDirection(int axis);
    ColliderShape Shape() const override;
    static void Reflect(TypeBuilder<CapsuleCollider>& t);

private:
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;
};

} // namespace engine
