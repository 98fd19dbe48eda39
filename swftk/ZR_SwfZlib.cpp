#include "swftk/ZR_SwfZlib.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <zlib.h>

namespace swftk::detail {

namespace {

// Output grows by at most this much at a time: large enough to keep zlib calls few, small
// enough that a short stream never costs a large allocation.
constexpr std::size_t kOutputStep = 256 * 1024;

// The input buffer of each thread, kept for the next stream: allocating it each time costs
// more than inflating a small movie.
std::uint8_t* InputBuffer() {
    thread_local const auto buffer =
        std::make_unique_for_overwrite<std::uint8_t[]>(kWholeStreamChunk);
    return buffer.get();
}

// One z_stream set up for deflating or inflating, ended when it goes.
class ZStream {
public:
    enum class Mode { Deflate, Inflate };
    explicit ZStream(Mode mode) : mode_(mode) {
        ok_ = (mode == Mode::Deflate ? deflateInit(&zs_, 9) : inflateInit(&zs_)) == Z_OK;
    }
    ~ZStream() {
        if (ok_) {
            mode_ == Mode::Deflate ? deflateEnd(&zs_) : inflateEnd(&zs_);
        }
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    bool ok() const { return ok_; }
    z_stream& get() { return zs_; }

private:
    Mode mode_;
    z_stream zs_{};
    bool ok_ = false;
};

// The output buffer of the streaming forms: filled by zlib call after call, handed to the
// writer when full and at the end, so that the writer sees few, large pieces.
class OutputPieces {
public:
    explicit OutputPieces(const ByteWriter& write)
        : write_(write),
          buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kStreamOutputChunk)) {}

    // Points the stream at the free room, at most `most` bytes; answers the room given.
    uInt Open(z_stream& zs, std::uint64_t most) {
        const auto room =
            static_cast<uInt>(std::min<std::uint64_t>(most, kStreamOutputChunk - filled_));
        zs.next_out = buffer_.get() + filled_;
        zs.avail_out = room;
        return room;
    }
    // Counts what the stream wrote; hands the buffer on when it is full or at the end.
    bool Close(const z_stream& zs, bool end) {
        filled_ = static_cast<std::size_t>(zs.next_out - buffer_.get());
        if (filled_ == 0 || (filled_ < kStreamOutputChunk && !end)) {
            return true;
        }
        const std::size_t size = std::exchange(filled_, 0);
        return write_(buffer_.get(), size);
    }

private:
    const ByteWriter& write_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t filled_ = 0;
};

// Makes room for up to `step` more bytes at the end of `out` and points the stream there.
void OpenOutput(z_stream& zs, std::vector<std::uint8_t>& out, std::size_t step) {
    const std::size_t used = out.size();
    out.resize(used + step);
    zs.next_out = out.data() + used;
    zs.avail_out = static_cast<uInt>(step);
}

// Gives back the part of the room the stream did not fill.
void CloseOutput(const z_stream& zs, std::vector<std::uint8_t>& out) {
    out.resize(out.size() - zs.avail_out);
}

// Reads more input once the stream has used all it had. Nothing while the stream has input;
// else how inflating ends: the reader failed or the input ran out.
std::optional<InflateEnd> RefillInput(const ByteReader& read, z_stream& zs, std::uint8_t* input,
                                      std::size_t chunk) {
    if (zs.avail_in != 0) {
        return std::nullopt;
    }
    const std::int64_t got = read(input, chunk);
    if (got < 0) {
        return InflateEnd::ReadError;
    }
    if (got == 0) {
        return InflateEnd::InputEnded;
    }
    zs.next_in = input;
    zs.avail_in = static_cast<uInt>(got);
    return std::nullopt;
}

// How inflating ends after a call that gave `result`; nothing while it goes on.
std::optional<InflateEnd> InflateResult(int result) {
    if (result == Z_STREAM_END) {
        return InflateEnd::StreamEnd;
    }
    // Z_BUF_ERROR only says that no progress was possible: more input is needed.
    if (result != Z_OK && result != Z_BUF_ERROR) {
        return InflateEnd::Corrupt;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t InflateReserve(std::uint64_t limit, std::uint64_t inputSize) {
    constexpr std::uint64_t kCommonRatio = 8;
    return std::min(limit, inputSize * kCommonRatio);
}

bool DeflateAll(const ByteReader& read, const ByteWriter& write) {
    ZStream stream(ZStream::Mode::Deflate);
    if (!stream.ok()) {
        return false;
    }
    z_stream& zs = stream.get();
    std::uint8_t* const input = InputBuffer();
    OutputPieces output(write);
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            const std::int64_t got = read(input, kWholeStreamChunk);
            if (got < 0) {
                return false;
            }
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(got);
            flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        }
        // Drain everything this input produces before reading more.
        output.Open(zs, kStreamOutputChunk);
        result = deflate(&zs, flush);
        if (result == Z_STREAM_ERROR || !output.Close(zs, result == Z_STREAM_END)) {
            return false;
        }
    }
    return true;
}

InflateEnd InflateAtMost(const ByteReader& read, std::vector<std::uint8_t>& out,
                         std::uint64_t limit, std::size_t inputChunk) {
    ZStream stream(ZStream::Mode::Inflate);
    if (!stream.ok()) {
        return InflateEnd::Corrupt;
    }
    z_stream& zs = stream.get();
    std::uint8_t* const input = InputBuffer();
    const std::size_t chunk = std::clamp<std::size_t>(inputChunk, 1, kWholeStreamChunk);
    std::uint64_t left = limit;
    while (left != 0) {
        if (const auto end = RefillInput(read, zs, input, chunk)) {
            return *end;
        }
        OpenOutput(zs, out, static_cast<std::size_t>(std::min<std::uint64_t>(left, kOutputStep)));
        const uInt room = zs.avail_out;
        const int result = inflate(&zs, Z_NO_FLUSH);
        CloseOutput(zs, out);
        left -= room - zs.avail_out;
        if (const auto end = InflateResult(result)) {
            return *end;
        }
    }
    return InflateEnd::Limit;
}

InflateEnd InflateInto(const ByteReader& read, const ByteWriter& write, std::uint64_t limit) {
    ZStream stream(ZStream::Mode::Inflate);
    if (!stream.ok()) {
        return InflateEnd::Corrupt;
    }
    z_stream& zs = stream.get();
    std::uint8_t* const input = InputBuffer();
    OutputPieces output(write);
    std::uint64_t left = limit;
    while (left != 0) {
        if (const auto end = RefillInput(read, zs, input, kWholeStreamChunk)) {
            return *end;
        }
        const uInt room = output.Open(zs, left);
        const int result = inflate(&zs, Z_NO_FLUSH);
        left -= room - zs.avail_out;
        const bool ended = result == Z_STREAM_END || left == 0;
        if (!output.Close(zs, ended)) {
            return InflateEnd::WriteError;
        }
        if (const auto end = InflateResult(result)) {
            return *end;
        }
    }
    return InflateEnd::Limit;
}

} // namespace swftk::detail
