#pragma once
// The kicking and punching mode as a person plays it: put the finger down near a living
// ragdoll, slide onto a body part, hold a moment while the limb turns to it, lift when the point
// under the finger is still on the body, and wait for the limb to strike and come back.
//
// The finger follows the part while it is down (ragdolls sway, heads turn). With nothing left to
// aim at while the finger is down, it lifts over the floor, so the limb's trip stays short.
//
// A barrel in sight that would catch living ragdolls in its blast is kicked instead when it
// catches two or more, or when no ragdoll is in sight at all.

#include "game/bot/PlayStyle.hpp"
#include "platform/core/Object.hpp"

#include <optional>
#include <vector>

namespace game {
class ExplosiveBarrel;
}

namespace game::bot {

class KickPlayStyle final : public PlayStyle {
public:
    const char* name() const override { return "kick"; }
    void Play(BotContext& ctx) override;
    void Interrupted() override;

    int kicks() const { return kicks_; }
    int barrelKicks() const { return barrelKicks_; }

private:
    enum class State { Ready, Sliding, Holding, Released, Travelling };

    void StartGesture(BotContext& ctx, double now);
    // Where the aimed part is now, re-aimed on any living ragdoll when it is out of sight.
    bool Track(BotContext& ctx);
    void LiftOverFloor(BotContext& ctx);
    // The barrel worth kicking now, with the screen point to kick it at.
    struct BarrelAim {
        engine::Ref<ExplosiveBarrel> barrel;
        engine::Vec2 screen;
        int catches = 0; // living ragdolls in its blast
    };
    std::optional<BarrelAim> FindBarrel(BotContext& ctx) const;
    bool TrackBarrel(BotContext& ctx);

    State state_ = State::Ready;
    double since_ = 0;   // real time the current state began
    double retryAt_ = 0; // nothing to aim at: look again from then
    int slideStep_ = 0;
    engine::Vec2 start_;
    AimPoint aim_;
    engine::Ref<ExplosiveBarrel> barrel_;                    // the barrel aimed at, if that is the aim
    std::vector<engine::Ref<characterscript>> livingAtKick_; // a barrel kick: who was alive then
    // The living ragdolls, looked up afresh where they are needed in storage kept between frames
    // (the bot plays on the frame it measures; FindBarrel's list is its own, taken meanwhile).
    std::vector<characterscript*> alive_;
    mutable std::vector<characterscript*> barrelAlive_;
    int kicks_ = 0;
    int barrelKicks_ = 0;
};

} // namespace game::bot
