#pragma once
// Where the simulated analytics, progression and attribution SDKs send their events. Each event
// is written once as a JSON line to a sink the front end sets (the --events file), and the last
// kCapacity events are kept in a ring for readers (tests), so a long session does not grow.
// The ring's slots and the line buffer are allocated up front and reused: recording an event
// with a single text parameter allocates nothing. Recording is safe from any thread; read
// Recorded() on the main thread while no service thread records.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

struct ServiceEvent {
    std::string kind; // "analytics", "progression" or "attribution"
    std::string name;
    nlohmann::json params; // an object
};

class EventLog {
public:
    // Gets each event's line, without the newline; the view lasts for the call only.
    using Sink = std::function<void(std::string_view line)>;
    static constexpr size_t kCapacity = 2048;

    static void Record(std::string_view kind, std::string_view name, const nlohmann::json& params);
    // The common shape, {parameterName: parameterValue}, formatted without building a JSON value.
    static void Record(std::string_view kind, std::string_view name, std::string_view parameterName,
                       std::string_view parameterValue);
    static void Record(std::string_view kind, std::string_view name);
    static void SetSink(Sink sink);
    // The kept events, oldest first (a copy refreshed on each call; allocates).
    static const std::vector<ServiceEvent>& Recorded();
    static bool Contains(std::string_view kind, std::string_view name);
    static size_t Count(std::string_view kind);
    static void Clear();
};

} // namespace engine::sdk
