#pragma once

#include "tests/support/toolbox/TestHarness.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zr::tb::testing {

// A four-character code from a runtime string.
inline OSType Code(std::string_view s) {
    OSType code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
    return code;
}

// Every test starts on a fresh model; harness failures (dry loops, missing answers) fail the test.
class ToolboxTest : public ::testing::Test {
protected:
    ToolboxTest() {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
    }
    TestHarness harness;
};

} // namespace zr::tb::testing
