#include "platform/cf/HugePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace zr::cf {

namespace {

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

#if defined(__GLIBC__)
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
    if (bytes < 2 * kHugePageBytes) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(kHugePageBytes - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}

void* MapHugePages(std::size_t bytes) noexcept {
    if (bytes > SIZE_MAX - 2 * kHugePageBytes) {
        return nullptr;
    }
    // Mapped with a huge page of slack, then trimmed to a block that starts on a huge page.
    const std::size_t length = Rounded(bytes == 0 ? 1 : bytes);
    void* mapped = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned =
        (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::size_t tail = start + length + kHugePageBytes - (aligned + length);
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    auto* block = reinterpret_cast<void*>(aligned);
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void UnmapHugePages(void* block, std::size_t bytes) noexcept {
    if (block) {
        munmap(block, Rounded(bytes == 0 ? 1 : bytes));
    }
}

#if defined(__GLIBC__)

// Slabs are taken from the heap untouched but for their headers and advised huge pages. The last
// one, shrunk, stays until the burst ends: the others, freed, then form free heap between used
// blocks, which small blocks are cut from, instead of joining the heap's top, which the library
// would give back to the system at once.
HeapBurst::HeapBurst(std::size_t bytes) noexcept {
    if (kHeapSanitized || bytes < 2 * kHugePageBytes) {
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

#else

HeapBurst::HeapBurst(std::size_t bytes) noexcept {
    static_cast<void>(bytes);
}

#endif

HeapBurst::~HeapBurst() {
    std::free(fence_);
}

} // namespace zr::cf
