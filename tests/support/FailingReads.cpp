#include "tests/support/FailingReads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zr::test {

namespace {

// The failing file, by device and inode; armed last and disarmed first, so a read on another
// thread sees either none or the whole of it.
std::atomic<dev_t> failingDevice{0};
std::atomic<ino_t> failingInode{0};
std::atomic<int64_t> readableBytes{0};
std::atomic<bool> armed{false};
std::atomic<int> failures{0};

ssize_t SystemRead(int fd, void* buffer, size_t count) {
    return ssize_t(syscall(SYS_read, fd, buffer, count));
}

// How many of `count` bytes a read of `fd` may get; -1 when it fails at once.
int64_t Allowed(int fd, size_t count) {
    struct stat status {};
    if (!armed.load() || fstat(fd, &status) != 0 || status.st_dev != failingDevice.load() ||
        status.st_ino != failingInode.load()) {
        return int64_t(count);
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const int64_t left = readableBytes.load() - int64_t(at);
    return at < 0 || left <= 0 ? -1 : std::min<int64_t>(left, int64_t(count));
}

} // namespace

FailingReads::FailingReads(const std::filesystem::path& file, int64_t readable) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        return;
    }
    failingDevice = status.st_dev;
    failingInode = status.st_ino;
    readableBytes = readable;
    failures = 0;
    armed = true;
}

FailingReads::~FailingReads() {
    armed = false;
}

int FailingReads::Failures() {
    return failures.load();
}

} // namespace zr::test

// Stands in for the C library's read(2) (the program exports it: see tests/support/CMakeLists.txt).
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const int64_t allowed = zr::test::Allowed(fd, count);
    if (allowed < 0) {
        ++zr::test::failures;
        errno = EIO;
        return -1;
    }
    return zr::test::SystemRead(fd, buffer, size_t(allowed));
}
