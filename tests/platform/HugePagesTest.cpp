#include "platform/cf/heap/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using zr::cf::HugePageBlock;
using zr::cf::kHugePageBytes;

constexpr std::size_t kMiB = std::size_t(1) << 20;

bool OnHugePageBoundary(const void* data) {
    return reinterpret_cast<std::uintptr_t>(data) % kHugePageBytes == 0;
}

std::size_t WholePages(std::size_t bytes) {
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Each block starts on a huge page, knows its size and holds every byte of it: whole huge pages
// where they add at most a sixteenth of the size asked for, whole small pages where they would add
// more; the sizes around one and a few huge pages, either side of that sixteenth, and none.
TEST(HugePagesTest, BlocksStartOnAHugePageAndAreRoundedUpToHugePagesOnlyWhereLittleIsAdded) {
    struct Case {
        std::size_t asked;
        std::size_t mapped;
    };
    const Case cases[] = {{0, WholePages(1)},
                          {1, WholePages(1)},
                          {2 * kMiB - 1, 2 * kMiB},
                          {2 * kMiB, 2 * kMiB},
                          {2 * kMiB + 1, WholePages(2 * kMiB + 1)},
                          {3947580, WholePages(3947580)},
                          {3947581, 4 * kMiB},
                          {9 * kMiB + 7, WholePages(9 * kMiB + 7)},
                          {30 * kMiB + 1, WholePages(30 * kMiB + 1)},
                          {31 * kMiB, 32 * kMiB}};
    for (const Case& c : cases) {
        const HugePageBlock block = zr::cf::MapHugePages(c.asked);
        ASSERT_TRUE(block) << c.asked;
        EXPECT_TRUE(OnHugePageBoundary(block.data())) << c.asked;
        EXPECT_EQ(block.size(), c.mapped) << c.asked;
        auto* bytes = static_cast<unsigned char*>(block.data());
        std::memset(bytes, 0xA5, block.size());
        EXPECT_EQ(bytes[block.size() - 1], 0xA5) << c.asked;
    }
}

// What to ask the heap for: from 4 MiB, a little under whole huge pages (the heap's header fills
// the rest) where that adds at most a sixteenth, else the size itself. A 1030x1030 picture of 32
// bits stays as it is; a 1920x1080 one fills four huge pages.
TEST(HugePagesTest, HeapSizesAreRoundedUpOnlyWhereLittleIsAdded) {
    struct Case {
        std::size_t asked;
        std::size_t held;
    };
    const Case cases[] = {{0, 0},
                          {4 * kMiB - 1, 4 * kMiB - 1},
                          {4 * kMiB, 4 * kMiB},
                          {1030 * 1030 * 4, 1030 * 1030 * 4},
                          {5921340, 5921340},
                          {5921341, 6 * kMiB - 32},
                          {1920 * 1080 * 4, 8 * kMiB - 32},
                          {8 * kMiB - 32, 8 * kMiB - 32},
                          {8 * kMiB - 31, 8 * kMiB - 31},
                          {30 * kMiB + 1, 30 * kMiB + 1},
                          {31 * kMiB, 32 * kMiB - 32},
                          {SIZE_MAX, SIZE_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(zr::cf::HugePageHeapSize(c.asked), c.held) << c.asked;
}

// A size no mapping can have gives an empty owner, not a short block.
TEST(HugePagesTest, AnImpossibleSizeGivesNoBlock) {
    for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - kHugePageBytes}) {
        const HugePageBlock block = zr::cf::MapHugePages(bytes);
        EXPECT_FALSE(block) << bytes;
        EXPECT_EQ(block.size(), 0u) << bytes;
    }
}

// Ownership moves whole: the moved-from owner is empty, a block moved over another gives that
// one back, and a released block taken back by address and the size asked is the same block.
TEST(HugePagesTest, OwnershipMovesWithTheBlock) {
    HugePageBlock first = zr::cf::MapHugePages(4 * kMiB - 1);
    ASSERT_TRUE(first);
    void* const data = first.data();
    static_cast<unsigned char*>(data)[4 * kMiB - 1] = 7;
    HugePageBlock second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.data(), data);
    EXPECT_EQ(second.size(), 4 * kMiB);
    HugePageBlock third = zr::cf::MapHugePages(kMiB);
    third = std::move(second);
    EXPECT_EQ(third.data(), data);
    EXPECT_FALSE(second);
    void* const released = third.Release();
    EXPECT_FALSE(third);
    const HugePageBlock adopted = HugePageBlock::Adopt(released, 4 * kMiB - 1);
    EXPECT_EQ(adopted.data(), data);
    EXPECT_EQ(adopted.size(), 4 * kMiB);
    EXPECT_EQ(static_cast<unsigned char*>(adopted.data())[4 * kMiB - 1], 7);
    EXPECT_FALSE(HugePageBlock::Adopt(nullptr, kMiB));
}

// Pages of [data, data + bytes) not in memory.
std::size_t AbsentPages(const void* data, std::size_t bytes) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> resident((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) {
        return resident.size();
    }
    std::size_t absent = 0;
    for (const unsigned char flags : resident) {
        absent += (flags & 1) == 0;
    }
    return absent;
}

// A block is in memory whole, to its unaligned ends, with what was written before kept; a
// small one is left to fault in as it is written.
TEST(HugePagesTest, PrefaultBringsInALargeBlockAndKeepsItsBytes) {
    void* probe = mmap(nullptr, kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool populates = madvise(probe, kMiB, MADV_POPULATE_WRITE) == 0;
    munmap(probe, kMiB);
    if (!populates) {
        GTEST_SKIP() << "this system does not populate pages on advice";
    }
    const std::size_t bytes = 9 * kMiB + 123;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
    block[0] = 0x3C;
    block[bytes - 1] = 0xC3;
    zr::cf::PrefaultPages(block.get(), bytes);
    EXPECT_EQ(AbsentPages(block.get(), bytes), 0u);
    EXPECT_EQ(block[0], 0x3C);
    EXPECT_EQ(block[bytes - 1], 0xC3);

    const std::size_t few = zr::cf::kPrefaultBytes / 2;
    void* small = mmap(nullptr, few, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(small, MAP_FAILED);
    zr::cf::PrefaultPages(small, few);
    EXPECT_EQ(AbsentPages(small, few), few / std::size_t(sysconf(_SC_PAGESIZE)));
    munmap(small, few);
}

} // namespace
