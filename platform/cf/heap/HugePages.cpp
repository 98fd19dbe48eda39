#include "platform/cf/heap/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace zr::cf {

namespace {

// What the C library's heap adds to a block it maps on its own: its header, and the size rounded
// up to its alignment.
constexpr std::size_t kHeapBlockOverhead = 32;

std::size_t PageBytes() {
    return std::size_t(sysconf(_SC_PAGESIZE));
}

// `bytes` rounded up to a multiple of `unit`, a power of two.
std::size_t UpTo(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) & ~(unit - 1);
}

// Whether `rounded`, whole huge pages for `bytes`, adds little enough to it.
bool SlackAllowed(std::size_t bytes, std::size_t rounded) {
    return rounded - bytes <= bytes / kHugePageSlackDivisor;
}

// What to map for `bytes`, at least one page; 0 when that does not fit a size.
std::size_t Rounded(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePageBytes) {
        return 0;
    }
    bytes = std::max<std::size_t>(bytes, 1);
    const std::size_t huge = UpTo(bytes, kHugePageBytes);
    return SlackAllowed(bytes, huge) ? huge : UpTo(bytes, PageBytes());
}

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

void PrefaultPages(void* block, std::size_t bytes) noexcept {
    if (bytes < kPrefaultBytes) {
        return;
    }
    const std::uintptr_t page = PageBytes();
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
    // From the block's first page, not its first whole huge page: a block of HugePageHeapSize
    // starts just past a huge page's boundary, in a mapping of its own.
    if (bytes >= 2 * kHugePageBytes) {
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
    // Only a speed-up: an older system without it faults the pages in as they are written.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

std::size_t HugePageHeapSize(std::size_t bytes) noexcept {
    if (bytes < 2 * kHugePageBytes || bytes > SIZE_MAX - 2 * kHugePageBytes) {
        return bytes;
    }
    const std::size_t held = UpTo(bytes + kHeapBlockOverhead, kHugePageBytes) - kHeapBlockOverhead;
    return SlackAllowed(bytes, held) ? held : bytes;
}

HugePageBlock MapHugePages(std::size_t bytes) noexcept {
    const std::size_t length = Rounded(bytes);
    if (length == 0) {
        return {};
    }
    // Mapped with a huge page of slack, then trimmed to a block that starts on a huge page.
    void* mapped = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return {};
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
    return HugePageBlock(block, length);
}

HugePageBlock HugePageBlock::Adopt(void* data, std::size_t bytes) noexcept {
    return data ? HugePageBlock(data, Rounded(bytes)) : HugePageBlock();
}

HugePageBlock::~HugePageBlock() {
    if (data_) {
        munmap(data_, size_);
    }
}

HugePageBlock::HugePageBlock(HugePageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HugePageBlock& HugePageBlock::operator=(HugePageBlock&& other) noexcept {
    HugePageBlock taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    return *this;
}

void* HugePageBlock::Release() noexcept {
    size_ = 0;
    return std::exchange(data_, nullptr);
}

} // namespace zr::cf
