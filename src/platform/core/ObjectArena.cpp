#include "platform/core/ObjectArena.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine::arena {

namespace {

// A huge page on x86-64 Linux: a chunk of this size and alignment can be backed by one.
constexpr size_t kChunkBytes = size_t{2} << 20;
// Larger requests would waste much of a chunk.
static_assert(kLargestBlock <= kChunkBytes / 4);
// Sizes up to this have a free list each (in steps of the alignment); larger ones share a map.
constexpr size_t kSmallLimit = kLargestSlabBlock;

constexpr size_t RoundUp(size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

void* TakeChunk() {
#if defined(__linux__)
    // Twice the size, trimmed to an aligned chunk, so a huge page fits exactly.
    const size_t span = 2 * kChunkBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kChunkBytes - 1) & ~(kChunkBytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (const uintptr_t end = aligned + kChunkBytes, spanEnd = start + span; spanEnd > end)
        munmap(reinterpret_cast<void*>(end), spanEnd - end);
    // Only a hint: without huge pages the chunk still works, with ordinary ones.
    madvise(reinterpret_cast<void*>(aligned), kChunkBytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
#else
    return ::operator new (kChunkBytes, std::align_val_t{kCacheLine});
#endif
}

// A freed block holds the link to the next free block of its size.
struct FreeBlock {
    FreeBlock* next;
};

// The freed blocks of one small size, handed out lowest address first: a level built after
// another was torn down then lies in memory in the order it is made, as a first one does, not
// in the reverse order of the teardown spread over the old one's places.
class OrderedFreeList {
public:
    // False when there was no memory left for the bookkeeping: the block is then leaked.
    bool Push(void* block) noexcept {
        try {
            pending_.push_back(block);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    void* Pop() {
        if (!pending_.empty()) MergePending();
        if (free_.empty()) return nullptr;
        void* block = free_.back();
        free_.pop_back();
        return block;
    }

private:
    void MergePending() {
        std::sort(pending_.begin(), pending_.end(), std::greater<>());
        // Merged from the low end backwards, in place: std::inplace_merge would take a
        // temporary buffer from the heap on every hand-out after a free.
        size_t i = free_.size(), j = pending_.size();
        free_.resize(i + j);
        for (size_t k = free_.size(); j > 0;) {
            if (i > 0 && free_[i - 1] < pending_[j - 1]) free_[--k] = free_[--i];
            else free_[--k] = pending_[--j];
        }
        pending_.clear();
    }

    std::vector<void*> free_;    // highest address first, so the lowest is at the back
    std::vector<void*> pending_; // freed since the last hand-out, in no order
};

// Small sizes are carved from slabs of their own, so objects of one type made one after another
// (the rigidbodies of a character's bones, say) lie side by side rather than among the other
// things made with them, and a loop over them reads memory in order.
constexpr size_t kSlabBytes = size_t{16} << 10;
static_assert(kSmallLimit * 4 <= kSlabBytes);

struct SizeClass {
    OrderedFreeList free;
    char* cursor = nullptr; // the unused rest of this size's newest slab
    char* limit = nullptr;
};

struct Arena {
    std::mutex lock;
    char* cursor = nullptr; // the unused rest of the newest chunk
    char* limit = nullptr;
    size_t chunks = 0;
    size_t bytesInUse = 0;
    size_t bytesCached = 0;
    SizeClass small[kSmallLimit / kAlignment + 1];
    std::unordered_map<size_t, FreeBlock*> large;

    // `bytes` straight from the newest chunk, starting at a multiple of `align`.
    char* Carve(size_t bytes, size_t align = kAlignment) {
        cursor = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(cursor) + align - 1) & ~(uintptr_t{align} - 1));
        if (cursor > limit || static_cast<size_t>(limit - cursor) < bytes) {
            // The tail of the old chunk is left unused: it is smaller than this request and
            // carving it into other sizes is not worth the bookkeeping.
            cursor = static_cast<char*>(TakeChunk());
            limit = cursor + kChunkBytes;
            ++chunks;
            assert(reinterpret_cast<uintptr_t>(cursor) % align == 0);
        }
        char* block = cursor;
        cursor += bytes;
        return block;
    }

    void* Allocate(size_t rounded) {
        std::lock_guard<std::mutex> guard(lock);
        void* block = Take(rounded);
        bytesInUse += rounded; // only once the block is there: taking it may throw
        return block;
    }

    void* Take(size_t rounded) {
        if (rounded > kSmallLimit) {
            FreeBlock*& list = large[rounded];
            if (FreeBlock* block = list) {
                list = block->next;
                bytesCached -= rounded;
                return block;
            }
            return Carve(rounded);
        }
        SizeClass& c = small[rounded / kAlignment];
        if (void* block = c.free.Pop()) {
            bytesCached -= rounded;
            return block;
        }
        if (static_cast<size_t>(c.limit - c.cursor) < rounded) {
            c.cursor = Carve(kSlabBytes, kCacheLine);
            c.limit = c.cursor + kSlabBytes;
        }
        void* block = c.cursor;
        c.cursor += rounded;
        return block;
    }

    void Free(void* p, size_t rounded) {
        std::lock_guard<std::mutex> guard(lock);
        bytesInUse -= rounded;
        if (rounded <= kSmallLimit) {
            if (small[rounded / kAlignment].free.Push(p)) bytesCached += rounded;
        } else {
            // A large size was listed when its block was handed out, so this finds it.
            auto found = large.find(rounded);
            assert(found != large.end() && "freed with a size it was not allocated with");
            auto* block = static_cast<FreeBlock*>(p);
            block->next = found->second;
            found->second = block;
            bytesCached += rounded;
        }
    }
};

// Never destroyed: objects of static lifetime may be freed after every other static is gone.
Arena& TheArena() {
    static Arena* arena = new Arena();
    return *arena;
}

} // namespace

void* Allocate(size_t bytes) {
#ifdef RAGDOLL_ARENA_PLAIN
    return ::operator new(bytes);
#else
    const size_t rounded = RoundUp(bytes == 0 ? 1 : bytes);
    if (rounded > kLargestBlock) return ::operator new(bytes);
    return TheArena().Allocate(rounded);
#endif
}

void Free(void* block, size_t bytes) noexcept {
    if (!block) return;
#ifdef RAGDOLL_ARENA_PLAIN
    ::operator delete(block, bytes);
#else
    const size_t rounded = RoundUp(bytes == 0 ? 1 : bytes);
    if (rounded > kLargestBlock) {
        ::operator delete(block, bytes);
        return;
    }
    TheArena().Free(block, rounded);
#endif
}

Stats GetStats() {
    Arena& a = TheArena();
    std::lock_guard<std::mutex> guard(a.lock);
    return {a.chunks, a.bytesInUse, a.bytesCached};
}

} // namespace engine::arena
