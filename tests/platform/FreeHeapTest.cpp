#include "platform/system/FreeHeap.h"

#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Small blocks, each written whole, as a project's windows and their texts are.
std::vector<std::unique_ptr<char[]>> MakeBlocks(std::size_t count, std::size_t size) {
    std::vector<std::unique_ptr<char[]>> blocks(count);
    for (auto& block : blocks) {
        block = std::make_unique<char[]>(size);
        std::memset(block.get(), 0x5A, size);
    }
    return blocks;
}

// 64 MiB of small blocks of which every 1024th stays, and one more block made after them all, so
// that what is freed lies between blocks in use and never at the heap's top: given back, at most
// a quarter of it stays resident (the pages the kept blocks lie on). Blocks of the sizes that
// each thread caches, of middling and of nearly a page.
TEST(FreeHeapTest, FreedPagesBetweenBlocksInUseAreGivenBack) {
    if (!zr::test::kHeapFreedAtOnce)
        GTEST_SKIP() << "the address sanitizer's allocator holds freed blocks back";
    for (const std::size_t size : {std::size_t(48), std::size_t(200), std::size_t(4000)}) {
        const std::size_t count = 64 * kMiB / size;
        std::vector<std::unique_ptr<char[]>> blocks = MakeBlocks(count, size);
        const auto last = std::make_unique<char[]>(64);
        const std::size_t full = zr::test::AnonymousResidentBytes();
        for (std::size_t i = 0; i < count; ++i) {
            if (i % 1024 != 0)
                blocks[i].reset();
        }
        zr::platform::GiveBackFreeHeap();
        const std::size_t after = zr::test::AnonymousResidentBytes();
        ASSERT_GT(full, 64 * kMiB) << size;
        EXPECT_LT(after, full - 48 * kMiB)
            << size << ": " << after / kMiB << " MiB of " << full / kMiB << " MiB stayed";
        for (std::size_t i = 0; i < count; i += 1024)
            EXPECT_EQ(blocks[i][size - 1], 0x5A) << size;
    }
}

} // namespace
