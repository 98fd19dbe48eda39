#include "platform/cf/BulkAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZR_BULK_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_BULK_FROM_HEAP 1
#endif
#endif

namespace zr::cf {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

bool FromHeap(std::size_t bytes) {
#ifdef ZR_BULK_FROM_HEAP
    static_cast<void>(bytes);
    return true;
#else
    return bytes < kHugePage;
#endif
}

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void* BulkAllocate(std::size_t bytes) noexcept {
    if (FromHeap(bytes)) {
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) {
        return nullptr;
    }
    // Mapped with a huge page of slack, then trimmed to a block that starts on a huge page.
    const std::size_t length = Rounded(bytes);
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::size_t tail = start + length + kHugePage - (aligned + length);
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    auto* block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block works the same.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void BulkFree(void* block, std::size_t bytes) noexcept {
    if (!block) {
        return;
    }
    if (FromHeap(bytes)) {
        std::free(block);
        return;
    }
    munmap(block, Rounded(bytes));
}

} // namespace zr::cf
