#pragma once

// Regular files opened without ever waiting at the open: a FIFO, a device or a folder where a
// file is expected is refused, since opening or reading it could block the program for good.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zr::files {

// A regular file open for reading.
class RegularFile {
public:
    RegularFile();
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;

    // Opens `path` (absolute, or from the working folder); closes what was open before.
    [[nodiscard]] bool Open(const std::string& path);
    // Opens `relative` as it lies inside `folder` on disk: a path that leads out of the folder,
    // by "..", by being absolute or through a link, is refused.
    [[nodiscard]] bool OpenBeneath(const std::string& folder, const std::string& relative);
    bool IsOpen() const;
    // The size at the open.
    uint64_t Size() const;
    // Up to `size` bytes from where the last read ended: their count, 0 at the end, -1 on error.
    [[nodiscard]] int64_t Read(void* buffer, size_t size);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// As `fopen` with the same modes ("r", "w" or "a", with "+", "b", "x" or "e"), for regular files
// only: null with errno EINVAL for anything else (a FIFO, a device, a folder).
FILE* OpenRegularStdioFile(const std::string& path, const char* mode);

// Reads from `fd` until `size` bytes are in `buffer`, the file ends or a read fails, from `at`
// when it is not negative (the descriptor's place is then left alone), else from the place:
// the count read, short only at the end of the file, or -1 on a failure (errno says which).
[[nodiscard]] int64_t ReadUpTo(int fd, void* buffer, size_t size, int64_t at = -1);

} // namespace zr::files
