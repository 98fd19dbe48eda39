#include "platform/system/HugePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZR_NO_HEAP_BURST 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_NO_HEAP_BURST 1
#endif
#endif

namespace zr::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

#if defined(__GLIBC__) && !defined(ZR_NO_HEAP_BURST)
// The C library maps every block above its threshold on its own; freeing such a block raises the
// threshold to its size, up to 32 MiB. Slabs below the raised threshold come from the heap.
constexpr std::size_t kThresholdBlock = std::size_t(30) << 20;
constexpr std::size_t kSlab = std::size_t(28) << 20;
constexpr std::size_t kLargestBurst = std::size_t(1) << 30;
constexpr std::size_t kMostSlabs = kLargestBurst / kSlab + 1;
// Too large for the library's caches of small free blocks, which are never merged: freed, the
// fence joins the free heap around it and lets the library give back the top.
constexpr std::size_t kFence = std::size_t(64) << 10;
#endif

} // namespace

void AdviseHugePages(void* block, std::size_t bytes) noexcept {
    if (bytes < 2 * kHugePage) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(kHugePage - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}

#if defined(__GLIBC__) && !defined(ZR_NO_HEAP_BURST)

// Slabs are taken from the heap untouched but for their headers and advised huge pages. The last
// one, shrunk, stays until the burst ends: the others, freed, then form free heap between used
// blocks, which small blocks are cut from, instead of joining the heap's top, which the library
// would give back to the system at once.
HeapBurst::HeapBurst(std::size_t bytes) noexcept {
    if (bytes < 2 * kHugePage) {
        return;
    }
    bytes = std::min(bytes, kLargestBurst);
    void* volatile mapped = std::malloc(kThresholdBlock);
    std::free(mapped);
    std::array<void*, kMostSlabs> slabs{};
    std::size_t count = 0;
    for (std::size_t taken = 0; taken < bytes && count < slabs.size(); taken += kSlab) {
        void* slab = std::malloc(kSlab);
        if (!slab) {
            break;
        }
        AdviseHugePages(slab, kSlab);
        slabs[count++] = slab;
    }
    if (count == 0) {
        return;
    }
    fence_ = slabs[--count];
    for (std::size_t i = 0; i < count; ++i) {
        std::free(slabs[i]);
    }
    if (void* shrunk = std::realloc(fence_, kFence)) {
        fence_ = shrunk;
    }
}

HeapBurst::~HeapBurst() {
    std::free(fence_);
}

#else

HeapBurst::HeapBurst(std::size_t bytes) noexcept {
    static_cast<void>(bytes);
}

HeapBurst::~HeapBurst() = default;

#endif

} // namespace zr::platform
