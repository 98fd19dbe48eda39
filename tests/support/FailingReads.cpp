#include "tests/support/FailingReads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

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

// How many of `count` bytes a read of `fd` from byte `at` (-1: where the file stands) may get;
// -1 when it fails at once.
int64_t Allowed(int fd, size_t count, off_t at = -1) {
    struct stat status {};
    if (!armed.load() || fstat(fd, &status) != 0 || status.st_dev != failingDevice.load() ||
        status.st_ino != failingInode.load()) {
        return int64_t(count);
    }
    at = at < 0 ? lseek(fd, 0, SEEK_CUR) : at;
    const int64_t left = readableBytes.load() - int64_t(at);
    return at < 0 || left <= 0 ? -1 : std::min<int64_t>(left, int64_t(count));
}

ssize_t Failed() {
    ++failures;
    errno = EIO;
    return -1;
}

// The file to change, and the change; armed last and disarmed first, and taken by one read only.
std::atomic<dev_t> changeDevice{0};
std::atomic<ino_t> changeInode{0};
std::atomic<int64_t> changeAt{0};
std::atomic<bool> changeArmed{false};
std::atomic<bool> changeMade{false};
std::function<void()> change;

// Runs the change before a read of `fd` of `count` bytes from byte `at` (-1: where the file
// stands) that reaches its byte.
void ChangeBefore(int fd, size_t count, off_t at = -1) {
    struct stat status {};
    if (!changeArmed.load() || fstat(fd, &status) != 0 || status.st_dev != changeDevice.load() ||
        status.st_ino != changeInode.load()) {
        return;
    }
    at = at < 0 ? lseek(fd, 0, SEEK_CUR) : at;
    if (at < 0 || int64_t(at) + int64_t(count) <= changeAt.load() || !changeArmed.exchange(false)) {
        return;
    }
    change();
    changeMade = true;
}

} // namespace

ChangeOnRead::ChangeOnRead(const std::filesystem::path& file, int64_t at,
                           std::function<void()> changeFile) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        return;
    }
    changeDevice = status.st_dev;
    changeInode = status.st_ino;
    changeAt = at;
    change = std::move(changeFile);
    changeMade = false;
    changeArmed = true;
}

ChangeOnRead::~ChangeOnRead() {
    changeArmed = false;
}

bool ChangeOnRead::Made() {
    return changeMade.load();
}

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

// Stand in for the C library's read(2) and pread(2) (the program exports them: see
// tests/support/CMakeLists.txt).
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    zr::test::ChangeBefore(fd, count);
    const int64_t allowed = zr::test::Allowed(fd, count);
    if (allowed < 0) {
        return zr::test::Failed();
    }
    return zr::test::SystemRead(fd, buffer, size_t(allowed));
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t at) {
    zr::test::ChangeBefore(fd, count, at);
    const int64_t allowed = zr::test::Allowed(fd, count, at);
    if (allowed < 0) {
        return zr::test::Failed();
    }
    return ssize_t(syscall(SYS_pread64, fd, buffer, size_t(allowed), at));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
    return pread64(fd, buffer, count, at);
}
