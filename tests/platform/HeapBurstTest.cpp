#include "platform/cf/heap/HeapBurst.h"
#include "platform/cf/heap/HeapSanitized.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using zr::cf::HeapBurst;

constexpr std::size_t kMiB = std::size_t(1) << 20;

// The heap's size from the system; 0 where the library does not say.
std::size_t HeapSize() {
#if defined(__GLIBC__)
    return mallinfo2().arena;
#else
    return 0;
#endif
}

std::vector<std::unique_ptr<std::string>> MakeTexts(int count) {
    std::vector<std::unique_ptr<std::string>> texts;
    texts.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        texts.push_back(std::make_unique<std::string>("Title of window " + std::to_string(i)));
    return texts;
}

void ExpectTexts(const std::vector<std::unique_ptr<std::string>>& texts) {
    for (const std::size_t i : {std::size_t(0), texts.size() / 2, texts.size() - 1})
        EXPECT_EQ(*texts[i], "Title of window " + std::to_string(i));
}

// Blocks made during a burst hold their bytes whether they go before or after it ends, and once
// they are gone the heap has given back what the burst set aside (a burst of 512 MiB, of which
// at most the library's own trim threshold may stay).
TEST(HeapBurstTest, BlocksHoldTheirBytesAndTheHeapIsGivenBackAfter) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: a burst sets no heap aside";
    for (const bool outlive : {false, true}) {
        const std::size_t before = HeapSize();
        std::vector<std::unique_ptr<std::string>> texts;
        {
            const HeapBurst burst(512 * kMiB);
            texts = MakeTexts(200000);
            ExpectTexts(texts);
            if (!outlive)
                texts.clear();
        }
        ExpectTexts(MakeTexts(1000));
        if (outlive) {
            ExpectTexts(texts);
            texts.clear();
        }
        EXPECT_LE(HeapSize(), before + 80 * kMiB) << "outlive " << outlive;
    }
}

// A burst too small to matter, or of nothing, changes nothing.
TEST(HeapBurstTest, SmallBurstsLeaveTheHeapAlone) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: a burst sets no heap aside";
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), 4 * kMiB - 1}) {
        const std::size_t before = HeapSize();
        {
            const HeapBurst burst(bytes);
            ExpectTexts(MakeTexts(100));
        }
        EXPECT_LE(HeapSize(), before + kMiB) << bytes;
    }
}

} // namespace
