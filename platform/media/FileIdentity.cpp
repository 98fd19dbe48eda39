#include "platform/media/FileIdentity.h"

#include "platform/files/RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zr::media {

namespace {

// FNV-1a, 64 bits, of `bytes` after `hash`.
uint64_t Fnv(uint64_t hash, const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
    return hash;
}

// Hashes `size` bytes of `fd` from `at` into `hash`; false when they cannot all be read.
bool HashRange(int fd, int64_t at, int64_t size, std::vector<uint8_t>& buffer, uint64_t* hash) {
    buffer.resize(size_t(size));
    if (files::ReadUpTo(fd, buffer.data(), buffer.size(), at) != size) {
        return false;
    }
    *hash = Fnv(*hash, buffer.data(), buffer.size());
    return true;
}

} // namespace

uint64_t ContentDigest(int fd, int64_t size) {
    uint64_t hash = 0xCBF29CE484222325u;
    std::vector<uint8_t> buffer;
    if (size <= kDigestWholeBytes) {
        return size <= 0 || HashRange(fd, 0, size, buffer, &hash) ? hash : 0;
    }
    const int64_t last = size - kDigestBlockBytes;
    for (int64_t i = 0; i < kDigestBlocks; ++i) {
        if (!HashRange(fd, last * i / (kDigestBlocks - 1), kDigestBlockBytes, buffer, &hash)) {
            return 0;
        }
    }
    return hash;
}

} // namespace zr::media
