#pragma once
// Where the simulated analytics, progression and attribution SDKs send their events: kept in
// order (tests read them) and handed to a sink the front end sets (the --events JSON-lines file).
// Recording is safe from any thread; read Recorded() on the main thread while no service thread
// records.

#include <nlohmann/json.hpp>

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
    using Sink = std::function<void(const ServiceEvent&)>;

    static void Record(std::string kind, std::string name, nlohmann::json params = nlohmann::json::object());
    static void SetSink(Sink sink);
    static const std::vector<ServiceEvent>& Recorded();
    static bool Contains(std::string_view kind, std::string_view name);
    static size_t Count(std::string_view kind);
    static void Clear();
};

} // namespace engine::sdk
