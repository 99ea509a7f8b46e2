/*
 * Runs queued jobs one at a time on a single worker thread. The mutex guards the queue, the stop
 * flag and the run count, and the condition variable wakes the worker for a new job or for
 * shutdown.
 */
#include "platform/sdk/ServiceThread.hpp"

#include <future>
#include <memory>

namespace engine::sdk {

ServiceThread::~ServiceThread() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    dropped.clear(); // their Completions finish empty: no drain waits for them
}

void ServiceThread::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Loop(); });
            // Set under the lock that the worker must take before its first job, so a job that
            // calls IsThisThread sees the right id.
            id_ = thread_.get_id();
        }
    }
    wake_.notify_one();
}

void ServiceThread::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so a job may itself call Submit without deadlocking.
        job();
        job = nullptr; // what the job held is let go on this thread, before it counts as run
        std::lock_guard lock(mutex_);
        ++jobsRun_;
    }
}

std::vector<std::function<void()>> ServiceThread::RunAndWait(MainThreadQueue& queue, std::function<void()> fn) {
    // Queueing here would make the worker wait for a job that only it can run.
    if (IsThisThread()) return queue.CapturePosts(fn);
    auto result = std::make_shared<std::promise<std::vector<std::function<void()>>>>();
    auto future = result->get_future();
    Submit([&queue, fn = std::move(fn), result] { result->set_value(queue.CapturePosts(fn)); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return {}; // dropped by the destructor
    }
}

int ServiceThread::jobsRun() const {
    std::lock_guard lock(mutex_);
    return jobsRun_;
}

} // namespace engine::sdk
