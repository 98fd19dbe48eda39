#include "swftk/ZR_SwfZlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using swftk::detail::InflateEnd;

// Reads from a block, counting what was asked for.
struct BlockReader {
    explicit BlockReader(const Bytes& bytes) : bytes(bytes) {}
    swftk::detail::ByteReader reader() {
        return [this](std::uint8_t* into, std::size_t capacity) {
            const std::size_t take = std::min(capacity, bytes.size() - offset);
            if (take != 0) {
                std::memcpy(into, bytes.data() + offset, take);
            }
            offset += take;
            return static_cast<std::int64_t>(take);
        };
    }
    const Bytes& bytes;
    std::size_t offset = 0;
};

// Half-compressible bytes, so that deflate emits many blocks of both kinds.
Bytes Payload(std::size_t size) {
    std::mt19937 random(99);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = (i / 4096) % 2 == 0 ? static_cast<std::uint8_t>(random())
                                       : static_cast<std::uint8_t>(i * 7 % 251);
    }
    return bytes;
}

Bytes Level9(const Bytes& bytes) {
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
    out.resize(size);
    return out;
}

Bytes Prefix(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

} // namespace

// The loop must drain the output before it finishes, or data is lost at every block.
TEST(SwfZlibStream, DeflateMatchesOneShotLevelNine) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(300000),
                             std::size_t(256 * 1024), std::size_t(1100000)}) {
        const auto payload = Payload(size);
        BlockReader in(payload);
        Bytes out = {'x'};
        ASSERT_TRUE(swftk::detail::DeflateAll(in.reader(), out)) << size;
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), Level9(payload)) << size;
    }
}

TEST(SwfZlibStream, InflateEndings) {
    const auto payload = Payload(700000);
    const auto packed = Level9(payload);
    auto trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3});
    auto corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const struct {
        const char* name;
        Bytes input;
        std::uint64_t limit;
        InflateEnd end;
        std::size_t produced; // a prefix of the payload of this size; SIZE_MAX: any size
    } rows[] = {
        {"whole", packed, 1u << 30, InflateEnd::StreamEnd, payload.size()},
        {"trailing bytes ignored", trailing, 1u << 30, InflateEnd::StreamEnd, payload.size()},
        {"limit exactly the size", packed, payload.size(), InflateEnd::StreamEnd, payload.size()},
        {"limit below the size", packed, 1000, InflateEnd::Limit, 1000},
        {"limit zero", packed, 0, InflateEnd::Limit, 0},
        {"empty input", {}, 1u << 30, InflateEnd::InputEnded, 0},
        {"two bytes", Prefix(packed, 2), 1u << 30, InflateEnd::InputEnded, 0},
        {"cut in half", Prefix(packed, packed.size() / 2), 1u << 30, InflateEnd::InputEnded,
         SIZE_MAX},
        {"checksum missing", Prefix(packed, packed.size() - 1), 1u << 30, InflateEnd::InputEnded,
         payload.size()},
        {"corrupt", corrupt, 1u << 30, InflateEnd::Corrupt, SIZE_MAX},
        {"not zlib", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, 1u << 30, InflateEnd::Corrupt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BlockReader in(row.input);
        Bytes out;
        EXPECT_EQ(swftk::detail::InflateAtMost(in.reader(), out, row.limit, 4096), row.end);
        if (row.produced != SIZE_MAX) {
            EXPECT_EQ(out.size(), row.produced);
        }
        if (row.end != InflateEnd::Corrupt) { // corrupt data may decode to other bytes first
            EXPECT_EQ(out, Prefix(payload, out.size()));
        }
    }
}

// The start of a long stream costs reading little more than one input piece.
TEST(SwfZlibStream, InflatingAPrefixReadsOnlyTheStartOfTheInput) {
    const auto payload = Payload(2u << 20);
    const auto packed = Level9(payload);
    BlockReader in(packed);
    Bytes out;
    EXPECT_EQ(swftk::detail::InflateAtMost(in.reader(), out, 21, 1024), InflateEnd::Limit);
    EXPECT_EQ(out, Prefix(payload, 21));
    EXPECT_LE(in.offset, 1024u);
}

TEST(SwfZlibStream, ReadErrorsAreReported) {
    const swftk::detail::ByteReader failing = [](std::uint8_t*, std::size_t) {
        return std::int64_t(-1);
    };
    Bytes out;
    EXPECT_EQ(swftk::detail::InflateAtMost(failing, out, 100, 1024), InflateEnd::ReadError);
    EXPECT_FALSE(swftk::detail::DeflateAll(failing, out));
}
