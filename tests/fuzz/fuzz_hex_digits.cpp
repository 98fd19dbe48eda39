// Hexadecimal texts of any bytes as the FileSystem family writes them: one byte per pair of
// characters and one for an odd first character, each the value of its digits.
#include "runtime/ZR_ApiFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

int Digit(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? char(c - 'A' + 'a') : c;
    const size_t at = digits.find(lower);
    return at == std::string_view::npos ? 0 : int(at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view digits(reinterpret_cast<const char*>(data), size);
    const std::string bytes = ZR_ApiHexBytes(digits);
    Check(bytes.size() == (size + 1) / 2);
    const size_t odd = size % 2;
    if (odd) {
        Check(uint8_t(bytes[0]) == Digit(digits[0]));
    }
    for (size_t i = odd; i + 1 < size; i += 2) {
        Check(uint8_t(bytes[odd + (i - odd) / 2]) == Digit(digits[i]) * 16 + Digit(digits[i + 1]));
    }
    return 0;
}
