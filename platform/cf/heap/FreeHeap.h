#pragma once

#include <chrono>

namespace zr::cf {

// How long the heap stays idle (no give-back or burst under way) before the free heap a
// give-back kept, lazily freed or at the heap's top, goes back to the system for good: a project
// opened again right after a close reuses those pages without a page fault, and a system monitor
// still sees the memory go back within seconds. Lazily freed pages count as resident there until
// the system is short of memory.
inline constexpr std::chrono::seconds kIdleHeapDecay{4};

// While it lives, a large set of small blocks is freed (a closed project's windows, rows and undo
// steps); when it ends, the free heap is given back to the system. On its own the C library gives
// back only free heap at the top of its heap, beyond its trim threshold, and pages between blocks
// still in use stay resident.
//
// Once a HeapBurst has raised the library's thresholds, free pieces of 256 KiB or more are held
// back from the library with their pages lazily freed: the system takes them whenever it needs
// memory, without writing them anywhere, and until then the next burst hands them back to the
// library, so a project opened again reuses them without a page fault. Meanwhile the heap's top
// is kept (the library's trim threshold lifted, and put back to the raised 60 MiB after), so that
// freeing the blocks does not unmap it first; that also freezes the raised mapping threshold.
//
// Given back: whole free pages in every thread's heap, and the main heap's free top. What stays:
// the blocks in use, free pieces smaller than a page, each thread's small cache of freed blocks,
// and the free top of another thread's heap up to the library's trim threshold. Once the heap has
// been idle for kIdleHeapDecay, a thread of its own gives the pieces held back and every free
// page to the system at once. Not nested within itself; a no-op where the heap is not steered
// (kHeapSteered).
class HeapGiveBack {
public:
    HeapGiveBack() noexcept;
    ~HeapGiveBack();
    HeapGiveBack(const HeapGiveBack&) = delete;
    HeapGiveBack& operator=(const HeapGiveBack&) = delete;

private:
    // Unused where the heap is not steered.
    [[maybe_unused]] bool keptTop_ = false;
};

// Gives the whole free pages of every thread's heap back to the system at once, not lazily, so
// that heap freed just before a large read does not add to the memory the read takes. A no-op
// where the heap is not steered.
void ReturnFreeHeap() noexcept;

// For HeapBurst: frees one mapped block of 30 MiB, which raises the library's thresholds (blocks
// under 30 MiB then come from the heap), and keeps the heap's top until ReleaseHeapAfterBurst;
// false, and nothing done, where the heap is not steered.
[[nodiscard]] bool HoldHeapForBurst() noexcept;
void ReleaseHeapAfterBurst() noexcept;
// For HeapBurst: the pieces held back lazily freed go back to the library to be reused.
void ReuseLazilyFreedHeap() noexcept;

} // namespace zr::cf
