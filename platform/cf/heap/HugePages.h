#pragma once

#include <cstddef>

namespace zr::cf {

// Huge pages where the system lends them on advice: filling a block of megabytes then costs a few
// page faults instead of one per 4 KiB. Only advice: without them every block works the same.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// A block is rounded up to whole huge pages only where that adds at most 1/16 of its size: more,
// and a projector of many medium pictures (each just over two huge pages) would hold half as much
// again for pages it never uses. Past 32 MiB every block is rounded.
inline constexpr std::size_t kHugePageSlackDivisor = 16;

// For a heap block of 4 MiB or more that is written whole soon after it is made (a large port or
// picture): asks for huge pages over its aligned inside.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

// For a block about to be written whole (a picture decoded into it, a mask of one): every page
// it touches made at once, on huge pages when it is large enough for the advice above (then
// asked of the heap at HugePageHeapSize). A page faulted in alone costs far more than its share
// of one call, most of all in a virtual machine. Blocks under kPrefaultBytes are left to fault
// in as they are written.
inline constexpr std::size_t kPrefaultBytes = std::size_t(64) << 10;
void PrefaultPages(void* block, std::size_t bytes) noexcept;

// What to ask the heap for to hold `bytes` to be prefaulted: from 4 MiB, where the slack above
// allows, a little under whole huge pages, a length the C library maps on its own and the system
// places on a huge-page boundary, so that the block is huge pages from end to end instead of small
// pages at both ends; otherwise `bytes`, huge pages only over its aligned inside. The caller uses
// `bytes` of it and prefaults all of it.
[[nodiscard]] std::size_t HugePageHeapSize(std::size_t bytes) noexcept;

// A block mapped on its own from a huge-page boundary, advised, and unmapped when its owner goes;
// empty when there is no memory.
class HugePageBlock {
public:
    HugePageBlock() = default;
    ~HugePageBlock();
    HugePageBlock(HugePageBlock&& other) noexcept;
    HugePageBlock& operator=(HugePageBlock&& other) noexcept;
    HugePageBlock(const HugePageBlock&) = delete;
    HugePageBlock& operator=(const HugePageBlock&) = delete;

    // The block a container's allocator handed out by address alone (Release), taken back with
    // the size it was asked for.
    static HugePageBlock Adopt(void* data, std::size_t bytes) noexcept;

    void* data() const noexcept { return data_; }
    // What is mapped: the size asked for rounded up to whole huge pages where the slack above
    // allows, else to whole pages.
    std::size_t size() const noexcept { return size_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }
    // The block no longer owned, for a caller that gives it back through Adopt.
    [[nodiscard]] void* Release() noexcept;

private:
    friend HugePageBlock MapHugePages(std::size_t bytes) noexcept;
    HugePageBlock(void* data, std::size_t size) noexcept : data_(data), size_(size) {}

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// At least `bytes` (one page for none), mapped on its own on huge pages.
[[nodiscard]] HugePageBlock MapHugePages(std::size_t bytes) noexcept;

} // namespace zr::cf
