#pragma once
// The attack controller of the web shooter mode, on the main camera. The session switches it on
// and off with the mode; its attack comes with the attack work.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class ShootingController final : public engine::Component {
public:
    static void Reflect(engine::TypeBuilder<ShootingController>&) {}
};

} // namespace game
