#pragma once
// On a striking object (a projectile, a thrown object): a hard enough collision dents the prop
// it hits, when that prop is deformable, and then the striking object is removed, dent or not.
// The dent's depth grows with the contact's impulse and widens its radius.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class demomeshdeformer final : public engine::Component {
public:
    float _minImpulse = 1;                 // weaker collisions are ignored
    float _radius = 0.25f;                 // base dent radius
    float _impulseRadiusMulitplier = 0.2f; // how much the depth widens the radius
    float _deformationMultiplier = 0.01f;  // depth per unit of contact impulse

    static void Reflect(engine::TypeBuilder<demomeshdeformer>& t);

    void OnCollisionEnter(const engine::Collision& collision) override;
};

} // namespace game
