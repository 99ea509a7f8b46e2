#pragma once
// Where the game's analytics, progression and attribution events go: kept in order for tests and
// handed to a sink the app sets (the events file of the data folder).

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct AnalyticsEvent {
    std::string kind; // "analytics", "progression" or "attribution"
    std::string name;
    nlohmann::json params; // an object
};

class AnalyticsEvents {
public:
    using Sink = std::function<void(const AnalyticsEvent&)>;

    static void Record(std::string kind, std::string name, nlohmann::json params = nlohmann::json::object());
    static void SetSink(Sink sink);
    static const std::vector<AnalyticsEvent>& Recorded();
    static bool Contains(std::string_view kind, std::string_view name);
    static void Clear();
};

} // namespace game
