/*
 * Passes heap tuning requests to glibc's malloc, and compiles to empty functions with other C
 * libraries.
 */
#include "platform/core/FreeMemory.hpp"

#include <cstdlib> // defines __GLIBC__ with the C library's own headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void UseOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void KeepFreedMemory(int mapThresholdBytes, int trimThresholdBytes) {
#if defined(__GLIBC__)
    // Setting either threshold also switches off glibc's automatic adjustment, so both values stay
    // as given.
    mallopt(M_MMAP_THRESHOLD, mapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, trimThresholdBytes);
#else
    (void)mapThresholdBytes;
    (void)trimThresholdBytes;
#endif
}

} // namespace engine
