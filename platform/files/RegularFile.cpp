/*
 * Opens files for reading without blocking at the open, and accepts a file only when fstat on the
 * opened descriptor shows a regular file, keeping its size from that moment. Open takes a plain
 * path. OpenBeneath opens the folder as an O_PATH descriptor and resolves the relative path with
 * openat2, held beneath it; where that call is refused it opens first and then checks through
 * /proc where the descriptor really lies. OpenRegularStdioFile turns an fopen mode into open
 * flags, checks the file the same way, clears O_NONBLOCK and hands the descriptor to fdopen.
 */
#include "platform/files/RegularFile.h"

#include "platform/files/FileHandles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zr::files {

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The check runs on the descriptor, so it judges the file that was actually opened, not whatever
// the path names later; `size` may be null to skip it.
bool isRegular(int fd, uint64_t* size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (size) {
        *size = uint64_t(st.st_size);
    }
    return true;
}

// realpath with a null buffer allocates the result, which must be released with free; a failure
// gives an empty string, which liesBeneath never accepts.
std::string realPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
        return {};
    }
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// A prefix test on resolved paths that needs a '/' at the boundary: "/a/b/c" lies beneath "/a/b",
// but "/a/bc" does not, and neither does "/a/b" itself; a folder ending in '/' (the root) accepts
// any longer path.
bool liesBeneath(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

// Where openat2 is missing: open, then check where the open descriptor really lies.
UniqueFd openCheckingBeneath(int dir, const std::string& folder, const std::string& relative) {
    // An absolute path is refused before any open, with EXDEV, the errno openat2 gives for a path
    // that escapes.
    if (relative.starts_with('/')) {
        errno = EXDEV;
        return UniqueFd();
    }
    UniqueFd fd(openat(dir, relative.c_str(), kReadFlags));
    if (!fd.valid()) {
        return fd;
    }
    // The /proc link names the file the descriptor reached after every link and "..". The folder
    // is resolved too, so both sides are compared in the same form; if either cannot be resolved,
    // the open is refused.
    const std::string opened = realPath("/proc/self/fd/" + std::to_string(fd.get()));
    if (!liesBeneath(opened, realPath(folder))) {
        errno = EXDEV;
        return UniqueFd();
    }
    return fd;
}

UniqueFd openBeneath(const std::string& folder, const std::string& relative) {
    // The O_PATH descriptor anchors the resolution and needs no read permission on the folder.
    const UniqueFd dir(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return UniqueFd();
    }
    open_how how{};
    how.flags = kReadFlags;
    // RESOLVE_BENEATH refuses an absolute path, a "..", or a link that leads out of the folder;
    // RESOLVE_NO_MAGICLINKS refuses /proc-style links.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, dir.get(), relative.c_str(), &how, sizeof how);
    if (fd >= 0) {
        return UniqueFd(int(fd));
    }
    // Only ENOSYS and EPERM lead to the fallback; any other errno, EXDEV for an escape among them,
    // is returned as it is.
    if (errno == ENOSYS || errno == EPERM) {
        return openCheckingBeneath(dir.get(), folder, relative);
    }
    return UniqueFd();
}

// The first letter sets access and creation as fopen does; "+" switches the access to read-write
// and keeps O_CREAT, O_TRUNC or O_APPEND; "x" adds O_EXCL; other letters are ignored. For example,
// "w+x" gives O_RDWR|O_CREAT|O_TRUNC|O_EXCL. An empty mode or any other first letter gives -1.
int openFlagsOf(const char* mode) {
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+') {
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        } else if (*m == 'x') {
            flags |= O_EXCL;
        }
    }
    return flags | O_CLOEXEC | O_NOCTTY;
}

} // namespace

// The file counts as open exactly when handle_ is non-null.
struct RegularFile::Handle {
    UniqueFd fd;
    uint64_t size = 0;
};

RegularFile::RegularFile() = default;
RegularFile::~RegularFile() = default;
RegularFile::RegularFile(RegularFile&& other) noexcept = default;
RegularFile& RegularFile::operator=(RegularFile&& other) noexcept = default;

// handle_ is dropped first, so a failed open leaves the object closed rather than holding the
// previous file; the new handle is stored only after the regular-file check passes.
bool RegularFile::Open(const std::string& path) {
    handle_.reset();
    auto handle = std::make_unique<Handle>();
    handle->fd.reset(open(path.c_str(), kReadFlags));
    if (!handle->fd.valid() || !isRegular(handle->fd.get(), &handle->size)) {
        return false;
    }
    handle_ = std::move(handle);
    return true;
}

bool RegularFile::OpenBeneath(const std::string& folder, const std::string& relative) {
    handle_.reset();
    auto handle = std::make_unique<Handle>();
    handle->fd = openBeneath(folder, relative);
    if (!handle->fd.valid() || !isRegular(handle->fd.get(), &handle->size)) {
        return false;
    }
    handle_ = std::move(handle);
    return true;
}

bool RegularFile::IsOpen() const {
    return handle_ != nullptr;
}

uint64_t RegularFile::Size() const {
    return handle_ ? handle_->size : 0;
}

// Retries only after EINTR and returns the first count, which may be short.
int64_t RegularFile::Read(void* buffer, size_t size) {
    if (!handle_) {
        return -1;
    }
    for (;;) {
        const ssize_t n = read(handle_->fd.get(), buffer, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// With `at` set, pread reads at at+done and leaves the descriptor's place alone; otherwise read
// advances it. A failure returns -1 even after some bytes have arrived.
int64_t ReadUpTo(int fd, void* buffer, size_t size, int64_t at) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = at < 0
                                ? read(fd, bytes + done, size - done)
                                : pread(fd, bytes + done, size - done, off_t(at + int64_t(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += size_t(got);
    }
    return int64_t(done);
}

FILE* OpenRegularStdioFile(const std::string& path, const char* mode) {
    // A null or unknown mode is refused with EINVAL before anything is opened.
    const int flags = mode ? openFlagsOf(mode) : -1;
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK only for the open: a FIFO would otherwise wait for its other end.
    UniqueFd fd(open(path.c_str(), flags | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        return nullptr;
    }
    if (!isRegular(fd.get(), nullptr)) {
        errno = EINVAL;
        return nullptr;
    }
    // Only O_NONBLOCK is cleared and the other status flags are kept, so the stream works with the
    // same flags fopen would have set.
    if (fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        return nullptr;
    }
    // The descriptor is released to the FILE only when fdopen succeeds; otherwise fd still owns
    // it.
    FILE* file = fdopen(fd.get(), mode);
    if (file) {
        fd.release();
    }
    return file;
}

} // namespace zr::files
