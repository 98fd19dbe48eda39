// The update server's answer on arbitrary bytes, checked against the C library's own reading
// of it: the bytes up to the first NUL split at full stops with strtok_r, the first two pieces
// read with strtol and held at the ends of the int range.
#include "authoring/ZR_UpdateCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Number(const char* piece) {
    return int(std::clamp<long>(std::strtol(piece, nullptr, 10), INT_MIN, INT_MAX));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int major = -7;
    int minor = -7;
    const bool parsed = ZR_ParseUpdateAnswer(data, size, &major, &minor);

    std::vector<char> text(data, data + size);
    text.push_back('\0');
    int expectedMajor = -7;
    int expectedMinor = -7;
    bool expectedParsed = false;
    char* rest = nullptr;
    if (const char* first = strtok_r(text.data(), ".", &rest)) {
        expectedMajor = Number(first);
        if (const char* second = strtok_r(nullptr, ".", &rest)) {
            expectedMinor = Number(second);
            expectedParsed = true;
        }
    }
    if (parsed != expectedParsed || major != expectedMajor || minor != expectedMinor) {
        std::abort();
    }
    return 0;
}
