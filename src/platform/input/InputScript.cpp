/*
 * Turns JSON text into a time-ordered list of pointer events, or into one error message. Load
 * reads a file and hands its text to Parse, which builds the JSON document and passes it to
 * ReadScript. ReadScript calls ReadEvent for each array element, then checks the rules that span
 * events: time order and which fingers are down. The first problem ends the reading, and the
 * caller's script is replaced only once the whole document has passed.
 */
#include "platform/input/InputScript.hpp"

#include "platform/core/JsonText.hpp"

#include "platform/core/Log.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace engine {

namespace {

// Reads one event; returns an empty string or what is wrong, prefixed by the field.
std::string ReadEvent(const nlohmann::json& e, ScriptedPointerEvent& out) {
    if (!e.is_object()) return ": expected an object with t, type, x, y";
    // Runs before the checks for missing fields, so a typo such as "tyep" is reported by its own
    // name rather than as a missing type.
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& k = it.key();
        if (k != "t" && k != "type" && k != "x" && k != "y" && k != "id")
            return "." + k + ": unknown field (expected t, type, x, y, id)";
    }
    if (!e.contains("t")) return ".t: missing (seconds since start)";
    // The is_number test has to come first: get<double>() on a string would throw and bypass this
    // message.
    if (!e["t"].is_number() || e["t"].get<double>() < 0 || !std::isfinite(e["t"].get<double>()))
        return ".t: expected a number of seconds, 0 or more";
    out.time = e["t"].get<double>();

    if (!e.contains("type")) return ".type: missing (\"down\", \"move\" or \"up\")";
    const auto& type = e["type"];
    // A type that is not a string becomes an empty name, which matches no branch below and gets
    // the same error as an unknown word.
    std::string name = type.is_string() ? type.get<std::string>() : std::string();
    if (name == "down") out.event.type = PointerEvent::Type::Down;
    else if (name == "move") out.event.type = PointerEvent::Type::Move;
    else if (name == "up") out.event.type = PointerEvent::Type::Up;
    else return ".type: expected \"down\", \"move\" or \"up\"";

    bool needsPosition = out.event.type != PointerEvent::Type::Up;
    bool hasX = e.contains("x"), hasY = e.contains("y");
    if (needsPosition && !hasX) return ".x: missing (screen pixels from the left)";
    if (needsPosition && !hasY) return ".y: missing (screen pixels from the bottom)";
    // Only an up can fail here, since down and move have already been shown to carry both
    // coordinates.
    if (hasX != hasY) return hasX ? ".y: missing (x is given)" : ".x: missing (y is given)";
    if (hasX) {
        if (!e["x"].is_number()) return ".x: expected a number of pixels";
        if (!e["y"].is_number()) return ".y: expected a number of pixels";
        out.event.position = {e["x"].get<float>(), e["y"].get<float>()};
    }
    // False only for an up without coordinates; the input system then ends the touch where the
    // finger last was.
    out.event.hasPosition = hasX;

    out.event.fingerId = 0;
    if (e.contains("id")) {
        // The range is checked in 64 bits before the value is narrowed to int, so 4294967296 is
        // refused instead of wrapping to 0.
        if (!e["id"].is_number_integer() || e["id"].get<int64_t>() < 0 || e["id"].get<int64_t>() > 1000)
            return ".id: expected a finger number from 0 to 1000";
        out.event.fingerId = e["id"].get<int>();
    }
    return {};
}

} // namespace

namespace {
bool ReadScript(const nlohmann::json& doc, const std::string& fileName, InputScript& out, std::string& error);
}

bool InputScript::Parse(const std::string& text, const std::string& fileName, InputScript& out, std::string& error) {
    auto parsed = ParseJsonText(text, fileName, error);
    if (!parsed) return false;
    // Catches what the library throws while values are read, so callers see a false return and a
    // message rather than an exception.
    try {
        return ReadScript(*parsed, fileName, out, error);
    } catch (const nlohmann::json::exception& e) {
        error = JsonFaultMessage(fileName, e);
        return false;
    }
}

namespace {
bool ReadScript(const nlohmann::json& doc, const std::string& fileName, InputScript& out, std::string& error) {
    if (!doc.is_object()) {
        error = Concat(fileName, ": expected an object {\"events\": [...]}");
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "events") {
            error = Concat(fileName, ": ", it.key(), ": unknown field (expected \"events\")");
            return false;
        }
    if (!doc.contains("events")) {
        error = Concat(fileName, ": events: missing (an array of pointer events)");
        return false;
    }
    const auto& list = doc["events"];
    if (!list.is_array()) {
        error = Concat(fileName, ": events: expected an array of pointer events");
        return false;
    }

    InputScript script;
    // Fingers held after the events read so far. For finger 2, down, up, down is accepted, while
    // down, down fails at the second one.
    std::set<int> down;
    for (size_t i = 0; i < list.size(); ++i) {
        ScriptedPointerEvent ev;
        std::string what = ReadEvent(list[i], ev);
        // Equal times are allowed and keep their array order; 1.0 after 1.5 is an error. back() is
        // valid because each earlier event was pushed before the loop went on.
        if (what.empty() && i > 0 && ev.time < script.events.back().time)
            what = Concat(".t: ", ev.time, " is earlier than the previous event's ", script.events.back().time,
                          " (events must be in time order)");
        if (what.empty()) {
            int id = ev.event.fingerId;
            switch (ev.event.type) {
            case PointerEvent::Type::Down:
                if (down.count(id)) what = Concat(": finger ", id, " is already down");
                down.insert(id);
                break;
            case PointerEvent::Type::Up:
                if (!down.count(id)) what = Concat(": finger ", id, " is not down");
                down.erase(id);
                break;
            case PointerEvent::Type::Move:
                // A move without a finger down is a hover of the primary pointer.
                if (!down.count(id) && id != 0) what = Concat(": finger ", id, " is not down");
                break;
            case PointerEvent::Type::Cancel: break;
            }
        }
        if (!what.empty()) {
            error = Concat(fileName, ": events[", i, "]", what);
            return false;
        }
        script.events.push_back(ev);
    }
    out = std::move(script);
    return true;
}
} // namespace

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Concat(path, ": cannot be opened");
        return false;
    }
    // An empty file is not a read error here: it reaches Parse as empty text, because only the bad
    // state of the input stream is tested.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = Concat(path, ": cannot be read");
        return false;
    }
    return Parse(text.str(), path, out, error);
}

} // namespace engine
