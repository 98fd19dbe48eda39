#include "platform/system/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace zr::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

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

} // namespace zr::platform
