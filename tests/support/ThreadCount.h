#pragma once

// The threads the process has, for tests that every thread a component started has ended once
// it is destroyed, stopped or has failed.

#include "tests/support/WaitFor.h"

#include <cstddef>
#include <filesystem>

namespace zr::test {

inline std::size_t threadCount() {
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task");
         it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// Whether the process is back to at most `most` threads (an ended thread leaves the system's
// list a moment after it was joined).
inline bool threadsBackTo(std::size_t most) {
    return waitFor([most] { return threadCount() <= most; });
}

} // namespace zr::test
