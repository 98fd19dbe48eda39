/*
 * Decides from the byte count alone whether a block comes from the C heap or from huge-page
 * mappings, so freeing must be given the same count the block was allocated with.
 */
#include "platform/cf/BulkAllocator.h"

#include "platform/cf/HugePages.h"

#include <cstdlib>

namespace zr::cf {

namespace {

bool FromHeap(std::size_t bytes) {
    return kHeapSanitized || bytes < kHugePageBytes;
}

} // namespace

void* BulkAllocate(std::size_t bytes) noexcept {
    if (FromHeap(bytes)) {
        // A zero-byte request asks for one byte, so malloc returns a real block rather than a null
        // that would look like failure.
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    return MapHugePages(bytes);
}

void BulkFree(void* block, std::size_t bytes) noexcept {
    if (!block) {
        return;
    }
    // Repeats the allocation's size test so that the matching release is chosen; a different size
    // can pick the wrong path.
    if (FromHeap(bytes)) {
        std::free(block);
        return;
    }
    UnmapHugePages(block, bytes);
}

} // namespace zr::cf
