#pragma once
// Work handed to the main thread from other threads (SDK callbacks, asset loads); drained once a
// frame before frame updates. World::Step passes the frame's clock, the world's unscaled time:
// virtual seconds headless, real seconds in the window.
//
// Two kinds of entry:
//
//  - Post(fn), from any thread: runs in the next drain. Which frame that is depends on when the
//    posting thread gets there, so work whose frame matters does not rely on it alone.
//
//  - Expect(due), on the main thread: keeps a place, in the order of the Expect calls, for work
//    another thread hands in later through the returned Completion. The drain of the first frame
//    whose clock has reached `due` runs it, and waits for the other thread if it has not handed
//    it in yet. The frame on which a result is seen is thus fixed by the clock and by the order
//    of the Expect calls, never by how fast or how busy the machine is: headless, the same run
//    gives the same events on the same frames. Entries due in one drain run in (due, Expect
//    order); places kept while a drain runs wait for the next one.
//
//      auto done = world.mainThread().Expect(world.time().unscaledTime + latency); // main thread
//      worker.Submit([done = std::move(done)]() mutable {                          // any thread
//          auto result = Work();
//          done.Deliver([result] { Use(result); }); // Use runs on the main thread at `due`
//      });
//
//    A Completion dropped without Deliver finishes empty (the drain stops waiting for it), so a
//    worker that is torn down never hangs the main thread. PostAt(due, fn) is the same with the
//    work known at once (a timer on the same clock).
//
//  - CapturePosts(fn) runs fn on the calling thread and returns, instead of queueing them, the
//    Posts that thread made to this queue meanwhile. A delivery that makes a worker run an SDK's
//    callback (the SDK calls back on its own thread) waits for it and runs what it posted in the
//    same drain, in order: see platform/sdk/SdkRuntime.hpp.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

class MainThreadQueue {
    struct Slot {
        std::mutex mutex;
        std::condition_variable handedIn;
        bool finished = false;
        std::function<void()> work;
    };

public:
    // The worker's side of a kept place: hand in the work once (move-only).
    class Completion {
    public:
        Completion() = default;
        Completion(Completion&&) noexcept = default;
        Completion& operator=(Completion&& other) noexcept {
            if (this != &other) {
                Finish({});
                slot_ = std::move(other.slot_);
            }
            return *this;
        }
        Completion(const Completion&) = delete;
        Completion& operator=(const Completion&) = delete;
        ~Completion() { Finish({}); }

        // `fn` runs on the main thread in the drain that reaches the due time (or at once in the
        // next drain when that time has passed). Later calls do nothing.
        void Deliver(std::function<void()> fn) { Finish(std::move(fn)); }
        bool pending() const { return slot_ != nullptr; }

    private:
        friend class MainThreadQueue;
        explicit Completion(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        void Finish(std::function<void()> fn) {
            if (!slot_) return;
            {
                std::lock_guard lock(slot_->mutex);
                slot_->work = std::move(fn);
                slot_->finished = true;
            }
            slot_->handedIn.notify_all();
            slot_.reset();
        }
        std::shared_ptr<Slot> slot_;
    };

    void Post(std::function<void()> fn) {
        if (Capture* c = capture_; c && c->queue == this) {
            c->posted.push_back(std::move(fn));
            return;
        }
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }

    // Main thread: a place for work due at `due` on the clock the drains are given.
    Completion Expect(double due) {
        auto slot = std::make_shared<Slot>();
        std::lock_guard lock(mutex_);
        timed_.emplace(Key{due, nextOrder_++}, slot);
        return Completion(std::move(slot));
    }

    // Main thread: `fn` runs in the first drain at or after `due`.
    void PostAt(double due, std::function<void()> fn) { Expect(due).Deliver(std::move(fn)); }

    // Runs the kept places due by `now` (waiting for each to be handed in), then the plain posts.
    // Without a clock only the plain posts run.
    void Drain(double now = -std::numeric_limits<double>::infinity()) {
        std::vector<std::shared_ptr<Slot>> due;
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            auto end = timed_.upper_bound(Key{now, std::numeric_limits<uint64_t>::max()});
            for (auto it = timed_.begin(); it != end; ++it) due.push_back(std::move(it->second));
            timed_.erase(timed_.begin(), end);
        }
        for (auto& slot : due) {
            std::function<void()> fn;
            {
                std::unique_lock lock(slot->mutex);
                slot->handedIn.wait(lock, [&] { return slot->finished; });
                fn = std::move(slot->work);
            }
            if (fn) fn();
        }
        {
            std::lock_guard lock(mutex_);
            work.swap(pending_);
        }
        for (auto& fn : work) fn();
    }

    // Runs `fn` here; the Posts this thread makes to this queue meanwhile are returned, not queued.
    std::vector<std::function<void()>> CapturePosts(const std::function<void()>& fn) {
        Capture capture{this, {}};
        Capture* outer = capture_;
        capture_ = &capture;
        struct Restore {
            Capture* outer;
            ~Restore() { capture_ = outer; }
        } restore{outer};
        fn();
        return std::move(capture.posted);
    }

    // No plain post and no kept place is waiting.
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty() && timed_.empty();
    }
    // Kept places not yet run (handed in or not).
    size_t expected() const {
        std::lock_guard lock(mutex_);
        return timed_.size();
    }

private:
    struct Key {
        double due;
        uint64_t order;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && order < o.order); }
    };
    struct Capture {
        MainThreadQueue* queue;
        std::vector<std::function<void()>> posted;
    };
    static inline thread_local Capture* capture_ = nullptr;

    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::map<Key, std::shared_ptr<Slot>> timed_;
    uint64_t nextOrder_ = 0;
};

} // namespace engine
