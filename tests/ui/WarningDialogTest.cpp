// The warning dialog from the application's own nib: its answers and the remembered
// "do not show again" choice.
#include "DialogTestSupport.h"

#include "platform/toolbox/Windows.h"
#include "ui/ZR_WarningDialog.h"

#include <vector>

namespace zr::ui_test {
namespace {

constexpr const char* kWindow = "IDD_WARNING";

class WarningTest : public UiTest {
protected:
    // The main nib, read from the source tree's resources like the programs read the bundle's.
    WarningTest() { tb::SetNibResourceFolderForTesting(ZR_SOURCE_DIR "/resources"); }
    tb::OSType Run(const char* window, bool* flag) {
        return CZR_WarningDialog::Ask(window, nullptr, flag);
    }
    tb::ControlID Id(const char* sig) { return tb::ControlID{Code(sig), kZR_WarningUserValue}; }
};

struct AnswerCase {
    const char* name;
    bool tick;
    const char* button;
    bool flagAfter;
};

TEST_F(WarningTest, OkRemembersTheCheckBoxAndCancelLeavesTheFlag) {
    const AnswerCase cases[] = {
        {"ok, ticked", true, "ok  ", false},
        {"ok, clear", false, "ok  ", true},
        {"cancel, ticked", true, "not!", true},
        {"cancel, clear", false, "not!", true},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool show = true;
        if (c.tick)
            harness.Click(Id("cDwm"));
        harness.Click(Id(c.button));
        EXPECT_EQ(Run(kWindow, &show), Code(c.button));
        EXPECT_EQ(show, c.flagAfter);
        EXPECT_EQ(harness.PendingSteps(), 0u);
        EXPECT_TRUE(tb::GetWindowList().empty()); // the window went with the answer
    }
}

TEST_F(WarningTest, ADeclinedWarningIsNotShownAgain) {
    bool show = true;
    harness.Click(Id("cDwm")).Click(Id("ok  "));
    EXPECT_TRUE(CZR_WarningDialog::Warn(kWindow, nullptr, &show));
    EXPECT_FALSE(show);
    // Nothing scripted: a shown window would wait for input and fail.
    EXPECT_EQ(Run(kWindow, &show), Code("ok  "));
    EXPECT_TRUE(CZR_WarningDialog::Warn(kWindow, nullptr, &show));
    EXPECT_TRUE(tb::GetWindowList().empty());
    EXPECT_FALSE(show);
}

TEST_F(WarningTest, AWindowTheNibLacksAnswersMinusOneAndKeepsTheFlag) {
    bool show = true;
    EXPECT_EQ(Run("IDD_NO_SUCH_WARNING", &show), tb::OSType(-1));
    EXPECT_TRUE(show);
    EXPECT_TRUE(CZR_WarningDialog::Warn("IDD_NO_SUCH_WARNING", nullptr, &show));
    EXPECT_TRUE(show);
}

TEST_F(WarningTest, WithoutAFlagTheWarningShowsEachTime) {
    for (int i = 0; i < 2; ++i) {
        harness.Click(Id("cDwm")).Click(Id("ok  "));
        EXPECT_EQ(Run(kWindow, nullptr), Code("ok  "));
        EXPECT_EQ(harness.PendingSteps(), 0u);
    }
}

// A warning window without the check box still answers; OK then keeps showing the warning.
TEST_F(WarningTest, AWindowWithoutTheCheckBoxStillAnswers) {
    CZR_WarningDialog dialog(nullptr);
    bool show = true;
    CZR_WarningDialog flagged(&show);
    harness.Click(tb::ControlID{Code("ok  "), 60});
    EXPECT_EQ(flagged.DoModal(&nib, "IDD_TEST_MODAL", nullptr, 60), int(Code("ok  ")));
    EXPECT_TRUE(show);
    EXPECT_FALSE(dialog.OnCommand(Code("what"), nullptr));
}

} // namespace
} // namespace zr::ui_test
