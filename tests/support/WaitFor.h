#pragma once

// Polling for what another thread makes true, for tests of threads and of playing.

#include <chrono>
#include <functional>
#include <thread>

namespace zr::test {

// Asks again every millisecond until the condition holds; false after a bound no healthy run
// comes near.
inline bool waitFor(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zr::test
