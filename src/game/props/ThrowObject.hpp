#pragma once
// Hands a stone to a scene character and throws a copy of it. GetStone shows the held stone;
// ThrowStone copies it at its world position (no parent, the held stone's local rotation),
// releases the copy's body, hides the held stone, throws the copy with Projectile when isTrash
// or (0, 3, -20) otherwise (world axes), and destroys the copy 2 s later. Bound to scene events.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"
#include "platform/math/Vec.hpp"

namespace engine {
class GameObject;
}

namespace game {

class ThrowObject final : public engine::Component {
public:
    static constexpr float kStoneLifetime = 2.0f; // game seconds a thrown copy lasts

    engine::Ref<engine::GameObject> Stone; // held by the character: a rigid body and a sphere collider
    engine::Vec3 Projectile;               // the impulse when isTrash
    bool isTrash = false;

    static void Reflect(engine::TypeBuilder<ThrowObject>& t);

    void GetStone();
    void ThrowStone();

    // The copy thrown last (none once destroyed).
    engine::GameObject* lastThrown() const { return lastThrown_.get(); }

private:
    engine::Ref<engine::GameObject> lastThrown_;
};

} // namespace game
