#pragma once
// Swaps an intact prop for its broken pieces: the prop's own box collider, mesh renderer and
// mesh collider go off (each where present), so do the extra colliders, and the pieces, kept
// inactive until then, come on. Breaking twice changes nothing more.

#include "platform/core/Component.hpp"
#include "platform/core/Object.hpp"
#include "platform/core/TypeRegistry.hpp"

#include <vector>

namespace engine {
class Collider;
class GameObject;
} // namespace engine

namespace game {

class BreakableObjectHandler final : public engine::Component {
public:
    engine::Ref<engine::GameObject> BreakedParts;      // the broken pieces, inactive until the break
    std::vector<engine::Ref<engine::Collider>> extras; // further colliders to switch off (may be empty)

    static void Reflect(engine::TypeBuilder<BreakableObjectHandler>& t);

    void BreakObject();

    bool isBroken() const { return broken_; }

private:
    bool broken_ = false;
};

} // namespace game
