#pragma once

// What tells a file held open from one written over it in place since: the movie engine's files
// and held still pictures.

#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

namespace zr::media {

// An open file as its status tells it: which file it is (device and inode) and how it stands (its
// size, and when it was last written, to the nanosecond). A file truncated and written again in
// place keeps its device and inode but not its size and time; a file renamed over its path is
// another one and leaves the open one as it was. (A same-sized rewrite within the file system's
// clock tick of the last write before the opening keeps the time too, and is not told.)
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanos = 0;

    static FileIdentity Of(const struct stat& status) {
        return {status.st_dev, status.st_ino, int64_t(status.st_size),
                int64_t(status.st_mtim.tv_sec), int64_t(status.st_mtim.tv_nsec)};
    }
    bool operator==(const FileIdentity&) const = default;
    // The same file of the same size, whenever it was last written.
    bool SameFileAndSize(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size;
    }
};

// What identifies the content of the open file `fd` of `size` bytes: a digest of its bytes, all
// of them up to kDigestWholeBytes, else of kDigestBlocks blocks of kDigestBlockBytes spread evenly
// from its first byte to its last. A file whose time alone moved (touched by a backup or sync
// tool, its own bytes written back) keeps its digest and is the file it was; a writer that changes
// a same-sized file only between the blocks a large one is sampled at goes untold, the price of
// not reading a large movie whole each time its time moves. 0 when a read fails.
constexpr int64_t kDigestWholeBytes = 256 * 1024;
constexpr int64_t kDigestBlocks = 64;
constexpr int64_t kDigestBlockBytes = 4096;
uint64_t ContentDigest(int fd, int64_t size);

} // namespace zr::media
