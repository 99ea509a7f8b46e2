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
//
// The queue keeps its room: kept places are reused once run, and the lists keep their storage
// from drain to drain, so once it has held the most entries a run asks of it at once, queueing
// allocates nothing (work whose captures fit std::function's inline room: a pointer or two).

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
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
            // Let go before handing in: once the drain has seen it, the slot is kept again for
            // other work, and this object may be reused at once by whoever waited for the work.
            std::shared_ptr<Slot> slot = std::move(slot_);
            {
                std::lock_guard lock(slot->mutex);
                slot->work = std::move(fn);
                slot->finished = true;
            }
            slot->handedIn.notify_all();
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
        std::lock_guard lock(mutex_);
        std::shared_ptr<Slot> slot;
        if (spare_.empty()) {
            slot = std::make_shared<Slot>();
        } else {
            slot = std::move(spare_.back());
            spare_.pop_back();
        }
        const Key key{due, nextOrder_++};
        // Usually the latest due: the search is for a timer due before places kept earlier.
        timed_.insert(FirstAfter(key), Timed{key, slot});
        return Completion(std::move(slot));
    }

    // Main thread: `fn` runs in the first drain at or after `due`.
    void PostAt(double due, std::function<void()> fn) { Expect(due).Deliver(std::move(fn)); }

    // Runs the kept places due by `now` (waiting for each to be handed in), then the plain posts.
    // Without a clock only the plain posts run.
    void Drain(double now = -std::numeric_limits<double>::infinity()) {
        // The lists this drain works through are the spare ones from the last drain, so their
        // room is kept; a drain from inside a drained function starts with fresh ones.
        std::vector<std::shared_ptr<Slot>> due = std::move(spareDue_);
        std::vector<std::function<void()>> work = std::move(spareWork_);
        {
            std::lock_guard lock(mutex_);
            auto end = FirstAfter(Key{now, std::numeric_limits<uint64_t>::max()});
            for (auto it = timed_.begin(); it != end; ++it) due.push_back(std::move(it->slot));
            timed_.erase(timed_.begin(), end);
        }
        for (auto& slot : due) {
            std::function<void()> fn;
            {
                std::unique_lock lock(slot->mutex);
                slot->handedIn.wait(lock, [&] { return slot->finished; });
                fn = std::move(slot->work);
                slot->work = nullptr;
                // Ready for another place: the handing thread is done with it but for waking
                // this one, which does no harm to a slot kept again.
                slot->finished = false;
            }
            if (fn) fn();
        }
        {
            std::lock_guard lock(mutex_);
            for (auto& slot : due) spare_.push_back(std::move(slot));
            work.swap(pending_);
        }
        due.clear();
        spareDue_ = std::move(due);
        for (auto& fn : work) fn();
        work.clear();
        spareWork_ = std::move(work);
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

    struct Timed {
        Key key;
        std::shared_ptr<Slot> slot;
    };

    // The first kept place due after `key` (mutex_ held).
    std::vector<Timed>::iterator FirstAfter(const Key& key) {
        return std::upper_bound(timed_.begin(), timed_.end(), key, [](const Key& k, const Timed& t) { return k < t.key; });
    }

    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<Timed> timed_;              // by (due, Expect order)
    std::vector<std::shared_ptr<Slot>> spare_; // slots run, ready to be kept again
    uint64_t nextOrder_ = 0;
    // Main thread only: the drain's lists between drains.
    std::vector<std::shared_ptr<Slot>> spareDue_;
    std::vector<std::function<void()>> spareWork_;
};

} // namespace engine
