// The CRC-32 functions of ZR_Digest.h, apart from MD5 so that a program that only checksums
// links zlib alone.
#include "foundation/ZR_Digest.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

bool ZR_Crc32Init(std::uint32_t* crc) {
    if (crc != nullptr) {
        *crc = 0xFFFFFFFFu;
    }
    return true;
}

bool ZR_Crc32(const unsigned char* data, int length, std::uint32_t* crc) {
    if (length < 0 || crc == nullptr) {
        return false;
    }
    std::uint32_t value = 0;
    if (!ZR_Crc32Update(data, static_cast<std::size_t>(length), &value)) {
        return false;
    }
    *crc = value;
    return true;
}

bool ZR_Crc32String(const char* text, std::uint32_t* crc) {
    if (text == nullptr || crc == nullptr) {
        return false;
    }
    std::uint32_t value = 0;
    (void)ZR_Crc32Update(reinterpret_cast<const unsigned char*>(text), std::strlen(text), &value);
    *crc = value;
    return true;
}

bool ZR_Crc32Update(const unsigned char* data, std::size_t length, std::uint32_t* crc) {
    if (data == nullptr || crc == nullptr) {
        return false;
    }
    *crc = static_cast<std::uint32_t>(::crc32_z(*crc, data, length));
    return true;
}

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Large enough that the per-read cost vanishes beside the CRC, small enough to stay in cache.
constexpr std::size_t kCrcBlockSize = std::size_t{128} << 10;

} // namespace

bool ZR_Crc32File(const CZR_Path& file, std::uint32_t* crc) {
    if (crc == nullptr) {
        return false;
    }
    const std::unique_ptr<std::FILE, FileClose> in(
        std::fopen(zr::fileSystemPath(file).c_str(), "rbe"));
    if (!in) {
        return false;
    }
    // Reads as large as the block go straight into it, past the stream's own buffer.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    std::uint32_t value = 0;
    while (true) {
        const std::size_t got = std::fread(block.get(), 1, kCrcBlockSize, in.get());
        if (!ZR_Crc32Update(block.get(), got, &value)) {
            return false;
        }
        if (got < kCrcBlockSize) {
            break;
        }
    }
    if (std::ferror(in.get())) {
        return false;
    }
    *crc = value;
    return true;
}
