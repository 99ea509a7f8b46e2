#pragma once
// A muzzle flash that switches its own object off shortly after each switch-on: the gun switches
// the flash on at every shot and never has to switch it off.

#include "platform/core/Component.hpp"
#include "platform/core/TypeRegistry.hpp"

namespace game {

class automuzzleoff final : public engine::Component {
public:
    float timeToOff = 0.04f; // seconds of game time: about two frames at 60 frames per second

    static void Reflect(engine::TypeBuilder<automuzzleoff>& t);

    void delay();
    void OnEnable() override;
};

} // namespace game
