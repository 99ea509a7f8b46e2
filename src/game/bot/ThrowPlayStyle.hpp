#pragma once
// The thrown weapons (knife, shuriken) as a person plays them: tap a living ragdoll, the head
// when it is in sight (a head hit kills at once), else the body; wait for the hand to be back,
// and tap again. Points inside the weapon's Blocker are never tapped: the weapon ignores them.

#include "game/bot/PlayStyle.hpp"

#include <string>

namespace game {
class ThrownWeapon;
}

namespace game::bot {

class ThrowPlayStyle final : public PlayStyle {
public:
    using WeaponFn = ThrownWeapon* (*)();
    ThrowPlayStyle(std::string name, WeaponFn weapon) : name_(std::move(name)), weapon_(weapon) {}

    const char* name() const override { return name_.c_str(); }
    void Play(BotContext& ctx) override;
    void Interrupted() override { state_ = State::Ready; }

    int throws() const { return throws_; }

private:
    enum class State { Ready, Down, Released };

    std::string name_;
    WeaponFn weapon_;
    State state_ = State::Ready;
    double since_ = 0;
    double retryAt_ = 0;
    engine::Vec2 at_;
    int throws_ = 0;
};

} // namespace game::bot
