#include "platform/cf/heap/FreeHeap.h"
#include "platform/cf/heap/HeapBurst.h"
#include "platform/cf/heap/HeapSanitized.h"

#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

using Blocks = std::vector<std::unique_ptr<char[]>>;

// Small blocks, each written whole, as a project's windows and their texts are.
Blocks MakeBlocks(std::size_t count, std::size_t size) {
    Blocks blocks(count);
    for (auto& block : blocks) {
        block = std::make_unique<char[]>(size);
        std::memset(block.get(), 0x5A, size);
    }
    return blocks;
}

// Every block but each 1024th freed.
void FreeMost(Blocks& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 1024 != 0)
            blocks[i].reset();
    }
}

struct FreedHeap {
    std::size_t size;
    bool elsewhere; // made and freed on a thread of its own, which has a heap of its own
};

std::string Name(const FreedHeap& heap) {
    return std::to_string(heap.size) + (heap.elsewhere ? "OnAnotherThread" : "");
}

void PrintTo(const FreedHeap& heap, std::ostream* out) {
    *out << Name(heap);
}

class FreeHeapTest : public testing::TestWithParam<FreedHeap> {};

// 64 MiB of small blocks of which every 1024th stays, and one more block made after them all, so
// that what is freed lies between blocks in use and never at the heap's top: given back, at most
// a quarter of it stays held (the pages the kept blocks lie on). Blocks of the sizes that each
// thread caches, of middling and of nearly a page.
TEST_P(FreeHeapTest, FreedPagesBetweenBlocksInUseAreGivenBack) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: under the address sanitizer, or not the "
                        "GNU C library's";
    // Named, not bound: lambdas below use them.
    const std::size_t size = GetParam().size;
    const bool elsewhere = GetParam().elsewhere;
    const std::size_t count = 64 * kMiB / size;
    Blocks blocks;
    std::unique_ptr<char[]> last;
    std::size_t full = 0;
    {
        const zr::cf::HeapGiveBack giveBack;
        const auto make = [&] {
            blocks = MakeBlocks(count, size);
            last = std::make_unique<char[]>(64);
            full = zr::test::HeldAnonymousBytes();
            FreeMost(blocks);
        };
        if (elsewhere)
            std::thread(make).join();
        else
            make();
    }
    const std::size_t after = zr::test::HeldAnonymousBytes();
    ASSERT_GT(full, 64 * kMiB);
    EXPECT_LT(after, full - 48 * kMiB)
        << after / kMiB << " MiB of " << full / kMiB << " MiB stayed";
    for (std::size_t i = 0; i < count; i += 1024)
        ASSERT_EQ(blocks[i][size - 1], 0x5A) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FreeHeapTest,
                         testing::Values(FreedHeap{48, false}, FreedHeap{200, false},
                                         FreedHeap{4000, false}, FreedHeap{200, true},
                                         FreedHeap{4000, true}),
                         [](const testing::TestParamInfo<FreedHeap>& info) {
                             return Name(info.param);
                         });

// 64 MiB of small blocks made during a burst, as a project opened.
Blocks MakeInBurst() {
    const zr::cf::HeapBurst burst(96 * kMiB);
    return MakeBlocks(64 * kMiB / 200, 200);
}

// The blocks freed while heap is given back, as that project closed.
void GiveBack(Blocks& blocks) {
    const zr::cf::HeapGiveBack giveBack;
    blocks.clear();
    blocks.shrink_to_fit();
}

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Blocks made during a burst and freed while heap is given back, as a project opened and closed:
// the heap they took is lazily freed, not unmapped, so making them again, as the project opened
// again, reuses its pages with at most half the page faults, and they hold their bytes. Held
// memory is back where it was after each round.
TEST(LazilyFreedHeapTest, MakingTheBlocksAgainReusesThePagesGivenBack) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: no heap is set aside or kept back";
    const std::size_t held = zr::test::HeldAnonymousBytes();
    long faulted[2] = {};
    for (long& faults : faulted) {
        const long before = PageFaults();
        Blocks blocks = MakeInBurst();
        ASSERT_EQ(blocks.back()[199], 0x5A);
        faults = PageFaults() - before;
        GiveBack(blocks);
        const std::size_t after = zr::test::HeldAnonymousBytes();
        EXPECT_LT(after, held + 16 * kMiB) << (after - held) / kMiB << " MiB stayed held";
    }
    EXPECT_LT(faulted[1], faulted[0] / 2) << faulted[0] << " page faults, then " << faulted[1];
}

// Heap kept back lazily freed still counts as resident until the system is short of memory: once
// the heap has been idle for the decay, it goes back for good, and what the process has resident,
// as a system monitor reads it, is back within 16 MiB of what it held before the blocks were made
// (heap an earlier test left lazily freed is reused or goes back too).
TEST(LazilyFreedHeapTest, IdleHeapGoesBackToTheSystem) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: no heap is set aside or kept back";
    const std::size_t before = zr::test::HeldAnonymousBytes();
    Blocks blocks = MakeInBurst();
    ASSERT_EQ(blocks.back()[199], 0x5A);
    GiveBack(blocks);
    const auto resident = [] { return zr::test::ResidentAnonymousBytes(); };
    const auto start = std::chrono::steady_clock::now();
    // Beyond the decay, a bound no healthy run comes near, even on one busy processor.
    const auto giveUp = start + 10 * zr::cf::kIdleHeapDecay;
    while (resident() >= before + 16 * kMiB && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(resident(), before + 16 * kMiB)
        << (resident() - before) / kMiB << " MiB stayed resident after " << waited << " s";
}

} // namespace
