// Bytes in memory read as a file reads: a seek past the end succeeds and the next read meets the
// end, so that a demuxer sent past the end of its data finds none rather than reading on from
// where it stood.

#include "platform/media/AvDemuxer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace zr::media {
namespace {

TEST(MemoryReader, SeekPastTheEndMeetsTheEnd) {
    MemoryReader reader{std::make_shared<const std::vector<uint8_t>>(100, uint8_t(7))};
    uint8_t buffer[16] = {};
    ASSERT_EQ(10, MemoryReader::Read(&reader, buffer, 10));
    EXPECT_EQ(150, MemoryReader::Seek(&reader, 150, SEEK_SET));
    EXPECT_EQ(AVERROR_EOF, MemoryReader::Read(&reader, buffer, 16));
    EXPECT_EQ(200, MemoryReader::Seek(&reader, 50, SEEK_CUR));
    EXPECT_EQ(AVERROR_EOF, MemoryReader::Read(&reader, buffer, 16));
    EXPECT_EQ(-1, MemoryReader::Seek(&reader, -1, SEEK_SET));
    EXPECT_EQ(100, MemoryReader::Seek(&reader, 0, AVSEEK_SIZE));
    // Back inside, the bytes are there again.
    EXPECT_EQ(96, MemoryReader::Seek(&reader, -4, SEEK_END));
    EXPECT_EQ(4, MemoryReader::Read(&reader, buffer, 16));
    EXPECT_EQ(7, buffer[3]);
}

// Seeks no 64-bit offset reaches, from anywhere, and of no known kind: refused, the place kept.
struct FarSeek {
    int64_t from; // where the reader stands
    int64_t offset;
    int whence;
    int64_t landed; // -1: refused
};

TEST(MemoryReader, SeeksNoOffsetReachesAreRefused) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    const FarSeek cases[] = {
        {0, kMost, SEEK_SET, kMost},
        {10, kMost, SEEK_CUR, -1},
        {kMost, 1, SEEK_CUR, -1},
        {kMost, kLeast, SEEK_CUR, -1},
        {10, kLeast, SEEK_CUR, -1},
        {0, kMost, SEEK_END, -1},
        {0, kMost - 100, SEEK_END, kMost},
        {0, kLeast, SEEK_END, -1},
        {0, 5, SEEK_END | AVSEEK_FORCE, 105},
        {0, 5, 42, -1},
    };
    for (const FarSeek& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.whence);
        MemoryReader reader{std::make_shared<const std::vector<uint8_t>>(100, uint8_t(7))};
        ASSERT_EQ(c.from, MemoryReader::Seek(&reader, c.from, SEEK_SET));
        EXPECT_EQ(c.landed, MemoryReader::Seek(&reader, c.offset, c.whence));
        const int64_t at = c.landed >= 0 ? c.landed : c.from;
        EXPECT_EQ(size_t(at), reader.position);
        uint8_t buffer[16] = {};
        EXPECT_EQ(at >= 100 ? AVERROR_EOF : 16, MemoryReader::Read(&reader, buffer, 16));
    }
}

} // namespace
} // namespace zr::media
