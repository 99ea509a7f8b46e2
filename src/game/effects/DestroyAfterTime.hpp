#pragma once
// Destroys its whole object a set time after each switch-on (one-off effects, debris).

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class DestroyAfterTime final : public engine::Component {
public:
    float timeTodestoy = 1.5f; // seconds of game time

    static void Reflect(engine::TypeBuilder<DestroyAfterTime>& t);

    void DestroyObject();
    void OnEnable() override;
};

} // namespace game
