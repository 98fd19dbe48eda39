#pragma once

// The main window built from the program's nib under the toolbox harness, with the menu bar
// installed and a fresh preferences record, and helpers to read what the window shows and to
// answer its questions.

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_Application.h"
#include "authoring/ZR_MainDialog.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_MessageBox.h"
#include "ui/ZR_Nib.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace zr::vintrel_test {

namespace tb = zr::tb;

// Alert items of the Yes / Cancel / No box.
constexpr tb::DialogItemIndex kAnswerYes = tb::DialogItemIndex(1);
constexpr tb::DialogItemIndex kAnswerCancel = tb::DialogItemIndex(2);
constexpr tb::DialogItemIndex kAnswerNo = tb::DialogItemIndex(3);
constexpr tb::DialogItemIndex kAlertNotShown = tb::DialogItemIndex(0);

// A four-character code from a text of four characters.
inline tb::OSType Code(std::string_view s) {
    tb::OSType code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
    return code;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // The work folder the program makes at start.
        ASSERT_TRUE(ZR_CreateWorkFolder("_vintrel"));
        ZR_GetAppPreferences() = CZR_AppPreferences();
        ASSERT_TRUE(ZR_InstallVintrelMenuBar(ZR_GetMainNib()));
        ASSERT_TRUE(main.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001));
        window = *main.GetWindowRef();
    }
    void TearDown() override { ZR_GetAppPreferences() = CZR_AppPreferences(); }

    std::string Title() const {
        std::string title;
        tb::CopyWindowTitle(window, &title);
        return title;
    }
    tb::ControlRef Control(const char* sig, int id = 2001) const {
        tb::ControlRef control;
        tb::GetControlByID(window, tb::ControlID{Code(sig), id}, &control);
        return control;
    }
    tb::ControlRef Control(tb::OSType sig, int id) const {
        tb::ControlRef control;
        tb::GetControlByID(window, tb::ControlID{sig, id}, &control);
        return control;
    }
    tb::Rect Bounds(tb::ControlRef control) const {
        tb::Rect bounds;
        tb::GetControlBounds(control, &bounds);
        return bounds;
    }
    std::string StatusText() const {
        std::string text;
        tb::GetControlData(Control("sSta"), 0, tb::kControlStaticTextTextTag, &text);
        return text;
    }
    bool MenuItemEnabled(const char* command) const {
        return ZR_MenuIsItemEnabled(ZR_MenuBarGetMenu(1001), Code(command), false);
    }
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

    // A save panel answered with the folder of the test and a file name.
    tb::FilePanelResult SaveAnswer(const std::string& name) const {
        tb::FilePanelResult answer;
        answer.accepted = true;
        answer.paths = {dir.str()};
        answer.saveFileName = name;
        return answer;
    }
    tb::FilePanelResult OpenAnswer(const std::string& path) const {
        tb::FilePanelResult answer;
        answer.accepted = true;
        answer.paths = {path};
        return answer;
    }
    // Ends the modal dialog in front with `result` once its loop waits for input; without a
    // dialog the step does nothing.
    void EndFrontDialog(tb::OSType result) {
        harness.Do([result] {
            CZR_Dialog* dialog = CZR_Dialog::FromWindow(tb::GetUserFocusWindow());
            if (dialog && dialog->IsInModal())
                dialog->EndDialog(int(result));
        });
    }
    // A change through the edit protocol, as the panes make them.
    bool EditTitle(const char* title) {
        const bool edited =
            ZR_RunEdit(main, [&] { main.GetProject().main_data->SetWindowTitle(title); });
        // As after an edit in the settings, they show the title the model holds.
        main.RefreshPanes();
        return edited;
    }

    tb::TestHarness harness;
    zr::test::TempDir dir;
    CZR_MainDialog main;
    tb::WindowRef window;
};

} // namespace zr::vintrel_test
