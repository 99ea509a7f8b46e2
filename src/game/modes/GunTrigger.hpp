#pragma once
// The part of the gun controller that the player's controls drive: its per-touch flags and its
// reset. The gun controller (GunSprint, game/attacks) is one; the player controller and the mode
// screen know it only as this, so the controls sit below the attack controllers.

#include "platform/core/Component.hpp"

namespace game {

class GunTrigger : public engine::Component {
public:
    bool isPressed = false;     // the finger is down on a shot
    bool signal = false;        // cleared by the player controller every frame
    bool IsCurserMoved = false; // the aim moved far enough this touch

    // Stops any firing in progress.
    virtual void ResetData() = 0;
};

} // namespace game
