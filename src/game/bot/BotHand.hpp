#pragma once
// The bot's finger on the screen. It feeds the real input path (the input system's event feed),
// so everything the bot does reaches the game exactly as a person's touches would: the UI's
// clicks, the attack controllers' pressed / held / released.
//
// A gesture is a short list of timed steps (put the finger down, slide, lift); the hand plays one
// at a time on real time, so it runs on while the game's time scale is 0 (the mode screen).

#include "platform/math/Vec.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game::bot {

struct GestureStep {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    engine::Vec2 position;
    float after = 0; // real seconds after the previous step
};

class BotHand {
public:
    explicit BotHand(engine::World& world) : world_(world) { steps_.reserve(8); }

    // Starts a gesture; one already playing is cut short (its finger lifted where it was). The
    // steps are copied into the hand's own list, which keeps its room from gesture to gesture.
    void Play(std::span<const GestureStep> steps, std::string_view what);
    // Plays the steps that are due.
    void Advance();
    // Lifts a finger that is down, now, and drops the rest of the gesture.
    void Abort();

    // Steered by hand, one event a frame, for gestures that follow a moving target.
    void Down(engine::Vec2 at, std::string_view what = "steered");
    void MoveTo(engine::Vec2 at);
    void Up(engine::Vec2 at);
    engine::Vec2 position() const { return last_; }

    bool busy() const { return next_ < steps_.size(); }
    bool fingerDown() const { return down_; }
    const std::string& what() const { return what_; }

    // A tap: down, and up a frame or so later at the same point (a click on a UI control).
    static std::array<GestureStep, 2> Tap(engine::Vec2 at);

private:
    engine::World& world_;
    std::vector<GestureStep> steps_;
    size_t next_ = 0;
    double nextAt_ = 0;
    bool down_ = false;
    engine::Vec2 last_;
    std::string what_;
};

} // namespace game::bot
