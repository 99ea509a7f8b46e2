#include "platform/sdk/EventLog.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <mutex>

namespace engine::sdk {

namespace {

// One kept event: its texts, the parameters as their compact JSON text.
struct Slot {
    std::string kind;
    std::string name;
    std::string params;
};

// Room reserved per slot, enough for every event the game sends on a level's start and end.
constexpr size_t kNameRoom = 48, kParamsRoom = 96, kLineRoom = 512;

struct State {
    std::mutex mutex;
    std::vector<Slot> ring;
    size_t next = 0;  // the slot the next event goes to
    size_t count = 0; // kept events, at most kCapacity
    std::string line; // the sink's line, reused
    std::vector<ServiceEvent> snapshot;
    EventLog::Sink sink;

    State() : ring(EventLog::kCapacity) {
        for (Slot& s : ring) {
            s.kind.reserve(16);
            s.name.reserve(kNameRoom);
            s.params.reserve(kParamsRoom);
        }
        line.reserve(kLineRoom);
    }
};
State& Get() {
    static State s;
    return s;
}

// A JSON string literal as the JSON library writes it (compact, UTF-8 kept, bad bytes replaced).
// ASCII is escaped here; text with other bytes goes through the library, which may allocate.
void AppendQuoted(std::string& out, std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
                out += esc;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// Takes the next slot with kind and name set and params empty; called under the mutex.
Slot& NextSlot(State& s, std::string_view kind, std::string_view name) {
    Slot& slot = s.ring[s.next];
    s.next = (s.next + 1) % s.ring.size();
    s.count = std::min(s.count + 1, s.ring.size());
    slot.kind.assign(kind);
    slot.name.assign(name);
    slot.params.clear();
    return slot;
}

// Hands the slot's line to the sink: {"kind":…,"name":…,"params":…}, the keys in the order the
// JSON library sorts them.
void Deliver(State& s, const Slot& slot) {
    if (!s.sink) return;
    s.line.assign("{\"kind\":");
    AppendQuoted(s.line, slot.kind);
    s.line += ",\"name\":";
    AppendQuoted(s.line, slot.name);
    s.line += ",\"params\":";
    s.line += slot.params;
    s.line.push_back('}');
    s.sink(s.line);
}

} // namespace

void EventLog::Record(std::string_view kind, std::string_view name, const nlohmann::json& params) {
    const std::string text = params.is_object() && !params.empty()
                                 ? params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                 : std::string("{}");
    State& s = Get();
    std::lock_guard lock(s.mutex);
    Slot& slot = NextSlot(s, kind, name);
    slot.params = text;
    Deliver(s, slot);
}

void EventLog::Record(std::string_view kind, std::string_view name, std::string_view parameterName,
                      std::string_view parameterValue) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    Slot& slot = NextSlot(s, kind, name);
    slot.params.push_back('{');
    AppendQuoted(slot.params, parameterName);
    slot.params.push_back(':');
    AppendQuoted(slot.params, parameterValue);
    slot.params.push_back('}');
    Deliver(s, slot);
}

void EventLog::Record(std::string_view kind, std::string_view name) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    Slot& slot = NextSlot(s, kind, name);
    slot.params.assign("{}");
    Deliver(s, slot);
}

void EventLog::SetSink(Sink sink) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

namespace {
template <class F>
void ForEachKept(const State& s, F&& f) {
    const size_t n = s.ring.size();
    for (size_t i = 0; i < s.count; ++i) f(s.ring[(s.next + n - s.count + i) % n]);
}
} // namespace

const std::vector<ServiceEvent>& EventLog::Recorded() {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.snapshot.clear();
    ForEachKept(s, [&](const Slot& slot) {
        s.snapshot.push_back({slot.kind, slot.name, nlohmann::json::parse(slot.params)});
    });
    return s.snapshot;
}

bool EventLog::Contains(std::string_view kind, std::string_view name) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    bool found = false;
    ForEachKept(s, [&](const Slot& slot) { found = found || (slot.kind == kind && slot.name == name); });
    return found;
}

size_t EventLog::Count(std::string_view kind) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    size_t n = 0;
    ForEachKept(s, [&](const Slot& slot) { n += slot.kind == kind; });
    return n;
}

void EventLog::Clear() {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.count = 0;
    s.next = 0;
}

} // namespace engine::sdk
