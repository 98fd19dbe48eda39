#include "tests/support/ResidentMemory.h"

#include <fstream>
#include <string>

namespace zr::test {

namespace {

// The first line of `file` that starts with `field`, as a count of KiB in bytes; 0 without it.
std::size_t FieldBytes(const char* file, const std::string& field) {
    std::ifstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field, 0) == 0)
            return std::size_t(std::stoull(line.substr(field.size()))) * 1024;
    }
    return 0;
}

} // namespace

std::size_t ResidentAnonymousBytes() {
    return FieldBytes("/proc/self/status", "RssAnon:");
}

std::size_t HeldAnonymousBytes() {
    const std::size_t resident = ResidentAnonymousBytes();
    const std::size_t lazilyFreed = FieldBytes("/proc/self/smaps_rollup", "LazyFree:");
    return resident > lazilyFreed ? resident - lazilyFreed : 0;
}

} // namespace zr::test
