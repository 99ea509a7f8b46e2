/*
 * A box-shaped collider whose size setter and shape description feed the base class's link to the
 * simulation.
 */
#pragma once
#include "platform/physics/Collider.hpp"

namespace engine {

class BoxCollider : public Collider {
public:
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);
    ColliderShape Shape() const override;
    static void Reflect(TypeBuilder<BoxCollider>& t);

private:
    Vec3 size_ = Vec3::One();
};

} // namespace engine
