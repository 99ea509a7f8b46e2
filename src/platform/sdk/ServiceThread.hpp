#pragma once
// One worker thread of a simulated SDK, the way a real SDK runs its network and disk work (and
// some of its callbacks) on a thread of its own. Jobs run in submission order. The thread starts
// with the first job; the destructor drops the jobs not yet started and joins.

#include "platform/core/MainThreadQueue.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::sdk {

class ServiceThread {
public:
    explicit ServiceThread(std::string name) : name_(std::move(name)) {}
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    const std::string& name() const { return name_; }

    // Queues `job` to run on this thread.
    void Submit(std::function<void()> job);

    // Runs `fn` on this thread and waits for it (at once when called on this thread). Returns the
    // work `fn` posted to `queue` meanwhile, for the caller to run in order. When the thread is
    // being torn down `fn` may not run; nothing is returned then.
    std::vector<std::function<void()>> RunAndWait(MainThreadQueue& queue, std::function<void()> fn);

    bool IsThisThread() const { return std::this_thread::get_id() == id_; }
    // Jobs run so far (tests).
    int jobsRun() const;

private:
    void Loop();

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    int jobsRun_ = 0;
    std::thread thread_;
    std::thread::id id_;
};

} // namespace engine::sdk
