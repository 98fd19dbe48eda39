/*
 * Tests zlib streaming helpers that pull input through a ByteReader and push output through a
 * ByteWriter. BlockReader serves a vector in pieces and tracks how far it was read, Collector
 * keeps all output and the size of its largest piece, and Level9 gives a one-shot zlib reference.
 * The tests compare DeflateAll with that reference and check how InflateAtMost and InflateInto end
 * on whole, cut, corrupt, limited or trailing input. They also check that output pieces stay
 * bounded and that reader and writer failures are reported.
 */
#include "swftk/ZR_SwfZlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using swftk::detail::InflateEnd;

// Reads from a block, counting what was asked for.
struct BlockReader {
    // Only a reference is held, so the bytes must outlive the reader.
    explicit BlockReader(const Bytes& bytes) : bytes(bytes) {}
    swftk::detail::ByteReader reader() {
        return [this](std::uint8_t* into, std::size_t capacity) {
            // Takes at most what remains, so the reader returns 0 once the block is used up, and
            // the memcpy is skipped when there is nothing to take.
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
    // A fixed seed makes every run produce the same payload. Alternate 4096-byte stretches are
    // random or patterned.
    std::mt19937 random(99);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = (i / 4096) % 2 == 0 ? static_cast<std::uint8_t>(random())
                                       : static_cast<std::uint8_t>(i * 7 % 251);
    }
    return bytes;
}

Bytes Level9(const Bytes& bytes) {
    // compressBound gives a buffer large enough for compress2; the vector is then cut to the size
    // it reports.
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
    out.resize(size);
    return out;
}

// Keeps what a stream hands out, and the size of its largest piece.
struct Collector {
    // This writer accepts every piece, so any write error in these tests comes from the refusing
    // writer alone.
    swftk::detail::ByteWriter writer() {
        return [this](const std::uint8_t* bytes, std::size_t size) {
            out.insert(out.end(), bytes, bytes + size);
            largest = std::max(largest, size);
            ++pieces;
            return true;
        };
    }
    Bytes out;
    std::size_t largest = 0;
    std::size_t pieces = 0;
};

Bytes Prefix(const Bytes& bytes, std::size_t size) {
    // The size is clamped, so asking for more than the bytes hold returns all of them.
    return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

} // namespace

// The loop must drain the output before it finishes, or data is lost at every block.
TEST(SwfZlibStream, DeflateMatchesOneShotLevelNine) {
    // The sizes include empty and one-byte input, and payloads on and beyond a 256 KiB boundary.
    // Each output must match level-9 compress2 byte for byte, with no piece larger than
    // kStreamOutputChunk.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(300000),
                             std::size_t(256 * 1024), std::size_t(1100000)}) {
        const auto payload = Payload(size);
        BlockReader in(payload);
        Collector out;
        ASSERT_TRUE(swftk::detail::DeflateAll(in.reader(), out.writer())) << size;
        EXPECT_EQ(out.out, Level9(payload)) << size;
        EXPECT_LE(out.largest, swftk::detail::kStreamOutputChunk);
    }
}

TEST(SwfZlibStream, InflateEndings) {
    const auto payload = Payload(700000);
    const auto packed = Level9(payload);
    auto trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3});
    auto corrupt = packed;
    // Two bytes in the middle are flipped so the stream cannot decode cleanly to its end.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const struct {
        const char* name;
        Bytes input;
        std::uint64_t limit;
        InflateEnd end;
        // A trailing-bytes row must still end at StreamEnd, and a limit equal to the payload size
        // must end there too, not at Limit. A stream missing only its last byte yields the whole
        // payload yet ends as InputEnded.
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
        // The last argument is the input piece size, and the output is compared with the payload
        // wherever the row gives an expected size.
        EXPECT_EQ(swftk::detail::InflateAtMost(in.reader(), out, row.limit, 4096), row.end);
        if (row.produced != SIZE_MAX) {
            EXPECT_EQ(out.size(), row.produced);
        }
        if (row.end != InflateEnd::Corrupt) { // corrupt data may decode to other bytes first
            EXPECT_EQ(out, Prefix(payload, out.size()));
        }
        // The streaming form ends alike and hands out everything of a good ending.
        BlockReader again(row.input);
        Collector streamed;
        EXPECT_EQ(swftk::detail::InflateInto(again.reader(), streamed.writer(), row.limit),
                  row.end);
        // The streamed output is compared only for StreamEnd and Limit endings, where the produced
        // size is known.
        if (row.end == InflateEnd::StreamEnd || row.end == InflateEnd::Limit) {
            EXPECT_EQ(streamed.out, Prefix(payload, row.produced));
        }
    }
}

// The start of a long stream costs reading little more than one input piece.
TEST(SwfZlibStream, InflatingAPrefixReadsOnlyTheStartOfTheInput) {
    // A 2 MiB stream inflated to 21 bytes must have read no more than one 1024-byte input piece.
    const auto payload = Payload(2u << 20);
    const auto packed = Level9(payload);
    BlockReader in(packed);
    Bytes out;
    EXPECT_EQ(swftk::detail::InflateAtMost(in.reader(), out, 21, 1024), InflateEnd::Limit);
    EXPECT_EQ(out, Prefix(payload, 21));
    EXPECT_LE(in.offset, 1024u);
}

// A stream of several output pieces reaches the writer whole, in pieces of bounded size, up to
// a limit that may fall inside a piece.
TEST(SwfZlibStream, InflateIntoHandsOutBoundedPieces) {
    const auto payload = Payload(5u << 19);
    const auto packed = Level9(payload);
    // The limits lie beyond the payload, exactly at it, and 17 bytes into the second output piece,
    // so the last one cuts a piece short.
    for (const std::uint64_t limit : {std::uint64_t(1) << 40, std::uint64_t(payload.size()),
                                      std::uint64_t(swftk::detail::kStreamOutputChunk) + 17}) {
        SCOPED_TRACE(limit);
        BlockReader in(packed);
        Collector out;
        const InflateEnd end = swftk::detail::InflateInto(in.reader(), out.writer(), limit);
        EXPECT_EQ(end, limit < payload.size() ? InflateEnd::Limit : InflateEnd::StreamEnd);
        EXPECT_EQ(out.out, Prefix(payload, static_cast<std::size_t>(limit)));
        EXPECT_LE(out.largest, swftk::detail::kStreamOutputChunk);
        // Every case spans at least two pieces, so joining them in order is tested too.
        EXPECT_GE(out.pieces, 2u);
    }
}

TEST(SwfZlibStream, ReadAndWriteErrorsAreReported) {
    // A reader returning -1 must end each helper with a read error.
    const swftk::detail::ByteReader failing = [](std::uint8_t*, std::size_t) {
        return std::int64_t(-1);
    };
    Bytes out;
    Collector sink;
    EXPECT_EQ(swftk::detail::InflateAtMost(failing, out, 100, 1024), InflateEnd::ReadError);
    EXPECT_EQ(swftk::detail::InflateInto(failing, sink.writer(), 100), InflateEnd::ReadError);
    EXPECT_FALSE(swftk::detail::DeflateAll(failing, sink.writer()));

    const auto payload = Payload(300000);
    const auto packed = Level9(payload);
    // A writer that refuses its first piece must end inflation with WriteError and make DeflateAll
    // fail.
    const swftk::detail::ByteWriter refusing = [](const std::uint8_t*, std::size_t) {
        return false;
    };
    BlockReader packedIn(packed);
    EXPECT_EQ(swftk::detail::InflateInto(packedIn.reader(), refusing, 1u << 30),
              InflateEnd::WriteError);
    BlockReader plainIn(payload);
    EXPECT_FALSE(swftk::detail::DeflateAll(plainIn.reader(), refusing));
}
