#pragma once

// Names for the cases of parameterised suites: the case's index, then the case as printed, kept
// to letters, digits and underscores and cut short. Readable in test lists, unique through the
// index and the same on every build (never the raw bytes of a case without a printer).

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zr::test {

inline std::string CaseName(size_t index, std::string_view printed) {
    constexpr size_t kLongest = 40;
    std::string name = std::to_string(index);
    bool gap = true;
    for (char ch : printed) {
        if (name.size() >= kLongest)
            break;
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (gap)
                name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// As a suite's name generator: INSTANTIATE_TEST_SUITE_P(..., zr::test::CaseName{}).
struct CaseNamer {
    template <class Info> std::string operator()(const Info& info) const {
        return CaseName(info.index, testing::PrintToString(info.param));
    }
};

} // namespace zr::test
