#pragma once

#include <cstddef>

namespace zr::cf {

// Huge pages where the system lends them on advice: filling a block of megabytes then costs a few
// page faults instead of one per 4 KiB. Only advice: without them every block works the same.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Under the address sanitizer heap blocks stay the sanitizer's own, so that their bounds are
// checked: nothing here maps them apart or sets heap aside for them.
inline constexpr bool kHeapSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// For a heap block of 4 MiB or more that is written whole soon after it is made (a large port or
// picture): asks for huge pages over its aligned inside.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

// A block of `bytes` rounded up to whole huge pages, mapped on its own from a huge-page boundary
// and advised; null when there is no memory. Given back whole by UnmapHugePages with the same size.
[[nodiscard]] void* MapHugePages(std::size_t bytes) noexcept;
void UnmapHugePages(void* block, std::size_t bytes) noexcept;

// While it lives, a burst of many small heap blocks that stay is expected (a large document's
// model and the rows that show it): about `bytes` of free heap on huge pages is set aside first
// and the small blocks are cut from it, so filling it costs a few page faults instead of one per
// 4 KiB and reading it later misses the address cache far less. To take that heap from the C
// library it frees one mapped block of 30 MiB, which raises the library's own thresholds for the
// rest of the process, as any such free does: blocks under 30 MiB then come from the heap, and
// free heap at its top is given back on its own only beyond 60 MiB. What a closed document freed
// is given back by zr::platform::GiveBackFreeHeap. Only advice: below 4 MiB, under the address
// sanitizer or without the GNU C library it changes nothing but the timing.
class HeapBurst {
public:
    explicit HeapBurst(std::size_t bytes) noexcept;
    ~HeapBurst();
    HeapBurst(const HeapBurst&) = delete;
    HeapBurst& operator=(const HeapBurst&) = delete;

private:
    void* fence_ = nullptr;
};

} // namespace zr::cf
