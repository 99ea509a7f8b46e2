#include "platform/sdk/EventLog.hpp"

#include <algorithm>
#include <mutex>

namespace engine::sdk {

namespace {
struct State {
    std::mutex mutex;
    std::vector<ServiceEvent> recorded;
    EventLog::Sink sink;
};
State& Get() {
    static State s;
    return s;
}
} // namespace

void EventLog::Record(std::string kind, std::string name, nlohmann::json params) {
    ServiceEvent e{std::move(kind), std::move(name), params.is_object() ? std::move(params) : nlohmann::json::object()};
    State& s = Get();
    std::lock_guard lock(s.mutex);
    if (s.sink) s.sink(e);
    s.recorded.push_back(std::move(e));
}

void EventLog::SetSink(Sink sink) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

const std::vector<ServiceEvent>& EventLog::Recorded() { return Get().recorded; }

bool EventLog::Contains(std::string_view kind, std::string_view name) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.recorded.begin(), s.recorded.end(),
                       [&](const ServiceEvent& e) { return e.kind == kind && e.name == name; });
}

size_t EventLog::Count(std::string_view kind) {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    return static_cast<size_t>(
        std::count_if(s.recorded.begin(), s.recorded.end(), [&](const ServiceEvent& e) { return e.kind == kind; }));
}

void EventLog::Clear() {
    State& s = Get();
    std::lock_guard lock(s.mutex);
    s.recorded.clear();
}

} // namespace engine::sdk
