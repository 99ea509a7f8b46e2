#pragma once
// The guns mode and its special guns as a person plays them, each gun by its kind:
//
//   pistol, pump, bazooka    a tap on a body part, a short pause, the next tap
//   rifle                    a tap for each burst, a pause while it runs
//   machine gun              the finger down on a body and held there, following it, then lifted
//   cannon                   short taps and long holds in turn (one ball, then three)
//   electric gun             down on the hips, held while the beam takes hold, dragged up, lifted
//   flame thrower            held on a body until it burns, then on to one that does not yet
//
// Every gesture starts with the finger coming down away from where the crosshair was, so the
// player controller reports the aim as moved (the machine gun, the cannon and the beam sounds
// wait for that). In the regular guns mode the bot changes guns with the next-gun button every
// few shots once more than one gun is unlocked.

#include "game/bot/PlayStyle.hpp"
#include "game/progress/GameTypes.hpp"

namespace engine {
class Camera;
}
namespace game {
class ExplosiveBarrel;
}

namespace game::bot {

class GunPlayStyle final : public PlayStyle {
public:
    const char* name() const override { return "gun"; }
    void Play(BotContext& ctx) override;
    void Interrupted() override;

    int shots() const { return shots_; }
    int gunChanges() const { return gunChanges_; }

private:
    enum class State { Ready, Holding, Cooldown };

    bool StartGesture(BotContext& ctx, double now);
    bool Track(BotContext& ctx);
    bool ShootCharge(BotContext& ctx, engine::Camera& camera, double now);
    bool ChangeGun(BotContext& ctx, double now);
    void Lift(BotContext& ctx, double now, double pause);

    State state_ = State::Ready;
    GunType gun_ = GunType::Pistol;
    double since_ = 0;
    double until_ = 0;  // the hold or the pause ends then
    double dragAt_ = 0; // the electric gun starts dragging then
    bool longHold_ = false;
    AimPoint aim_;
    engine::Ref<ExplosiveBarrel> charge_; // the barrel a hold is on (none while on a ragdoll)
    engine::Vec2 dragFrom_;
    int shots_ = 0;
    int shotsSinceChange_ = 0;
    int gunChanges_ = 0;
    int cannonShots_ = 0;
};

} // namespace game::bot
