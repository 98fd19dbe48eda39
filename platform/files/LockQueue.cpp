#include "platform/files/LockQueue.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zr::files {

namespace {

// The file's counters, taken and changed under one lock: the next ticket, then the holds begun.
constexpr off_t kNextTicket = 0;
constexpr off_t kHolds = 8;
constexpr off_t kCounters = 16;
// A waiter's place is the byte at kCounters plus its ticket. Tickets start again whenever the
// queue is empty; a count past this one is a damaged file, and joins nothing.
constexpr std::uint64_t kMostTickets = std::uint64_t(1) << 40;

bool lockRange(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    int result = 0;
    while ((result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// Whether another waiter holds any byte of [start, start + length); a length of 0 runs to the end.
bool heldByOthers(int fd, off_t start, off_t length) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

std::uint64_t readCount(int fd, off_t at) {
    std::uint64_t value = 0;
    return pread(fd, &value, sizeof value, at) == ssize_t(sizeof value) ? value : 0;
}

bool writeCount(int fd, off_t at, std::uint64_t value) {
    return pwrite(fd, &value, sizeof value, at) == ssize_t(sizeof value);
}

// Takes a ticket and the place it names, holding the counters meanwhile. Where it fails, closing
// `fd` lets go of what it took.
bool takePlace(int fd, std::uint64_t& ticket) {
    if (!lockRange(fd, F_WRLCK, 0, kCounters, true)) {
        return false;
    }
    ticket = heldByOthers(fd, kCounters, 0) ? readCount(fd, kNextTicket) : 0;
    const bool placed = ticket < kMostTickets &&
                        lockRange(fd, F_WRLCK, kCounters + off_t(ticket), 1, false) &&
                        writeCount(fd, kNextTicket, ticket + 1);
    lockRange(fd, F_UNLCK, 0, kCounters, false);
    return placed;
}

} // namespace

LockQueue::LockQueue(const std::string& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    if (!takePlace(fd, ticket_)) {
        close(fd);
        return;
    }
    fd_ = fd;
}

LockQueue::~LockQueue() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

LockQueue::LockQueue(LockQueue&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ticket_(other.ticket_) {}

LockQueue& LockQueue::operator=(LockQueue&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        ticket_ = other.ticket_;
    }
    return *this;
}

int LockQueue::ahead() const {
    int count = 0;
    for (std::uint64_t ticket = 0; in() && ticket < ticket_; ++ticket) {
        count += heldByOthers(fd_, kCounters + off_t(ticket), 1) ? 1 : 0;
    }
    return count;
}

bool LockQueue::first() const {
    return in() && (ticket_ == 0 || !heldByOthers(fd_, kCounters, off_t(ticket_)));
}

std::uint64_t LockQueue::holds() const {
    if (!in() || !lockRange(fd_, F_RDLCK, 0, kCounters, true)) {
        return 0;
    }
    const std::uint64_t count = readCount(fd_, kHolds);
    lockRange(fd_, F_UNLCK, 0, kCounters, false);
    return count;
}

void LockQueue::noteHold() {
    if (!in() || !lockRange(fd_, F_WRLCK, 0, kCounters, true)) {
        return;
    }
    // A failed write leaves the count as it was: waiters then wait as though the holder kept it.
    (void)writeCount(fd_, kHolds, readCount(fd_, kHolds) + 1);
    lockRange(fd_, F_UNLCK, 0, kCounters, false);
}

} // namespace zr::files
