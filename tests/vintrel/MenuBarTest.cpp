// The program's menu bar on this desktop: Quit in File and Preferences in Edit, reached by their
// items and their keys, Quit by way of the save question.
#include "MainWindowFixture.h"

#include "authoring/ZR_PreferencesDialog.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"

#include <vector>

namespace zr::vintrel_test {
namespace {

using MenuBarTest = MainWindowTest;

struct MenuItemCase {
    tb::MenuID menu;
    const char* command;
    const char* title;
    char key;
};

TEST_F(MenuBarTest, FileEndsWithQuitAndEditWithPreferences) {
    const MenuItemCase cases[] = {
        {1000, "quit", "Quit", 'Q'},
        {1001, "pref", "Preferences\xE2\x80\xA6", ','},
    };
    for (const MenuItemCase& c : cases) {
        SCOPED_TRACE(c.title);
        const tb::MenuRef menu = tb::GetMenuHandle(c.menu);
        const tb::MenuItemIndex last = tb::CountMenuItems(menu);
        tb::MenuCommand command = 0;
        ASSERT_EQ(tb::GetMenuItemCommandID(menu, last, &command), tb::noErr);
        EXPECT_EQ(command, Code(c.command));
        std::string title;
        ASSERT_EQ(tb::GetMenuItemText(menu, last, &title), tb::noErr);
        EXPECT_EQ(title, c.title);
        tb::UInt16 key = 0;
        ASSERT_EQ(tb::GetMenuItemCommandKey(menu, last, false, &key), tb::noErr);
        EXPECT_EQ(key, tb::UInt16(c.key));
        EXPECT_TRUE(tb::IsMenuItemEnabled(menu, last));
        // A separator sets each apart from the items before it.
        tb::MenuItemAttributes attributes = 0;
        ASSERT_EQ(tb::GetMenuItemAttributes(menu, tb::MenuItemIndex(last - 1), &attributes),
                  tb::noErr);
        EXPECT_NE(attributes & tb::kMenuItemAttrSeparator, 0u);
    }
}

TEST_F(MenuBarTest, CtrlCommaOpensThePreferencesDialog) {
    main.Show(true);
    tb::SelectWindow(window);
    std::string shown;
    harness.Key(0x2B, u',', tb::cmdKey).QuitApplication();
    harness.Do([&] {
        // Runs inside the dialog's modal loop.
        CZR_Dialog* dialog = CZR_Dialog::FromWindow(tb::GetUserFocusWindow());
        if (dynamic_cast<CZR_PreferencesDialog*>(dialog))
            shown = "preferences";
    });
    EndFrontDialog(kZR_ResultCancel);
    harness.Run();
    while (harness.PendingSteps() > 0)
        harness.Run();
    EXPECT_EQ(shown, "preferences");
}

TEST_F(MenuBarTest, CtrlQAsksToSaveAndQuitsUnlessCancelled) {
    main.Show(true);
    tb::SelectWindow(window);
    ASSERT_TRUE(EditTitle("Unsaved"));
    harness.AnswerAlert(kAnswerCancel);
    harness.AnswerAlert(kAnswerNo);
    bool runningAfterCancel = false;
    harness.Key(0x0C, u'q', tb::cmdKey)
        .Do([&] { runningAfterCancel = true; })
        .Key(0x0C, u'q', tb::cmdKey)
        .QuitApplication();
    harness.Run();
    EXPECT_TRUE(runningAfterCancel);
    ASSERT_EQ(harness.Alerts().size(), 2u);
    EXPECT_EQ(harness.Alerts()[0].text, ZR_LocalizedOrEmpty(10501));
    // The second question's No quit the loop before the test's own quit step.
    EXPECT_EQ(harness.PendingSteps(), 1u);
}

// Help is on Ctrl+? (typed with Shift on most keyboards), and on F1 and the Help key as this
// desktop has it; without a help file each shows the message that says so.
TEST_F(MenuBarTest, HelpKeysShowHelp) {
    main.Show(true);
    tb::SelectWindow(window);
    const struct {
        const char* name;
        tb::UInt32 keyCode;
        char16_t character;
        tb::EventModifiers modifiers;
    } keys[] = {
        {"Ctrl+Shift+?", 0x2C, u'?', tb::cmdKey | tb::shiftKey},
        {"Ctrl+?", 0x2C, u'?', tb::cmdKey},
        {"F1", tb::input::kVK_F1, 16, 0},
        {"Help", tb::input::kVK_Help, 5, 0},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        harness.AnswerAlert(kAnswerYes);
        harness.Key(key.keyCode, key.character, key.modifiers).QuitApplication();
        harness.Run();
        ASSERT_EQ(harness.Alerts().size(), size_t(&key - keys + 1));
        const tb::AlertRequest& shown = harness.Alerts().back();
        EXPECT_NE((shown.title + shown.text).find(kZR_HelpFileName), std::string::npos);
    }
    // Shift+F1 and Ctrl+F1 are other keys.
    harness.Key(tb::input::kVK_F1, 16, tb::shiftKey).Key(tb::input::kVK_F1, 16, tb::cmdKey);
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(harness.Alerts().size(), std::size(keys));
}

// Ctrl+Y redoes as Ctrl+Shift+Z does; Ctrl+Shift+Y is no key of the menus.
TEST_F(MenuBarTest, CtrlYRedoes) {
    main.Show(true);
    tb::SelectWindow(window);
    const std::string before = main.GetProject().main_data->window_title;
    ASSERT_TRUE(EditTitle("Changed"));
    harness.Key(0x06, u'z', tb::cmdKey)
        .Do([&] { EXPECT_EQ(main.GetProject().main_data->window_title, before); })
        .Key(0x10, u'y', tb::cmdKey | tb::shiftKey)
        .Do([&] { EXPECT_EQ(main.GetProject().main_data->window_title, before); })
        .Key(0x10, u'y', tb::cmdKey)
        .QuitApplication();
    harness.Run();
    EXPECT_EQ(main.GetProject().main_data->window_title, "Changed");
}

} // namespace
} // namespace zr::vintrel_test
