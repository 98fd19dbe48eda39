#include "tests/support/ResidentMemory.h"

#include <fstream>
#include <string>

namespace zr::test {

std::size_t AnonymousResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::size_t(std::stoull(line.substr(8))) * 1024;
    }
    return 0;
}

} // namespace zr::test
