/*
 * Keeps one process-wide list of sent events and passes each new event to an optional sink.
 * Recording, lookups and clearing all work on the same function-local state, which is created on
 * first use.
 */
#include "services/analytics/AnalyticsEvents.hpp"

#include <algorithm>

namespace game {

namespace {
struct State {
    std::vector<AnalyticsEvent> recorded;
    AnalyticsEvents::Sink sink;
};
State& Get() {
    static State s;
    return s;
}
} // namespace

void AnalyticsEvents::Record(std::string kind, std::string name, nlohmann::json params) {
    AnalyticsEvent e{std::move(kind), std::move(name), std::move(params)};
    // The sink comes first because the next line moves the event away.
    if (Get().sink) Get().sink(e);
    Get().recorded.push_back(std::move(e));
}

void AnalyticsEvents::SetSink(Sink sink) { Get().sink = std::move(sink); }
const std::vector<AnalyticsEvent>& AnalyticsEvents::Recorded() { return Get().recorded; }

bool AnalyticsEvents::Contains(std::string_view kind, std::string_view name) {
    const auto& r = Get().recorded;
    return std::any_of(r.begin(), r.end(), [&](const AnalyticsEvent& e) { return e.kind == kind && e.name == name; });
}

// The sink stays set.
void AnalyticsEvents::Clear() { Get().recorded.clear(); }

} // namespace game
