#pragma once
// What the mode screen and the player's controls need from the gameplay session, without knowing
// the session: the current mode and whether it is a special-gun mode, the player controller and
// the gun controller it holds, the mode switch, and the gameplay buttons a first touch hides.
// The session implements it and links itself (SessionLink<ModesHost>); without a session the
// mode screen stores the choice and switches nothing.

#include "game/progress/GameTypes.hpp"
#include "game/progress/SessionLink.hpp"

namespace game {

class GunTrigger;
class PlayerController;

class ModesHost {
public:
    virtual GameMode CurrentMode() const = 0;
    virtual bool SpecialGunsOn() const = 0; // a special-gun mode (cards 5 to 7) is on
    virtual PlayerController* Player() = 0;
    virtual GunTrigger* Gun() = 0;
    // `index`: the one-based position of the chosen mode card.
    virtual void ChangeController(int index) = 0;
    virtual void HideGamePlayButtons() = 0;

    // The linked session of `world`, or null.
    static ModesHost* Of(const engine::World& world) { return SessionLink<ModesHost>::Get(world); }

protected:
    ~ModesHost() = default;
};

} // namespace game
