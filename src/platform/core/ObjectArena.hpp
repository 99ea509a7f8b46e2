#pragma once
// Memory for the things a world is made of: objects, their components and the physics records
// that mirror them. Each size is carved in creation order from slabs of its own, so things of
// one type made together (a character's rigidbodies, its joints) lie side by side, and the
// slabs come from large chunks offered to the kernel for huge pages, so the per-step loops that
// visit every body and bone do not also pay a page walk for each one.
//
// Freed blocks are kept per size and handed out again, lowest address first; chunks go back to
// the system only when the process ends. Safe to call from any thread. Builds with
// AddressSanitizer use the plain allocator, so it still sees every block.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define RAGDOLL_ARENA_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAGDOLL_ARENA_PLAIN 1
#endif
#endif

namespace engine::arena {

// False where every block comes from the plain allocator (AddressSanitizer builds).
#ifdef RAGDOLL_ARENA_PLAIN
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif

// Blocks are aligned to this; larger alignments must use the plain allocator.
inline constexpr size_t kAlignment = 16;
// Each size's slabs start on a cache line, so blocks of a size that is a whole number of lines
// each begin on one.
inline constexpr size_t kCacheLine = 64;

// Requests above this go to the plain allocator and are not counted in the statistics.
inline constexpr size_t kLargestBlock = size_t{512} << 10;
// Sizes up to this are carved from slabs of their own (and so start on a line, above).
inline constexpr size_t kLargestSlabBlock = 4096;

// Whether a block of `bytes` aligned to `alignment` can come from Allocate: the arena aligns
// to kAlignment, and to a cache line for slab sizes that are whole lines.
constexpr bool Fits(size_t bytes, size_t alignment) {
    if (alignment <= kAlignment) return true;
    return kPooled && alignment <= kCacheLine && bytes % kCacheLine == 0 && bytes <= kLargestSlabBlock;
}

// `bytes` of memory aligned to kAlignment; never null (throws std::bad_alloc like new).
void* Allocate(size_t bytes);
// Gives back a block from Allocate; `bytes` is the size it was asked for.
void Free(void* block, size_t bytes) noexcept;

// A standard allocator over Allocate and Free, for things made and dropped often (shared
// state of short animations, with std::allocate_shared).
template <class T>
struct Allocator {
    using value_type = T;
    static_assert(alignof(T) <= kAlignment, "the arena aligns to kAlignment");
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

// For tests and statistics.
struct Stats {
    size_t chunks = 0;      // chunks taken from the system
    size_t bytesInUse = 0;  // asked for and not freed, rounded up to the alignment
    size_t bytesCached = 0; // freed and waiting to be handed out again
};
Stats GetStats();

} // namespace engine::arena
