#pragma once

// Hosts one pane of the authoring program the way its window does: the nib window made by a
// plain dialog, the pane attached to its host control, a FakeEditHost behind it, and a harness
// that acts out clicks and typing at once (Pump) and answers boxes and file panels. Controls are
// read by their ControlID {signature, pane id}.

#include "FakeEditHost.h"
#include "foundation/ZR_SpecialFolders.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Nib.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Nib.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::vintrel_test {

namespace tb = zr::tb;

// The window the pane lives in, with no behaviour of its own.
class PaneHostWindow : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
};

class PaneHostFixture : public ::testing::Test {
protected:
    static tb::OSType Code(std::string_view s) {
        tb::OSType code = 0;
        for (size_t i = 0; i < 4; ++i)
            code = (code << 8) | (i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
        return code;
    }

    PaneHostFixture() {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // The work folder the program makes at start, whatever ran before in this process.
        EXPECT_TRUE(ZR_CreateWorkFolder("_vintrel"));
        nib.Open("main");
    }

    // Makes the window and attaches the pane; the pane's host control is shown, as its tab would.
    void Host(CZR_Dialog& pane, const char* windowName, int windowId, int id) {
        paneId = id;
        ASSERT_TRUE(nib.nibRef) << tb::GetLastNibError();
        ASSERT_TRUE(window.CreateFromNib(&nib, windowName, nullptr, windowId));
        ASSERT_TRUE(pane.AttachToPane(&nib, paneId, *window.GetWindowRef(), paneId));
        tb::ControlRef hostControl;
        ASSERT_EQ(tb::GetControlByID(*window.GetWindowRef(), {0, paneId}, &hostControl), tb::noErr);
        tb::SetControlVisibility(hostControl, true, false);
        window.Show(true);
    }

    tb::ControlRef Control(std::string_view signature) {
        tb::ControlRef c;
        EXPECT_EQ(tb::GetControlByID(*window.GetWindowRef(), {Code(signature), paneId}, &c),
                  tb::noErr)
            << signature;
        return c;
    }
    std::string Text(std::string_view signature) {
        std::string text;
        tb::GetControlData(Control(signature), 0, tb::kControlStaticTextTextTag, &text);
        return text;
    }
    bool Visible(std::string_view signature) { return tb::IsControlVisible(Control(signature)); }
    // The controls' Enable works through activation.
    bool Enabled(std::string_view signature) {
        const tb::ControlRef c = Control(signature);
        return tb::IsControlActive(c) && tb::IsControlEnabled(c);
    }
    bool Checked(std::string_view signature) {
        return tb::GetControl32BitValue(Control(signature)) != 0;
    }
    // Each control the pane attaches exists in the nib with the kind the pane takes it for.
    void ExpectKinds(const std::vector<std::pair<std::string_view, std::string_view>>& kinds) {
        for (const auto& [signature, kind] : kinds)
            EXPECT_EQ(tb::ControlKindName(tb::GetControlKind(Control(signature))), kind)
                << signature;
    }
    // The list view object the pane attached to the control.
    CZR_ControlListView& List(std::string_view signature = "lvFl") {
        return *reinterpret_cast<CZR_ControlListView*>(tb::GetControlReference(Control(signature)));
    }
    std::vector<std::string> Column(int column, std::string_view signature = "lvFl") {
        CZR_ControlListView& list = List(signature);
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            char text[300] = "";
            list.GetItemText(row, column, text, sizeof text);
            texts.push_back(text);
        }
        return texts;
    }

    // Input, acted out at once.
    void Click(std::string_view signature) {
        tb::input::ClickControl(Control(signature));
        harness.Pump();
    }
    void ClickRow(int row, std::string_view signature = "lvFl") {
        tb::input::ClickDataBrowserItem(Control(signature), tb::UInt32(row + 1));
        harness.Pump();
    }
    // Replaces the field's text by typing; the field stays focused.
    void Type(std::string_view signature, const std::string& text) {
        tb::input::FocusField(Control(signature));
        harness.Pump();
        if (text.empty())
            tb::input::KeyPress(tb::input::kVK_Delete, 8);
        tb::input::TypeText(text);
        harness.Pump();
    }
    void Key(tb::UInt32 keyCode, char16_t charCode) {
        tb::input::KeyPress(keyCode, charCode);
        harness.Pump();
    }
    void AnswerPanel(std::vector<std::string> paths) {
        tb::FilePanelResult result;
        result.accepted = true;
        result.paths = std::move(paths);
        harness.AnswerFilePanel(result);
    }

    tb::TestHarness harness;
    FakeEditHost host;
    CZR_Nib nib;
    PaneHostWindow window;
    int paneId = 0;
};

} // namespace zr::vintrel_test
