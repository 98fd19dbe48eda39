#include "swftk/ZR_SwfZlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

#include <zlib.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File FileWith(const std::vector<std::uint8_t>& bytes) {
    File file(std::tmpfile());
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    }
    std::rewind(file.get());
    return file;
}

std::vector<std::uint8_t> Contents(std::FILE* file) {
    std::rewind(file);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// Half-compressible bytes, so that deflate emits many blocks of both kinds.
std::vector<std::uint8_t> Payload(std::size_t size) {
    std::mt19937 random(99);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = (i / 4096) % 2 == 0 ? static_cast<std::uint8_t>(random())
                                       : static_cast<std::uint8_t>(i * 7 % 251);
    }
    return bytes;
}

std::vector<std::uint8_t> Level9(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(bytes.size());
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
    out.resize(size);
    return out;
}

} // namespace

// The loop must drain the output before taking more input, or data is lost at every block.
TEST(SwfZlibStream, DeflateMatchesOneShotLevelNine) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(300000),
                             std::size_t(256 * 1024), std::size_t(1100000)}) {
        const auto payload = Payload(size);
        File in = FileWith(payload);
        File out(std::tmpfile());
        ASSERT_TRUE(swftk::detail::DeflateStream(in.get(), out.get())) << size;
        EXPECT_EQ(Contents(out.get()), Level9(payload)) << size;
    }
}

TEST(SwfZlibStream, InflateRoundTripsAndIgnoresTrailingBytes) {
    const auto payload = Payload(700000);
    auto packed = Level9(payload);
    packed.insert(packed.end(), {1, 2, 3});
    File in = FileWith(packed);
    File out(std::tmpfile());
    ASSERT_TRUE(swftk::detail::InflateStream(in.get(), out.get()));
    EXPECT_EQ(Contents(out.get()), payload);
}

TEST(SwfZlibStream, InflateFailsOnCutOrCorruptStreams) {
    const auto payload = Payload(50000);
    const auto packed = Level9(payload);
    for (std::size_t cut : {std::size_t(0), std::size_t(2), packed.size() / 2, packed.size() - 1}) {
        File in = FileWith(std::vector<std::uint8_t>(packed.begin(), packed.begin() + cut));
        File out(std::tmpfile());
        EXPECT_FALSE(swftk::detail::InflateStream(in.get(), out.get())) << cut;
    }
    auto corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    File in = FileWith(corrupt);
    File out(std::tmpfile());
    EXPECT_FALSE(swftk::detail::InflateStream(in.get(), out.get()));
}
