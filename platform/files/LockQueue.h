#pragma once

// The waiters for a file lock, served first come, first served. A waiter holds its place (a
// one-byte lock of its own, by open file description, in the queue file) from joining until it
// leaves, which it does by going: giving up, letting go of the lock it was given, or ending, as
// the system then frees the place. A waiter that leaves writes nothing, so the others' waits go
// on as they were. The file also counts the holds taken, so that a waiter can tell the lock
// passing on from waiters leaving.

#include <cstdint>
#include <string>

namespace zr::files {

class LockQueue {
public:
    // Joins the queue kept in `file` (made when missing) behind everyone in it. Where the file
    // cannot be made or its byte locks are not offered, joins nothing: in() is false.
    explicit LockQueue(const std::string& file);
    ~LockQueue();
    LockQueue(LockQueue&& other) noexcept;
    LockQueue& operator=(LockQueue&& other) noexcept;
    LockQueue(const LockQueue&) = delete;
    LockQueue& operator=(const LockQueue&) = delete;

    // Whether this waiter has a place in the queue.
    [[nodiscard]] bool in() const { return fd_ >= 0; }
    // How many of those who joined before are still in the queue (the holder among them).
    [[nodiscard]] int ahead() const;
    // Whether it is this waiter's turn: no one who joined before is still in the queue.
    [[nodiscard]] bool first() const;
    // How many holds began since the queue was made; it changes only when the lock passes on.
    [[nodiscard]] std::uint64_t holds() const;
    // Counts the hold this waiter has begun; it keeps its place until it lets go.
    void noteHold();

private:
    int fd_ = -1;
    std::uint64_t ticket_ = 0;
};

} // namespace zr::files
