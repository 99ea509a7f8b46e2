#pragma once
// Asks for memory a loop will touch a few iterations from now. The per-step loops over bodies
// and bones follow pointers into records that lie apart, and the work per record is short:
// without a hint each iteration waits for its own records; with one, the next iterations'
// loads overlap this one's work. A hint never faults: one for a null or dead pointer (a Ref's
// Identity) costs nothing but the hint.

#include "platform/core/ObjectArena.hpp"

#include <cstddef>

namespace engine {

// The `lines` cache lines from `p` on, to be read.
inline void Prefetch(const void* p, int lines = 1) {
    const char* c = static_cast<const char*>(p);
    for (int i = 0; i < lines; ++i) __builtin_prefetch(c + static_cast<size_t>(i) * arena::kCacheLine, 0);
}

// The same, to be written.
inline void PrefetchForWrite(const void* p, int lines = 1) {
    const char* c = static_cast<const char*>(p);
    for (int i = 0; i < lines; ++i) __builtin_prefetch(c + static_cast<size_t>(i) * arena::kCacheLine, 1);
}

} // namespace engine
