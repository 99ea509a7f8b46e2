/*
 * Drives coroutines from wait to wait. A started routine runs at once to its first suspension,
 * where its wait request is copied into its list entry; the phase passes then test that entry and
 * resume it when the wait is over. Entries refer to each other by id rather than by pointer, so a
 * parent or child that has ended is simply not found. Ending a routine destroys its frame and
 * marks the entry finished, but the entry stays in the list until the end of a pass, when it is
 * recycled.
 */
#include "platform/core/RoutineScheduler.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Time.hpp"

#include <algorithm>

namespace engine {

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    // Frames are held through raw coroutine handles, so dropping the entries alone would not
    // destroy them.
    for (auto& e : entries_)
        if (e->handle && !e->running) {
            e->handle.destroy();
            e->handle = {};
        }
    entries_.clear();
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine, const TimeState& time) {
    if (!routine.valid()) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Warning("Routine couldn't be started because the game object '", owner.gameObject().name, "' is inactive!");
        return {};
    }
    std::unique_ptr<Entry> e = NewEntry();
    // Ids only count up and are never handed out again, so an old handle cannot match a routine
    // that later reuses the same entry.
    e->id = nextId_++;
    e->owner = &owner;
    e->ownerObject = &owner.gameObject();
    // From here the entry owns the coroutine frame, and Finish or Clear destroys it.
    e->handle = routine.Release();
    Entry& ref = *e;
    // The list may grow while the routine runs, but it holds pointers, so the reference to the
    // entry itself stays good.
    entries_.push_back(std::move(e));
    uint64_t id = ref.id;
    Resume(ref, time);
    return RoutineHandle{id};
}

bool RoutineScheduler::Resume(Entry& e, const TimeState& time) {
    if (e.finished) return false;
    // While this is set, Finish only flags the entry, because destroying an executing frame is
    // undefined behaviour.
    e.running = true;
    e.handle.resume();
    e.running = false;
    if (e.finished) { // stopped from inside itself
        Finish(e);
        return false;
    }
    auto& promise = e.handle.promise();
    // An exception ends only the routine that threw it. A parent waiting on that routine carries
    // on as if it had ended normally.
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
            Log::Error("Routine of '", e.ownerObject ? static_cast<const GameObject*>(e.ownerObject)->name : "",
                       "' failed: ", ex.what());
        } catch (...) {
            Log::Error("Routine failed with an unknown exception");
        }
        Finish(e);
        return false;
    }
    if (e.handle.done()) {
        Finish(e);
        return false;
    }
    WaitRequest w = std::move(promise.wait);
    promise.wait = {};
    e.kind = w.kind;
    e.suspendedFrame = time.frameCount;
    e.condition = std::move(w.condition);
    switch (w.kind) {
    // Both clocks share one deadline field, and the kind tells Ready which to compare: a 1.5
    // second wait begun at game time 12.0 ends at 13.5.
    case WaitKind::GameSeconds: e.deadline = time.time + w.seconds; break;
    case WaitKind::RealSeconds: e.deadline = time.unscaledTime + w.seconds; break;
    case WaitKind::Child: {
        // The child starts at once and the parent waits for it to end.
        std::unique_ptr<Entry> child = NewEntry();
        child->id = nextId_++;
        child->parent = e.id;
        child->owner = e.owner;
        child->ownerObject = e.ownerObject;
        child->handle = Routine::Handle::from_address(w.child.address());
        uint64_t childId = child->id;
        e.child = childId;
        // The child's first run may stop this parent, so the parent is looked up again by id and
        // checked before it goes on.
        uint64_t parentId = e.id;
        entries_.push_back(std::move(child));
        Entry* c = Find(childId);
        bool childAlive = Resume(*c, time);
        if (!childAlive) {
            // The child ended in its first run: the parent goes on now.
            if (Entry* p = Find(parentId); p && !p->finished) {
                p->child = 0;
                // A parent whose children all end without suspending passes through them in this
                // one call, one level of recursion per child.
                return Resume(*p, time);
            }
            return false;
        }
        break;
    }
    default: break;
    }
    return true;
}

void RoutineScheduler::Finish(Entry& e) {
    if (e.running) { // cannot free a frame that is executing; Resume frees it on return
        e.finished = true;
        return;
    }
    e.finished = true;
    // The handle is emptied once destroyed, so finishing an entry twice does no harm.
    if (e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
    // A child's end releases its parent at the next phase check; a parent's end stops its child.
    if (e.child) {
        // Stopping runs down the whole chain of children. A child that stops its parent from
        // inside itself is only flagged here, and its own Resume frees it.
        if (Entry* c = Find(e.child)) Finish(*c);
        e.child = 0;
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (Entry* e = Find(handle.id)) Finish(*e);
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (auto& e : entries_)
        if (e->owner.Identity() == &owner) Finish(*e);
}

void RoutineScheduler::StopAllOwnedBy(const void* gameObject) {
    for (auto& e : entries_)
        if (e->ownerObject == gameObject) Finish(*e);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    return e && !e->finished;
}

size_t RoutineScheduler::runningCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->finished; }));
}

bool RoutineScheduler::Ready(const Entry& e, const TimeState& time) const {
    switch (e.kind) {
    case WaitKind::None:
    // A routine suspended in frame 10 is ready from frame 11, so a pass later in frame 10 leaves
    // it alone.
    case WaitKind::NextFrame: return e.suspendedFrame < time.frameCount;
    case WaitKind::FixedStep: return true;
    case WaitKind::EndOfFrame: return true;
    // The small tolerance absorbs rounding in the summed clock: 0.29999999 already meets a
    // deadline of 0.3.
    case WaitKind::GameSeconds: return time.time + 1e-7 >= e.deadline;
    case WaitKind::RealSeconds: return time.unscaledTime + 1e-7 >= e.deadline;
    // A missing condition ends the wait instead of blocking forever.
    case WaitKind::Until: return !e.condition || e.condition();
    case WaitKind::While: return !e.condition || !e.condition();
    case WaitKind::Child: {
        // A child already pruned from the list counts as ended.
        const Entry* c = Find(e.child);
        return !c || c->finished;
    }
    }
    return true;
}

// Child waits belong to this phase too, even when the child itself waits for fixed steps or the
// end of the frame.
static bool InFramePhase(WaitKind k) { return k != WaitKind::EndOfFrame && k != WaitKind::FixedStep; }
static bool InFixedPhase(WaitKind k) { return k == WaitKind::FixedStep; }
static bool InEndOfFramePhase(WaitKind k) { return k == WaitKind::EndOfFrame; }

void RoutineScheduler::ResumePhase(const TimeState& time, bool (*inPhase)(WaitKind)) {
    // Routines started during this pass wait for the next one.
    size_t count = entries_.size();
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->finished || !inPhase(e->kind)) continue;
        GameObject* go = e->owner ? &e->owner->gameObject() : nullptr;
        // Deactivating the object ends the routine rather than pausing it, though only when a pass
        // for its kind of wait reaches it.
        if (!go || !go->activeInHierarchy()) {
            Finish(*e);
            continue;
        }
        if (e->kind == WaitKind::Child) {
            if (!Ready(*e, time)) continue;
            e->child = 0;
        } else if (!Ready(*e, time)) {
            continue;
        }
        Resume(*e, time);
    }
    // Removal waits until the loop is over, since it shifts the indices the loop relies on.
    Prune();
}

void RoutineScheduler::ResumeFrameWaits(const TimeState& time) { ResumePhase(time, InFramePhase); }
void RoutineScheduler::ResumeFixedStepWaits(const TimeState& time) { ResumePhase(time, InFixedPhase); }
void RoutineScheduler::ResumeEndOfFrameWaits(const TimeState& time) { ResumePhase(time, InEndOfFramePhase); }

std::unique_ptr<RoutineScheduler::Entry> RoutineScheduler::NewEntry() {
    if (spare_.empty()) return std::make_unique<Entry>();
    std::unique_ptr<Entry> e = std::move(spare_.back());
    spare_.pop_back();
    return e;
}

void RoutineScheduler::Prune() {
    // Ended entries are kept for the next routines, so starting one does not allocate.
    size_t kept = 0;
    // Compacts in place and keeps the order: with A and C ended in A, B, C, D, B moves to slot 0,
    // D to slot 1, and the list shrinks to two.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->finished && !entries_[i]->running) {
            *entries_[i] = Entry{};
            spare_.push_back(std::move(entries_[i]));
        } else if (kept++ != i) {
            entries_[kept - 1] = std::move(entries_[i]);
        }
    }
    entries_.resize(kept);
}

} // namespace engine
