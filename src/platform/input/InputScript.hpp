#pragma once
// A scripted pointer for the headless runner, tests and demos, read from --input:
//   {"events":[{"t":1.0,"type":"down","x":540,"y":900,"id":0}, ...]}
// t is real seconds since start, type is down, move or up, x/y are screen pixels (origin bottom
// left; optional on up), id is the finger (default 0). Events must be in time order, and each
// finger goes down before it moves or lifts.

#include "platform/input/Touch.hpp"

#include <string>
#include <vector>

namespace engine {

struct ScriptedPointerEvent {
    double time = 0;
    PointerEvent event;
};

class InputScript {
public:
    std::vector<ScriptedPointerEvent> events;

    // Both return false with `error` naming the file and the event, e.g.
    // `input.json: events[3].type: expected "down", "move" or "up"`.
    static bool Parse(const std::string& text, const std::string& fileName, InputScript& out, std::string& error);
    static bool Load(const std::string& path, InputScript& out, std::string& error);
};

} // namespace engine
