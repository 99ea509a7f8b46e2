#pragma once
// Which objects are alive, as one dense array of generations shared by the whole process.
//
// Every object takes a slot and remembers the slot's generation at that moment; it is alive
// while the slot still holds that generation. Death bumps the generation, so every handle
// that copied the old one reads as dead at once, even after the slot is reused by a newer
// object. Handles keep the slot index, not a pointer into the array, so the array may grow.
//
// Objects are made and destroyed on the main thread only (debug builds check it); reading a
// generation is a plain load.

#include <cstdint>

namespace engine {

class LivenessTable {
public:
    // Slot 0 is never handed out; an empty handle (slot 0, generation 0) never matches it.
    static constexpr uint32_t kNoSlot = 0;

    // A free slot for a new object; its current generation is the object's.
    static uint32_t Acquire();
    // The object in `slot` with `generation` dies: handles to it read as dead from now on.
    static void Kill(uint32_t slot, uint32_t generation) {
        if (generations_[slot] == generation) ++generations_[slot];
    }
    // The object is gone (killed first if it was not): its slot may be handed out again.
    static void Release(uint32_t slot, uint32_t generation);

    static uint32_t Generation(uint32_t slot) { return generations_[slot]; }
    static bool IsCurrent(uint32_t slot, uint32_t generation) { return generations_[slot] == generation; }

    // For tests and statistics: slots ever handed out, and those free for reuse now.
    static uint32_t slotCount();
    static uint32_t freeCount();

private:
    // Until the first object exists this points at a lone reserved slot, so empty handles can
    // be read before anything is allocated.
    static inline uint32_t reserved_[1] = {1};
    static inline constinit uint32_t* generations_ = reserved_;
    friend struct LivenessStorage;
};

} // namespace engine
