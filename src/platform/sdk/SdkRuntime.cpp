#include "platform/sdk/SdkRuntime.hpp"

#include "platform/app/Application.hpp"
#include "platform/core/World.hpp"
#include "platform/sdk/ANRSupervisor.hpp"

#include <cmath>
#include <limits>

namespace engine::sdk {

SdkRuntime::SdkRuntime(World& world) : world_(world) {}

SdkRuntime::~SdkRuntime() {
    alive_.reset();    // nothing more is delivered
    services_.clear(); // their threads drop their queued jobs and join
}

SdkRuntime& SdkRuntime::Of(World& world) { return world.System<SdkRuntime>(); }

double SdkRuntime::Now() const { return world_.time().unscaledTime; }

bool SdkRuntime::Online() const {
    auto* app = world_.GetSystem<Application>();
    return app ? app->isOnline() : true;
}

void SdkRuntime::SetRemoteValues(nlohmann::json values) {
    remoteValues_ = values.is_object() ? std::move(values) : nlohmann::json::object();
}

std::string SdkRuntime::Key(const std::string& service, const std::string& name) const {
    auto s = settings_.keys.find(service);
    if (s == settings_.keys.end() || !s->is_object()) return {};
    auto k = s->find(name);
    return k != s->end() && k->is_string() ? k->get<std::string>() : std::string();
}

void SdkRuntime::OnEndOfFrame() { ANRSupervisor::Heartbeat(); }

MainThreadQueue& SdkRuntime::MainQueue() { return world_.mainThread(); }

// Due `latency` after now, and after this frame's clock: a call is never seen in the frame that
// made it, even when it was made before that frame's drain.
MainThreadQueue::Completion SdkRuntime::Expect(double latency) { return world_.mainThread().Expect(DueAfter(latency)); }

double SdkRuntime::DueAfter(double latency) const {
    const double now = Now();
    return std::max(now + latency, std::nextafter(now, std::numeric_limits<double>::infinity()));
}

void SdkRuntime::After(double delay, std::function<void()> fn) {
    std::weak_ptr<int> alive = alive_;
    world_.mainThread().PostAt(DueAfter(delay), [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

} // namespace engine::sdk
