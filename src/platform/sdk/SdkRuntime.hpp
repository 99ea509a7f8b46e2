#pragma once
// What every simulated SDK stands on: the world's clock, the internet as the services see it,
// the values the remote services serve, a seeded random source for fill and failure draws, and
// calls that finish on a worker thread yet are seen on a frame the game's clock fixes.
//
// One per world: `SdkRuntime::Of(world)`. The front end configures it before the start scene
// loads (--offline through the application's reachability, --remote-config, settings).
//
// Determinism. Latencies and timeouts are seconds of the world's unscaled clock (virtual headless,
// real in the window; a time scale of 0 does not stop a download). A call starts its work on a
// ServiceThread at once; its completion is due `latency` seconds after the call, and the main
// thread takes it in the queue drain of the first frame that reaches that time, waiting for the
// worker if it is behind (MainThreadQueue::Expect). Calls made on the main thread in the same
// order therefore complete on the same frames in the same order however busy the machine is.
// Make calls from the main thread only (game code does; a continuation that runs on a service
// thread posts to the main thread first).
//
// Three ways to finish, matching what the real SDKs do:
//
//   // work on the SDK's thread, completion on the main thread (most SDK callbacks):
//   runtime.Call<Result>(thread_, latency, [copy] { return Fetch(copy); },
//                        [this](Result r) { Apply(r); });
//
//   // work and completion on the SDK's thread (SDKs that call back on their own threads; the
//   // caller hands its continuation to the main thread itself). The main thread waits for the
//   // continuation at the due time, and what it posts to world.mainThread() runs in that same
//   // drain, in order:
//   runtime.CallBack<Status>(thread_, latency, [] { return Check(); }, continuation);
//
//   // a timer on the same clock, on the main thread (a timeout, a retry, a simulated delay):
//   runtime.After(timeout, [this] { FailIfStillWaiting(); });
//
// Nothing is delivered once the runtime is gone. Work functions must not touch game state: give
// them copies, or guard what they share with the SDK under the SDK's own mutex. A simulated SDK
// owns its ServiceThread (a shared_ptr; calls keep no strong hold on it) as its last member, so
// the thread is joined before the rest of the SDK goes. It gets itself made through
// Get<Interface>(), which calls Interface::MakeSimulated(runtime) unless a test or a front end
// installed another implementation with Install<Interface>().

#include "platform/core/Random.hpp"
#include "platform/core/WorldSystem.hpp"
#include "platform/sdk/ServiceThread.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace engine {
class World;
}

namespace engine::sdk {

// Tuning of the simulated services, in seconds of the game's unscaled clock, and their keys.
struct ServiceSettings {
    double initLatency = 0.3;                         // a service platform's or SDK's initialisation
    double signInLatency = 0.2;                       // anonymous sign-in
    double fetchLatency = 0.8;                        // a remote-configuration download
    double fetchTimeout = 10.0;                       // a request with no internet fails after this long
    double callLatency = 0.05;                        // a small local step (activation, dependency check)
    nlohmann::json keys = nlohmann::json::object();   // SDK keys and identifiers by service (settings)
    nlohmann::json served = nlohmann::json::object(); // what the remote services publish by default
};

class SdkRuntime final : public WorldSystem {
public:
    explicit SdkRuntime(World& world);
    ~SdkRuntime() override;
    SdkRuntime(const SdkRuntime&) = delete;
    SdkRuntime& operator=(const SdkRuntime&) = delete;

    static SdkRuntime& Of(World& world);

    World& world() { return world_; }
    // Seconds of the clock latencies count on (the world's unscaled time).
    double Now() const;
    // The internet as the services see it: the application's reachability (--offline: none).
    bool Online() const;

    // What the remote services serve (--remote-config): key -> boolean, number or string.
    const nlohmann::json& remoteValues() const { return remoteValues_; }
    void SetRemoteValues(nlohmann::json values);
    ServiceSettings& settings() { return settings_; }
    // The key `name` of `service` from the settings, or empty.
    std::string Key(const std::string& service, const std::string& name) const;

    // Fill and failure draws (main thread). Seeded from the run's seed by the front end.
    Random& random() { return random_; }

    template <class R, class Work, class Done>
    void Call(const std::shared_ptr<ServiceThread>& thread, double latency, Work work, Done done) {
        auto completion = std::make_shared<MainThreadQueue::Completion>(Expect(latency));
        std::weak_ptr<int> alive = alive_;
        thread->Submit([completion, alive, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<R>(work());
            completion->Deliver([alive, result, done = std::move(done)]() mutable {
                if (!alive.expired()) done(std::move(*result));
            });
        });
    }

    template <class R, class Work, class Done>
    void CallBack(const std::shared_ptr<ServiceThread>& thread, double latency, Work work, Done done) {
        auto completion = std::make_shared<MainThreadQueue::Completion>(Expect(latency));
        std::weak_ptr<int> alive = alive_;
        MainThreadQueue* queue = &MainQueue();
        std::weak_ptr<ServiceThread> weakThread = thread;
        thread->Submit([completion, alive, queue, weakThread, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<R>(work());
            completion->Deliver([alive, queue, weakThread, result, done = std::move(done)]() mutable {
                auto worker = weakThread.lock();
                if (alive.expired() || !worker) return;
                for (auto& posted : worker->RunAndWait(*queue, [&] { done(std::move(*result)); })) posted();
            });
        });
    }

    void After(double delay, std::function<void()> fn);

    template <class I>
    I& Get() {
        auto it = services_.find(typeid(I));
        if (it == services_.end()) it = services_.emplace(typeid(I), std::shared_ptr<void>(I::MakeSimulated(*this))).first;
        return *static_cast<I*>(it->second.get());
    }
    template <class I>
    void Install(std::shared_ptr<I> service) {
        services_[typeid(I)] = std::shared_ptr<void>(std::move(service));
    }

    // The app-not-responding watchdog's heartbeat: one per finished frame.
    void OnEndOfFrame() override;

private:
    MainThreadQueue& MainQueue();
    MainThreadQueue::Completion Expect(double latency);
    double DueAfter(double latency) const;

    World& world_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    nlohmann::json remoteValues_ = nlohmann::json::object();
    ServiceSettings settings_;
    Random random_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

} // namespace engine::sdk
