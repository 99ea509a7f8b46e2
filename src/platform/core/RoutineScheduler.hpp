#pragma once
// Runs routines: resumes each when its wait is over, ends it with its owner's object.

#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Component;
struct TimeState;

class RoutineScheduler {
public:
    ~RoutineScheduler();

    // Runs the routine to its first wait. The handle stays valid (but not running) once it ends.
    RoutineHandle Start(Component& owner, Routine routine, const TimeState& time);
    void Stop(RoutineHandle handle);
    void StopAll(const Component& owner);
    void StopAllOwnedBy(const void* gameObject);
    bool IsRunning(RoutineHandle handle) const;
    size_t runningCount() const;

    // Phases of the frame at which waits end.
    void ResumeFrameWaits(const TimeState& time); // after frame updates: frames, seconds, conditions
    void ResumeFixedStepWaits(const TimeState& time);
    void ResumeEndOfFrameWaits(const TimeState& time);
    void Clear();

private:
    struct Entry {
        uint64_t id = 0;
        uint64_t parent = 0; // routine waiting for this one, 0 if none
        Ref<Component> owner;
        const void* ownerObject = nullptr;
        Routine::Handle handle;
        WaitKind kind = WaitKind::None;
        double deadline = 0;
        std::function<bool()> condition;
        uint64_t child = 0; // for a Child wait
        int64_t suspendedFrame = 0;
        bool running = false; // being resumed right now
        bool finished = false;
    };

    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    // Resumes one routine until its next wait or its end; returns false once it has ended.
    bool Resume(Entry& e, const TimeState& time);
    void Finish(Entry& e);
    bool Ready(const Entry& e, const TimeState& time) const;
    void ResumePhase(const TimeState& time, bool (*inPhase)(WaitKind));
    void Prune();
    std::unique_ptr<Entry> NewEntry();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> spare_; // ended entries, reused by the next routines
    uint64_t nextId_ = 1;
};

} // namespace engine
