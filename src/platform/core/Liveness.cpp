#include "platform/core/Liveness.hpp"

#include <cassert>
#include <limits>
#include <thread>
#include <vector>

namespace engine {

struct LivenessStorage {
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeSlots; // reused last-in first-out: the slot just freed is warm
#ifndef NDEBUG
    std::thread::id owner = std::this_thread::get_id();
#endif

    LivenessStorage() {
        generations.reserve(4096);
        generations.push_back(LivenessTable::reserved_[0]);
        LivenessTable::generations_ = generations.data();
    }
    bool OnOwnerThread() const {
#ifndef NDEBUG
        return owner == std::this_thread::get_id();
#else
        return true;
#endif
    }
};

namespace {
// Never destroyed: objects of static lifetime may die after every other static.
LivenessStorage& Storage() {
    static LivenessStorage* storage = new LivenessStorage();
    return *storage;
}
} // namespace

uint32_t LivenessTable::Acquire() {
    LivenessStorage& s = Storage();
    assert(s.OnOwnerThread() && "objects are made on the main thread only");
    if (!s.freeSlots.empty()) {
        uint32_t slot = s.freeSlots.back();
        s.freeSlots.pop_back();
        return slot;
    }
    assert(s.generations.size() < std::numeric_limits<uint32_t>::max());
    s.generations.push_back(1);
    generations_ = s.generations.data();
    return static_cast<uint32_t>(s.generations.size() - 1);
}

void LivenessTable::Release(uint32_t slot, uint32_t generation) {
    LivenessStorage& s = Storage();
    assert(s.OnOwnerThread() && "objects are destroyed on the main thread only");
    assert(slot != kNoSlot && slot < s.generations.size());
    Kill(slot, generation);
    // A slot whose generation would wrap around is retired, so no stale handle ever matches.
    if (s.generations[slot] == std::numeric_limits<uint32_t>::max()) return;
    s.freeSlots.push_back(slot);
}

uint32_t LivenessTable::slotCount() { return static_cast<uint32_t>(Storage().generations.size() - 1); }
uint32_t LivenessTable::freeCount() { return static_cast<uint32_t>(Storage().freeSlots.size()); }

} // namespace engine
