/*
 * Chooses, by size alone, between the ordinary heap and a huge-page mapping, so BulkFree must get
 * the same size BulkAllocate did to take the same path back.
 */
#include "platform/cf/heap/BulkAllocator.h"

#include "platform/cf/heap/HeapSanitized.h"
#include "platform/cf/heap/HugePages.h"

#include <cstdlib>

namespace zr::cf {

namespace {

bool FromHeap(std::size_t bytes) {
    return kHeapSanitized || bytes < kHugePageBytes;
}

} // namespace

void* BulkAllocate(std::size_t bytes) noexcept {
    if (FromHeap(bytes)) {
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    return MapHugePages(bytes).Release();
}

void BulkFree(void* block, std::size_t bytes) noexcept {
    if (FromHeap(bytes)) {
        std::free(block);
        return;
    }
    // Adopting unmaps the block when `mapped` goes out of scope at the return.
    const HugePageBlock mapped = HugePageBlock::Adopt(block, bytes);
}

} // namespace zr::cf
