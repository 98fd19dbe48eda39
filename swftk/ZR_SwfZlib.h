#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace swftk::detail {

// Fills `into` with up to `capacity` bytes; the number read, 0 at the end, -1 on a read error.
using ByteReader = std::function<std::int64_t(std::uint8_t* into, std::size_t capacity)>;

// Takes the next `size` bytes of output; false when they cannot be kept, which stops the stream.
using ByteWriter = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// Deflates at level 9 everything `read` gives and hands it to `write` in pieces of at most
// kStreamOutputChunk bytes, so memory stays the same whatever the size. False on a read, write
// or zlib error.
[[nodiscard]] bool DeflateAll(const ByteReader& read, const ByteWriter& write);

// How an inflation ended.
enum class InflateEnd {
    StreamEnd,  // the stream ended (bytes after it are not read)
    Limit,      // `limit` bytes were produced before the stream ended
    InputEnded, // the input ended before the stream did
    Corrupt,    // the stream is not valid zlib data
    ReadError,
    WriteError, // the writer refused output
};

// Inflates one zlib stream from `read`, appending at most `limit` bytes to `out`; output grows
// with what the stream really yields, never by the limit. At most `inputChunk` bytes are read
// at a time, so a caller that needs only the start of a stream reads little more than that.
[[nodiscard]] InflateEnd InflateAtMost(const ByteReader& read, std::vector<std::uint8_t>& out,
                                       std::uint64_t limit, std::size_t inputChunk);

// Inflates one zlib stream from `read` like InflateAtMost, handing at most `limit` bytes to
// `write` in pieces of at most kStreamOutputChunk bytes instead of holding them.
[[nodiscard]] InflateEnd InflateInto(const ByteReader& read, const ByteWriter& write,
                                     std::uint64_t limit);

// Room worth reserving before inflating `inputSize` bytes into at most `limit`: what movies
// commonly expand to, so that the output is rarely moved while it grows. Bounded by the input
// really there, never by the limit alone.
std::uint64_t InflateReserve(std::uint64_t limit, std::uint64_t inputSize);

// Input chunk for whole streams.
inline constexpr std::size_t kWholeStreamChunk = 256 * 1024;
// Output pieces of the streaming forms.
inline constexpr std::size_t kStreamOutputChunk = 1024 * 1024;

} // namespace swftk::detail
