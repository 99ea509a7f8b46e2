#include "game/bot/BotHand.hpp"

#include "platform/core/World.hpp"
#include "platform/input/InputSystem.hpp"

namespace game::bot {

namespace {
// Long enough that a down and its up land in different frames at any frame rate we run.
constexpr float kTapHold = 0.05f;
} // namespace

std::array<GestureStep, 2> BotHand::Tap(engine::Vec2 at) {
    return {{{GestureStep::Kind::Down, at, 0}, {GestureStep::Kind::Up, at, kTapHold}}};
}

void BotHand::Play(std::span<const GestureStep> steps, std::string_view what) {
    Abort();
    steps_.assign(steps.begin(), steps.end());
    next_ = 0;
    what_.assign(what);
    nextAt_ = world_.time().unscaledTime + (steps_.empty() ? 0 : steps_[0].after);
}

void BotHand::Abort() {
    if (down_) world_.System<engine::InputSystem>().Release(last_.x, last_.y);
    down_ = false;
    steps_.clear();
    next_ = 0;
}

void BotHand::Down(engine::Vec2 at, std::string_view what) {
    what_.assign(what);
    auto& input = world_.System<engine::InputSystem>();
    if (down_) input.Release(last_.x, last_.y);
    input.Press(at.x, at.y);
    down_ = true;
    last_ = at;
}

void BotHand::MoveTo(engine::Vec2 at) {
    if (!down_) return;
    world_.System<engine::InputSystem>().Move(at.x, at.y);
    last_ = at;
}

void BotHand::Up(engine::Vec2 at) {
    if (!down_) return;
    world_.System<engine::InputSystem>().Release(at.x, at.y);
    down_ = false;
    last_ = at;
}

void BotHand::Advance() {
    const double now = world_.time().unscaledTime;
    // One step per frame: the game sees every step in a frame of its own.
    if (next_ >= steps_.size() || now + 1e-9 < nextAt_) return;
    const GestureStep& s = steps_[next_++];
    switch (s.kind) {
    case GestureStep::Kind::Down: Down(s.position, what_); break;
    case GestureStep::Kind::Move: MoveTo(s.position); break;
    case GestureStep::Kind::Up: Up(s.position); break;
    }
    if (next_ < steps_.size()) nextAt_ = now + steps_[next_].after;
}

} // namespace game::bot
