#pragma once
// A short particle burst that switches its own object off half a second after each switch-on, so
// it can be switched on again to replay.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class gameobjectoff final : public engine::Component {
public:
    static constexpr float kOffDelay = 0.5f;

    static void Reflect(engine::TypeBuilder<gameobjectoff>& t);

    void particles();
    void OnEnable() override;
};

} // namespace game
