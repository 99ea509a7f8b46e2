#pragma once
// One finger on the screen as game code sees it in a frame, and the raw pointer events that
// front ends and scripts feed. Positions are screen pixels with the origin at the bottom left.

#include "platform/math/Vec.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;      // where the finger is now
    Vec2 deltaPosition; // how far it moved since the previous frame
    Vec2 rawPosition;   // where it went down
    TouchPhase phase = TouchPhase::Began;
};

// What a front end, a script or a test reports; applied in order at the next frame's input.
struct PointerEvent {
    enum class Type { Down, Move, Up, Cancel };
    Type type = Type::Down;
    int fingerId = 0;
    Vec2 position;
    bool hasPosition = true; // an up or cancel without one ends where the finger last was
};

// The few keys the game and the text input care about.
enum class Key { Backspace, Return, Escape, Space };

} // namespace engine
