// Bytes in memory read as a file reads: a seek past the end succeeds and the next read meets the
// end, so that a demuxer sent past the end of its data finds none rather than reading on from
// where it stood.

#include "platform/media/AvDemuxer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

} // namespace
} // namespace zr::media
