/*
 * Plays one pull as a state machine that Play moves on by at most one state a call: finger down,
 * wait for the cycle to report a grab, drag, lift, then watch the weapon go busy and ready again.
 * The finger is steered through ctx.hand, while held_ and dragTo_ keep the two ends of the drag.
 * since_ restarts with each timed wait, on unscaled time, so the timeouts hold when the game is
 * slowed.
 */
#include "game/bot/GrabPlayStyle.hpp"

#include "game/attacks/GrabCycle.hpp"
#include "game/bot/BotHand.hpp"
#include "game/bot/ChargeTarget.hpp"
#include "game/ragdoll/characterscript.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Transform.hpp"
#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"
#include "platform/render/Camera.hpp"

#include <algorithm>

namespace game::bot {

namespace {
constexpr double kGiveUp = 0.6;       // held without a grab: lift where the finger is
constexpr int kDragSteps = 6;         // moves of the drag
constexpr float kDragUp = 110;        // pixels the limb is lifted
constexpr double kStartTimeout = 0.5; // a release the controller did not take
// Past this, Retracting ends even with the weapon still busy; Ready then waits for it anyway.
constexpr double kRetractTimeout = 10;
constexpr double kRetry = 0.25;

engine::Camera* AimCamera(engine::World& world, const GrabCycle& cycle) {
    return cycle.mainCamera ? cycle.mainCamera.get() : engine::Camera::main(world);
}
} // namespace

// Forgets the gesture without touching the hand, so a finger still down is not lifted here.
void GrabPlayStyle::Interrupted() {
    state_ = State::Ready;
    aim_ = {};
}

void GrabPlayStyle::Play(BotContext& ctx) {
    const double now = ctx.world.time().unscaledTime;
    GrabCycle* cycle = weapon_.cycle ? weapon_.cycle() : nullptr;
    if (!cycle || !weapon_.ready) return;
    const bool ready = weapon_.ready();

    switch (state_) {
    case State::Ready:
        if (now >= retryAt_ && ready) StartGesture(ctx, now);
        return;

    case State::Holding:
        if (cycle->grabbing) {
            // Taken hold of: the limb follows the finger from here; drag it up.
            auto& input = ctx.world.System<engine::InputSystem>();
            // On a screen 1080 high, a limb held at y 1000 would go to 1110, so it stops at 1070.
            dragTo_ = {held_.x, std::min(held_.y + kDragUp, static_cast<float>(input.screenHeight()) - 10)};
            if (!ScreenPointFree(ctx.world, dragTo_)) dragTo_ = held_;
            dragStep_ = 0;
            state_ = State::Dragging;
            return;
        }
        if (now - since_ > kGiveUp) Lift(ctx, held_, now); // the release still pulls what is under it
        return;

    case State::Dragging:
        ++dragStep_;
        // The first step of a full drag covers about 18 of its 110 pixels; the sixth reaches
        // dragTo_, and the finger lifts in the same call.
        ctx.hand.MoveTo(engine::Vec2::Lerp(held_, dragTo_, static_cast<float>(dragStep_) / kDragSteps));
        if (dragStep_ >= kDragSteps) Lift(ctx, dragTo_, now);
        return;

    case State::Released:
        // The weapon turning busy shows that it took the release.
        if (!ready) {
            state_ = State::Retracting;
            since_ = now;
        } else if (now - since_ > kStartTimeout) {
            state_ = State::Ready;
        }
        return;

    case State::Retracting:
        if (!ready && now - since_ < kRetractTimeout) return;
        // A target still alive once the wait is over was missed; a barrel pull has no character
        // and logs nothing.
        if (aim_.character && !aim_.character->IsDead)
            engine::Log::Info("autoplay: the ", name_, " missed ", aim_.character->gameObject().name);
        state_ = State::Ready;
        aim_ = {};
        return;
    }
}

void GrabPlayStyle::StartGesture(BotContext& ctx, double now) {
    GrabCycle& cycle = *weapon_.cycle();
    engine::Camera* camera = AimCamera(ctx.world, cycle);
    std::vector<characterscript*> alive = LivingRagdolls();
    if (!camera || alive.empty()) return;
    // Starts at a random ragdoll and wraps round: with three alive and first at 2, the order is 2,
    // 0, 1.
    const int first = ctx.random.Range(0, static_cast<int>(alive.size()));
    std::optional<AimPoint> aim;
    for (size_t i = 0; i < alive.size() && !aim; ++i)
        aim = FindAimPoint(ctx.world, *camera, *alive[(first + i) % alive.size()], cycle.targetLayer, cycle.maxRange, ctx.random);
    if (!aim) {
        // Nobody in sight: the barrel that blows them up, when there is one.
        if (auto charge = FindChargePoint(ctx.world, *camera, cycle.targetLayer, cycle.maxRange)) {
            // Cleared so that Lift and the miss log don't name the ragdoll of an earlier gesture.
            aim_ = {};
            held_ = *charge;
            ctx.hand.Down(held_, name_);
            engine::Log::Info("autoplay: the ", name_, " goes for a barrel");
            state_ = State::Holding;
            since_ = now;
            return;
        }
        retryAt_ = now + kRetry;
        return;
    }
    aim_ = *aim;
    held_ = aim_.screen;
    ctx.hand.Down(held_, name_);
    state_ = State::Holding;
    since_ = now;
}

void GrabPlayStyle::Lift(BotContext& ctx, engine::Vec2 at, double now) {
    ctx.hand.Up(at);
    ++pulls_;
    if (aim_.character && aim_.part)
        engine::Log::Info("autoplay: the ", name_, " pulls ", aim_.character->gameObject().name, " by ",
                          aim_.part->gameObject().name);
    state_ = State::Released;
    since_ = now;
}

} // namespace game::bot
