/*
 * Tests BulkAllocate and BulkFree directly, as the allocator of a std::vector, and as storage
 * under a large parsed XmlTree. Sizes are chosen on both sides of 2 MiB, and the alignment test
 * checks blocks of 2 MiB and more against kHugePageBytes.
 */
#include "platform/cf/heap/BulkAllocator.h"
#include "platform/cf/XmlTree.h"
#include "platform/cf/heap/HeapSanitized.h"
#include "platform/cf/heap/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using zr::cf::BulkAllocate;
using zr::cf::BulkFree;

// Blocks on both sides of the size at which they are mapped on their own hold every byte they
// were asked for, apart from each other.
TEST(BulkAllocatorTest, BlocksOfEverySizeHoldTheirBytes) {
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    // 0, 1 and 4095 bytes, then 2 MiB and its neighbours on either side, and an odd size well
    // above.
    const std::size_t sizes[] = {0, 1, 4095, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 9 * kMiB + 7};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (const std::size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(BulkAllocate(size));
        ASSERT_NE(block, nullptr) << size;
        // Each block is filled with its size's low byte, e.g. 4095 gives 0xFF and 2 MiB gives 0,
        // and checked only once all are allocated, so overlapping blocks would show.
        std::memset(block, int(size & 0xFF), size);
        blocks.emplace_back(block, size);
    }
    for (const auto& [block, size] : blocks) {
        for (const std::size_t at : {std::size_t(0), size / 2, size - 1}) {
            // Skips size 0, where size - 1 would wrap around.
            if (size > 0) {
                EXPECT_EQ(block[at], size & 0xFF) << size << " at " << at;
            }
        }
        BulkFree(block, size);
    }
    // A null pointer must be accepted by BulkFree.
    BulkFree(nullptr, 5 * kMiB);
}

// Blocks of a huge page or more are mapped on their own from a huge-page boundary.
TEST(BulkAllocatorTest, LargeBlocksAreMappedOnHugePages) {
    // Skipped under the sanitizer, whose blocks need not sit on a huge-page boundary.
    if (zr::cf::kHeapSanitized)
        GTEST_SKIP() << "under the address sanitizer every block is the sanitizer's";
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    for (const std::size_t size : {2 * kMiB, 2 * kMiB + 1, 9 * kMiB + 7}) {
        void* block = BulkAllocate(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % zr::cf::kHugePageBytes, 0u) << size;
        BulkFree(block, size);
    }
}

TEST(BulkAllocatorTest, VectorsGrowAndShrinkThroughIt) {
    std::vector<std::uint64_t, zr::cf::BulkAllocator<std::uint64_t>> values;
    for (std::uint64_t i = 0; i < 1'000'000; ++i) {
        values.push_back(i * 3);
    }
    // 999999 × 3 = 2999997; after shrinking to ten values, back is 9 × 3 = 27.
    EXPECT_EQ(values[999'999], 2'999'997u);
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values.back(), 27u);
}

// A document whose tree outgrows the ordinary heap blocks: every element keeps its attributes.
TEST(BulkAllocatorTest, ALargeDocumentKeepsEveryAttribute) {
    constexpr int kElements = 20000;
    std::string text = "<xml>";
    for (int i = 0; i < kElements; ++i) {
        text += "<w";
        for (int a = 0; a < 10; ++a) {
            // Attribute aN of element i holds i*10+N, so a7 of element 1 is "17".
            text += " a" + std::to_string(a) + "='" + std::to_string(i * 10 + a) + "'";
        }
        text += "/>";
    }
    text += "</xml>";
    const auto tree = zr::cf::XmlTree::Parse(text);
    ASSERT_TRUE(tree);
    // The document's first child is the <xml> element holding all the <w> elements.
    const zr::cf::XmlTreeNode& root = *tree->Document().children.front();
    ASSERT_EQ(root.children.size(), std::size_t(kElements));
    for (const int i : {0, 1, kElements / 2, kElements - 1}) {
        const auto& attributes = root.children[std::size_t(i)]->attributes;
        ASSERT_EQ(attributes.size(), 10u);
        const auto found = attributes.find("a7");
        ASSERT_NE(found, attributes.end());
        EXPECT_EQ(found->second, std::to_string(i * 10 + 7));
    }
}

} // namespace
