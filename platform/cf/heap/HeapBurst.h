#pragma once

#include <cstddef>

namespace zr::cf {

// While it lives, a burst of many small heap blocks that stay is expected (a large document's
// model and the rows that show it): about `bytes` of free heap on huge pages is set aside first
// and the small blocks are cut from it, so filling it costs a few page faults instead of one per
// 4 KiB and reading it later misses the address cache far less. Heap that HeapGiveBack keeps
// lazily freed is handed back to the library first, so the blocks reuse its pages. To take that
// heap from the C library it frees one mapped block of 30 MiB, which raises the library's own
// thresholds for the rest of the process, as any such free does: blocks under 30 MiB then come
// from the heap, and free heap at its top is given back on its own only beyond 60 MiB, and not
// while the burst lives. Only advice: below 4 MiB, or where the heap is not steered
// (kHeapSteered), it changes nothing but the timing.
class HeapBurst {
public:
    explicit HeapBurst(std::size_t bytes) noexcept;
    ~HeapBurst();
    HeapBurst(const HeapBurst&) = delete;
    HeapBurst& operator=(const HeapBurst&) = delete;

private:
    bool held_ = false;
    void* fence_ = nullptr;
};

} // namespace zr::cf
