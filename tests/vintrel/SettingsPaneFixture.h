#pragma once

// Hosts one pane of the settings window the way the settings editor does: the nib window
// "IDD_SETTINGS_DIALOG" made by a plain dialog, the pane attached to its user pane (which is
// shown, as selecting its tab would), a FakeEditHost that collects the undo steps, and a
// scripted harness for clicks, choices and typing.

#include "FakeEditHost.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "projector_model/ZR_VistrobeData.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Nib.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::vintrel_test {

namespace tb = zr::tb;

// The settings window without its editor: a dialog that only has to come up.
class BareSettingsWindow : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
};

template <class Pane, int PaneId> class SettingsPaneFixture : public ::testing::Test {
protected:
    static constexpr int kPaneId = PaneId;

    SettingsPaneFixture() : pane(&host) {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // The work folder the program makes at start, whatever ran before in this process.
        EXPECT_TRUE(ZR_CreateWorkFolder("_vintrel"));
    }

    void SetUp() override {
        ASSERT_TRUE(nib.Open("main"));
        ASSERT_TRUE(settings.CreateFromNib(&nib, "IDD_SETTINGS_DIALOG", nullptr, 2000));
        settings.Show(true);
        tb::ControlRef paneHost;
        ASSERT_EQ(tb::GetControlByID(Window(), tb::ControlID{0, PaneId}, &paneHost), tb::noErr);
        tb::ShowControl(paneHost);
        ASSERT_TRUE(pane.AttachToPane(&nib, PaneId, Window(), PaneId));
        data = host.project.main_data.get();
        ASSERT_NE(data, nullptr);
    }

    tb::WindowRef Window() { return *settings.GetWindowRef(); }
    static tb::ControlID Id(const std::string& signature) {
        return tb::ControlID{Code(signature), PaneId};
    }
    static tb::OSType Code(const std::string& signature) {
        tb::OSType code = 0;
        for (size_t i = 0; i < 4; ++i)
            code = (code << 8) | (i < signature.size() ? uint8_t(signature[i]) : uint8_t(' '));
        return code;
    }
    tb::ControlRef Control(const std::string& signature) {
        tb::ControlRef control;
        EXPECT_EQ(tb::GetControlByID(Window(), Id(signature), &control), tb::noErr) << signature;
        return control;
    }
    bool Visible(const std::string& signature) { return tb::IsControlVisible(Control(signature)); }
    bool Enabled(const std::string& signature) {
        tb::ControlRef control = Control(signature);
        return tb::IsControlActive(control) && tb::IsControlEnabled(control);
    }
    tb::SInt32 Value(const std::string& signature) {
        return tb::GetControl32BitValue(Control(signature));
    }
    std::string Text(const std::string& signature) {
        std::string text;
        tb::GetControlData(Control(signature), 0, tb::kControlEditTextTextTag, &text);
        return text;
    }
    // The texts of a pop-up's items, first item first.
    std::vector<std::string> Items(const std::string& signature) {
        tb::MenuRef menu;
        tb::GetControlData(Control(signature), 0, tb::kControlPopupButtonMenuRefTag, &menu);
        std::vector<std::string> items;
        for (int i = 1; i <= tb::CountMenuItems(menu); ++i) {
            std::string text;
            tb::GetMenuItemText(menu, tb::MenuItemIndex(i), &text);
            items.push_back(text);
        }
        return items;
    }
    static std::vector<std::string> Localized(const std::vector<int>& stringIds) {
        std::vector<std::string> texts;
        for (int id : stringIds)
            texts.push_back(ZR_LocalizedOrEmpty(id));
        return texts;
    }

    // Script steps.
    void Choose(const std::string& list, int index) { harness.Click(Id(list), index + 1); }
    void Click(const std::string& signature) { harness.Click(Id(signature)); }
    void Run() {
        harness.QuitApplication();
        harness.Run();
    }
    size_t Steps() const { return host.steps.size(); }

    tb::TestHarness harness; // first: it starts the model afresh, and resets it last
    CZR_Nib nib;
    FakeEditHost host;
    BareSettingsWindow settings;
    Pane pane;
    CZR_VistrobeData* data = nullptr;
};

} // namespace zr::vintrel_test
