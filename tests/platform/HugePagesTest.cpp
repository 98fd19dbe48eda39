#include "platform/cf/heap/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

using zr::cf::HugePageBlock;
using zr::cf::kHugePageBytes;

constexpr std::size_t kMiB = std::size_t(1) << 20;

bool OnHugePageBoundary(const void* data) {
    return reinterpret_cast<std::uintptr_t>(data) % kHugePageBytes == 0;
}

// Each block starts on a huge page, knows its size in whole huge pages and holds every byte of
// it; the sizes around one and a few huge pages, and none.
TEST(HugePagesTest, BlocksAreWholeHugePagesFromABoundary) {
    struct Case {
        std::size_t asked;
        std::size_t mapped;
    };
    const Case cases[] = {{0, 2 * kMiB},
                          {1, 2 * kMiB},
                          {2 * kMiB - 1, 2 * kMiB},
                          {2 * kMiB, 2 * kMiB},
                          {2 * kMiB + 1, 4 * kMiB},
                          {9 * kMiB + 7, 10 * kMiB}};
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
    HugePageBlock first = zr::cf::MapHugePages(3 * kMiB);
    ASSERT_TRUE(first);
    void* const data = first.data();
    static_cast<unsigned char*>(data)[3 * kMiB] = 7;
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
    const HugePageBlock adopted = HugePageBlock::Adopt(released, 3 * kMiB);
    EXPECT_EQ(adopted.data(), data);
    EXPECT_EQ(adopted.size(), 4 * kMiB);
    EXPECT_EQ(static_cast<unsigned char*>(adopted.data())[3 * kMiB], 7);
    EXPECT_FALSE(HugePageBlock::Adopt(nullptr, kMiB));
}

} // namespace
