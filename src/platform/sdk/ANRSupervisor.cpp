/*
 * Watches for a stalled main thread by counting its heartbeats from a second thread. The static
 * calls share one Supervisor under `g_mutex`; its thread compares the beat counter with the last
 * value seen and reports when it stays unchanged too long. `create` must come before `start`,
 * while the other calls do nothing or report nothing without a supervisor. Where both locks are
 * needed, `g_mutex` is taken before `mutex_`; the watching loop itself takes only `mutex_`, so it
 * can finish while `stop` holds `g_mutex` and joins it.
 */
#include "platform/sdk/ANRSupervisor.hpp"

#include "platform/core/Log.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace engine::sdk {

namespace {

class Supervisor {
public:
    // Destroying a std::thread that is still joinable terminates the program, so the thread is
    // joined first.
    ~Supervisor() { Stop(); }

    void Start() {
        std::lock_guard lock(mutex_);
        // A thread already running is kept, so a second call has no effect. After Stop has joined,
        // the thread is no longer joinable and a new one can start.
        if (thread_.joinable()) return;
        stopping_ = false;
        thread_ = std::thread([this] { Watch(); });
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Joined outside the lock, because Watch must take `mutex_` again to leave its wait;
        // joining with it held would deadlock.
        if (thread_.joinable()) thread_.join();
    }
    bool running() {
        std::lock_guard lock(mutex_);
        return thread_.joinable() && !stopping_;
    }

    std::atomic<unsigned long> beats{0};
    std::atomic<int> stalls{0};

private:
    void Watch() {
        unsigned long last = beats.load();
        int quiet = 0;
        bool reported = false;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // The wait releases `mutex_` while it sleeps, and the predicate lets Stop end it early
            // and ignores spurious wakeups.
            wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; });
            if (stopping_) break;
            const unsigned long now = beats.load();
            if (now != last) {
                last = now;
                quiet = 0;
                reported = false;
                continue;
            }
            // With a limit of 5, the fifth check in a row without a beat reports. `reported` then
            // holds back further warnings until a beat arrives, so one long stall counts once.
            if (++quiet >= ANRSupervisor::kLimitSeconds && !reported) {
                reported = true;
                ++stalls;
                Log::Warning("ANRSupervisor: the main thread has not answered for ", quiet, " s");
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

std::mutex g_mutex;
std::unique_ptr<Supervisor> g_supervisor;
std::atomic<bool> g_watchEnabled{true};

} // namespace

void ANRSupervisor::create() {
    std::lock_guard lock(g_mutex);
    if (!g_supervisor) g_supervisor = std::make_unique<Supervisor>();
}

void ANRSupervisor::start() {
    std::lock_guard lock(g_mutex);
    if (!g_supervisor) {
        Log::Warning("ANRSupervisor: start before create; nothing is watched");
        return;
    }
    // The flag is read only here and not by the loop, so changing it later leaves a running watch
    // as it is.
    if (!g_watchEnabled) {
        Log::Info("ANRSupervisor: the clock is virtual here; nothing to watch");
        return;
    }
    g_supervisor->Start();
    Log::Info("ANRSupervisor: watching the main thread");
}

void ANRSupervisor::stop() {
    std::lock_guard lock(g_mutex);
    if (g_supervisor) g_supervisor->Stop();
}

void ANRSupervisor::generateANROnMainThreadTEST() {
    if (!watching()) {
        Log::Info("ANRSupervisor: no watch running; the test stall is skipped");
        return;
    }
    Log::Info("ANRSupervisor: stalling the main thread for ", kLimitSeconds + 2, " s");
    // Sleeps 7 s against a limit of 5, leaving room for checks that do not line up with the start
    // of the stall. `watching` has already released `g_mutex` by now.
    std::this_thread::sleep_for(std::chrono::seconds(kLimitSeconds + 2));
}

void ANRSupervisor::Heartbeat() {
    std::lock_guard lock(g_mutex);
    if (g_supervisor) ++g_supervisor->beats;
}

void ANRSupervisor::SetWatchEnabled(bool enabled) { g_watchEnabled = enabled; }

bool ANRSupervisor::created() {
    std::lock_guard lock(g_mutex);
    return g_supervisor != nullptr;
}

bool ANRSupervisor::watching() {
    std::lock_guard lock(g_mutex);
    return g_supervisor && g_supervisor->running();
}

int ANRSupervisor::stallsReported() {
    std::lock_guard lock(g_mutex);
    return g_supervisor ? g_supervisor->stalls.load() : 0;
}

} // namespace engine::sdk
