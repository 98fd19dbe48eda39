#pragma once

#include <cstddef>

namespace zr::platform {

// For a heap block of 4 MiB or more that is written whole soon after it is made (a large port or
// picture): asks for huge pages over its aligned inside, so filling it costs a few page faults
// instead of one per 4 KiB. Only advice about this block; a no-op where the system does not lend
// them.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

// While it lives, a burst of many small heap blocks that stay is expected (a large document's
// model and the rows that show it): about `bytes` of free heap on huge pages is set aside first
// and the small blocks are cut from it, so filling it costs a few page faults instead of one per
// 4 KiB. Sets no allocator option: it frees one mapped block of 30 MiB, which raises the library's
// own threshold for mapping blocks apart as any such free does. At its end the heap's unused top
// is given back as usual. Only advice: below 4 MiB, under the address sanitizer or without huge
// pages it changes nothing but the timing.
class HeapBurst {
public:
    explicit HeapBurst(std::size_t bytes) noexcept;
    ~HeapBurst();
    HeapBurst(const HeapBurst&) = delete;
    HeapBurst& operator=(const HeapBurst&) = delete;

private:
    void* fence_ = nullptr;
};

} // namespace zr::platform
