#include "platform/cf/heap/HeapBurst.h"

#include "platform/cf/heap/FreeHeap.h"
#include "platform/cf/heap/HugePages.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zr::cf {

namespace {

// Below the raised threshold, so that slabs come from the heap.
constexpr std::size_t kSlab = std::size_t(28) << 20;
constexpr std::size_t kLargestBurst = std::size_t(1) << 30;
constexpr std::size_t kMostSlabs = kLargestBurst / kSlab + 1;
// Too large for the library's caches of small free blocks, which are never merged: freed, the
// fence joins the free heap around it and lets the library give back the top.
constexpr std::size_t kFence = std::size_t(64) << 10;

} // namespace

// Slabs are taken from the heap untouched but for their headers and advised huge pages. The last
// one, shrunk, stays until the burst ends: the others, freed, then form free heap between used
// blocks, which small blocks are cut from, instead of joining the heap's top, which the library
// would give back to the system at once.
HeapBurst::HeapBurst(std::size_t bytes) noexcept {
    if (bytes < 2 * kHugePageBytes || !HoldHeapForBurst()) {
        return;
    }
    held_ = true;
    ReuseLazilyFreedHeap();
    bytes = std::min(bytes, kLargestBurst);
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

// The heap's top is let go before the fence: freed, it lets the library give the top back.
HeapBurst::~HeapBurst() {
    if (held_) {
        ReleaseHeapAfterBurst();
    }
    std::free(fence_);
}

} // namespace zr::cf
