#pragma once
// Another process holding a file's lock, as a run of a program stopped or hung in the middle of a
// save would: the lock is taken before the constructor returns and let go when the object goes,
// or once `limit` has passed, so that a test whose work waits for it fails instead of hanging.

#include <chrono>
#include <string>

#include <sys/types.h>

namespace zr::test {

class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& lockFile,
                               std::chrono::seconds limit = std::chrono::seconds(30));
    ~LockHeldElsewhere();
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    // Whether the other process took the lock.
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int letGo_ = -1; // closed to let the other process go
    bool held_ = false;
};

} // namespace zr::test
