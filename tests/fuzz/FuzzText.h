#pragma once
// What the fuzz targets that read their input as text share: a check that ends the run and
// splitting at a separator.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zr::fuzz {

// A finding: ends the run so the fuzzer keeps the input.
inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every piece between separators, empty ones kept: "a,,b" is three pieces, "" is one.
inline std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace zr::fuzz
