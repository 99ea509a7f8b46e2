#pragma once
// What the session and the panels ask of the player's controls.

namespace game {

class IGameBehaviour {
public:
    virtual ~IGameBehaviour() = default;
    virtual void StartGame() = 0;                 // controls on
    virtual void EnableControls(bool status) = 0; // on after a short delay, or off at once
};

} // namespace game
