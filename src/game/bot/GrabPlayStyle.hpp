#pragma once
// The grabbing weapons (the web, the whip) as a person plays them: put the finger down on a
// living ragdoll's body part, hold it there until the weapon has taken hold, drag the limb up
// a little, lift the finger (the pull kills), and wait for the weapon to come back.
//
// The style reads the weapon through a small view, so any controller built on the GrabCycle can
// be played with it.

#include "game/bot/PlayStyle.hpp"

#include <functional>
#include <string>

namespace game {
class GrabCycle;
}

namespace game::bot {

struct GrabWeaponView {
    std::function<GrabCycle*()> cycle; // the controller's grab state, or none
    std::function<bool()> ready;       // neither resolving nor retracting
};

class GrabPlayStyle final : public PlayStyle {
public:
    GrabPlayStyle(std::string name, GrabWeaponView weapon) : name_(std::move(name)), weapon_(std::move(weapon)) {}

    const char* name() const override { return name_.c_str(); }
    void Play(BotContext& ctx) override;
    void Interrupted() override;

    int pulls() const { return pulls_; }

private:
    enum class State { Ready, Holding, Dragging, Released, Retracting };

    void StartGesture(BotContext& ctx, double now);
    void Lift(BotContext& ctx, engine::Vec2 at, double now);

    std::string name_;
    GrabWeaponView weapon_;
    State state_ = State::Ready;
    double since_ = 0;
    double retryAt_ = 0;
    int dragStep_ = 0;
    engine::Vec2 held_;
    engine::Vec2 dragTo_;
    AimPoint aim_;
    int pulls_ = 0;
};

} // namespace game::bot
