#pragma once
// Hands the heap's free pages back to the system. The allocator keeps what a program frees for
// reuse, and pages freed in the middle of the heap stay resident for good; after a large change,
// such as one level replacing another, a trim lets the process shrink to what it still uses.
// Costs well under a millisecond for this game's heap: call it at such changes, never per frame.

namespace engine {

// Does nothing where the C library offers no trim.
void ReturnFreeMemory();

// Every thread allocates from the one heap. The C library gives threads heaps of their own, and a
// worker's heap keeps the pages its busiest moment took for as long as the process lives (trims
// reach only the main heap's end); this game's workers (the level reader, the store's writer)
// allocate little and briefly. Call at start, before any thread is made.
void UseOneHeap();

// Keeps freed memory in the heap up to the given sizes instead of handing it straight back: a
// caller that frees and reallocates big blocks many times a frame (the software renderer's vertex
// buffers) would otherwise fault the same pages in again every time. Explicit trims still return
// it (ReturnFreeMemory).
void KeepFreedMemory(int mapThresholdBytes, int trimThresholdBytes);

} // namespace engine
