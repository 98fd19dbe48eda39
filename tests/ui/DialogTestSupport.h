#pragma once

// Shared by the dialog, control, message box and window tests: a fresh toolbox model with a
// scripted harness per test, the test nib, and four-character codes from strings.

#include "platform/toolbox/Nib.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Nib.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace zr::ui_test {

namespace tb = zr::tb;

inline tb::OSType Code(std::string_view s) {
    tb::OSType code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
    return code;
}

// The folder of the test nib (beside this header); not from __FILE__, which a compiler cache
// may have made relative to the build folder.
inline std::string TestNibFolder() {
    return ZR_SOURCE_DIR "/tests/ui";
}

// A dialog that records the commands it hears, as four-character strings.
class CommandRecordingDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        commands.push_back(tb::FourCCString(command));
        return true;
    }
    std::vector<std::string> commands;
};

class UiTest : public ::testing::Test {
protected:
    UiTest() : savedNibFolder(tb::GetNibResourceFolder()) {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        tb::SetNibResourceFolderForTesting(TestNibFolder());
        nib.Open("dialog_tests");
    }
    ~UiTest() override { tb::SetNibResourceFolderForTesting(savedNibFolder); }
    std::string savedNibFolder;
    tb::TestHarness harness;
    CZR_Nib nib;
};

} // namespace zr::ui_test
