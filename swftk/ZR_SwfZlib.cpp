#include "swftk/ZR_SwfZlib.h"

#include <memory>

#include <zlib.h>

namespace swftk::detail {

namespace {

// Large buffers keep the per-call overhead of zlib and stdio small; the bytes produced do not
// depend on the buffer sizes.
constexpr std::size_t kChunk = 256 * 1024;

// One pair of buffers per thread, kept for the next conversion: allocating and releasing them
// each time costs more than converting a small movie.
struct Buffers {
    Buffers()
        : input(std::make_unique_for_overwrite<unsigned char[]>(kChunk)),
          output(std::make_unique_for_overwrite<unsigned char[]>(kChunk)) {}
    std::unique_ptr<unsigned char[]> input;
    std::unique_ptr<unsigned char[]> output;
};

Buffers& ThreadBuffers() {
    thread_local Buffers buffers;
    return buffers;
}

bool WriteAll(std::FILE* out, const unsigned char* bytes, std::size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, out) == count;
}

} // namespace

bool DeflateStream(std::FILE* in, std::FILE* out) {
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK) {
        return false;
    }
    Buffers& buffers = ThreadBuffers();
    unsigned char* const input = buffers.input.get();
    unsigned char* const output = buffers.output.get();
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    bool ok = true;
    do {
        if (zs.avail_in == 0) {
            const std::size_t got = std::fread(input, 1, kChunk, in);
            if (std::ferror(in)) {
                ok = false;
                break;
            }
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(got);
            flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
        }
        // Drain everything this input produces before reading more.
        do {
            zs.next_out = output;
            zs.avail_out = static_cast<uInt>(kChunk);
            result = deflate(&zs, flush);
            if (result == Z_STREAM_ERROR || !WriteAll(out, output, kChunk - zs.avail_out)) {
                ok = false;
                break;
            }
        } while (zs.avail_out == 0);
    } while (ok && result != Z_STREAM_END);
    return deflateEnd(&zs) == Z_OK && ok;
}

bool InflateStream(std::FILE* in, std::FILE* out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    Buffers& buffers = ThreadBuffers();
    unsigned char* const input = buffers.input.get();
    unsigned char* const output = buffers.output.get();
    bool ok = true;
    int result = Z_OK;
    while (ok && result != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            const std::size_t got = std::fread(input, 1, kChunk, in);
            if (got == 0) {
                ok = false; // the source ended before the stream
                break;
            }
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = output;
        zs.avail_out = static_cast<uInt>(kChunk);
        result = inflate(&zs, Z_NO_FLUSH);
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
            !WriteAll(out, output, kChunk - zs.avail_out)) {
            ok = false;
        }
    }
    inflateEnd(&zs);
    return ok;
}

} // namespace swftk::detail
