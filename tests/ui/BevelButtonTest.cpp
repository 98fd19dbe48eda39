/*
 * Checks CZR_ControlButtonMenu and CZR_ControlBevelButton in a dialog loaded from a nib. SetUp
 * builds a three-level menu tree; for a choice from it, the button looks up the command by menu id
 * and item and fires it through commandEvent into fired. dialog.commands holds what reaches the
 * dialog, so each test can tell a command that stops at the button from one that goes on. Clicks
 * and pop-up answers are scripted on the harness, and RunScript runs the event loop that handles
 * them.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Menus.h"
#include "ui/ZR_ControlBevelButton.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

// The same value is the dialog's last Create argument and the second half of each button's
// ControlID, which Attach and the Click by ControlID both use.
constexpr int kUser = 62;

class BevelButtonTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolkit.Open("toolkit_tests")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&toolkit, "IDD_TOOLKIT_TEST", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        // Menu 100: "Open" 'open', "More" (submenu 200: 's1', 's2', "Deep" (submenu 300:
        // 'd1')), "Quit" 'quit'.
        top = tb::NewMenu(100, "");
        tb::MenuRef more = tb::NewMenu(200, "");
        tb::MenuRef deep = tb::NewMenu(300, "");
        tb::AppendMenuItemText(top, "Open", 0, tb::FourCC("open"), nullptr);
        tb::AppendMenuItemText(top, "More", 0, 0, nullptr);
        tb::AppendMenuItemText(top, "Quit", 0, tb::FourCC("quit"), nullptr);
        // Item numbers count from 1, so item 2 of menu 100 is "More" and item 3 of menu 200 is
        // "Deep".
        tb::SetMenuItemHierarchicalMenu(top, 2, more);
        tb::AppendMenuItemText(more, "One", 0, tb::FourCC("s1  "), nullptr);
        tb::AppendMenuItemText(more, "Two", 0, tb::FourCC("s2  "), nullptr);
        tb::AppendMenuItemText(more, "Deep", 0, 0, nullptr);
        tb::SetMenuItemHierarchicalMenu(more, 3, deep);
        tb::AppendMenuItemText(deep, "Bottom", 0, tb::FourCC("d1  "), nullptr);
    }
    // The command number goes back to its four-character text, so expected results read as codes.
    void Record(unsigned long command) { fired.push_back(tb::FourCCString(tb::OSType(command))); }
    void Connect(CZR_ControlButtonMenu& button) {
        button.commandEvent.Connect(
            TZR_EventHandler<unsigned long>::FromMember(this, &BevelButtonTest::Record));
    }
    // Quit is asked for before Run, so that Run returns after the scripted click and pop-up answer
    // have been handled.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    CZR_Nib toolkit;
    CommandRecordingDialog dialog;
    tb::WindowRef w;
    tb::MenuRef top;
    std::vector<std::string> fired;
};

TEST_F(BevelButtonTest, AChoiceFiresTheCommandFoundInTheMenuItWasMadeIn) {
    CZR_ControlButtonMenu button;
    ASSERT_TRUE(button.Attach(Code("bMnu"), &w, kUser));
    // A button that holds no menu yet answers false for the menu it replaces.
    EXPECT_FALSE(button.SetMenu(&top, false));
    Connect(button);
    const std::string zero = tb::FourCCString(0);
    struct Case {
        const char* name;
        // For example, (200 << 16) | 2 picks item 2 of menu 200, "Two", whose command is 's2  '.
        tb::SInt32 choice; // (menu id << 16) | item; 0: nothing chosen
        std::vector<std::string> fired;
    } cases[] = {
        {"item 3 of submenu 200 is not item 3 of the top menu", (200 << 16) | 2, {"s2  "}},
        {"a top item is found in the top menu", (100 << 16) | 3, {"quit"}},
        {"a submenu two levels down", (300 << 16) | 1, {"d1  "}},
        {"an item without a command fires 0", (100 << 16) | 2, {zero}},
        {"nothing chosen fires nothing", 0, {}},
    };
    // Both records are cleared per case. The click itself always reaches the dialog as 'bMnu',
    // whether or not a command fires.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        dialog.commands.clear();
        harness.AnswerPopUp(c.choice);
        harness.Click(*button.GetControlRef());
        RunScript();
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(dialog.commands, (std::vector<std::string>{"bMnu"})); // the hit goes on
    }
    // One pop-up per case, including the one answered with 0.
    EXPECT_EQ(harness.PopUps().size(), 5u);
}

TEST_F(BevelButtonTest, FindMenuCommandSearchesSubmenusDepthFirst) {
    struct Case {
        tb::SInt16 menuId, item;
        tb::UInt32 command;
    } cases[] = {{200, 1, tb::FourCC("s1  ")},
                 {300, 1, tb::FourCC("d1  ")},
                 {100, 1, 0},
                 {200, 9, 0},
                 {999, 1, 0}};
    // An item past the menu's end (200/9), a menu id not in the tree (999) and a null root (below)
    // all give 0.
    for (const Case& c : cases)
        EXPECT_EQ(CZR_ControlButtonMenu::FindMenuCommand(c.menuId, c.item, top), c.command)
            << c.menuId << "/" << c.item;
    EXPECT_EQ(CZR_ControlButtonMenu::FindMenuCommand(200, 1, tb::MenuRef()), 0u);
}

TEST_F(BevelButtonTest, MenuCommandsReachingTheButtonFireAndEndThere) {
    CZR_ControlButtonMenu button;
    ASSERT_TRUE(button.Attach(Code("bMnu"), &w, kUser));
    Connect(button);
    // A command marked as from a menu fires the button's commandEvent and goes no further. One
    // marked as from a control skips commandEvent and reaches the dialog.
    for (tb::UInt32 attributes : {tb::kHICommandFromMenu, tb::kHICommandFromControl}) {
        SCOPED_TRACE(attributes);
        fired.clear();
        dialog.commands.clear();
        tb::HICommand command;
        command.attributes = attributes;
        command.commandID = tb::FourCC("open");
        tb::Event e = tb::CreateEvent(tb::kEventClassCommand, tb::kEventCommandProcess);
        e.Set(tb::kEventParamDirectObject, command);
        tb::SendEventToEventTarget(&e, tb::GetControlEventTarget(*button.GetControlRef()));
        const bool fromMenu = attributes == tb::kHICommandFromMenu;
        EXPECT_EQ(fired, fromMenu ? std::vector<std::string>{"open"} : std::vector<std::string>{});
        EXPECT_EQ(dialog.commands,
                  fromMenu ? std::vector<std::string>{} : std::vector<std::string>{"open"});
    }
}

// The button is destroyed at the end of this block, so the click below finds its control through
// the ControlID. The dialog still sees 'bMnu', but fired stays empty.
TEST_F(BevelButtonTest, AGoneButtonMenuLeavesNoHandlerBehind) {
    {
        CZR_ControlButtonMenu button;
        ASSERT_TRUE(button.Attach(Code("bMnu"), &w, kUser));
        EXPECT_FALSE(button.SetMenu(&top, false));
        Connect(button);
    }
    harness.AnswerPopUp((200 << 16) | 1);
    harness.Click(tb::ControlID{Code("bMnu"), kUser});
    RunScript();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"bMnu"}));
}

TEST_F(BevelButtonTest, SetMenuAnswersTheMenuItReplaces) {
    CZR_ControlButtonMenu button;
    const tb::Rect bounds = tb::MakeRect(10, 200, 100, 22);
    ASSERT_TRUE(button.Create(&dialog, Code("made"), &bounds, "Made"));
    tb::MenuRef other = tb::NewMenu(101, "");
    EXPECT_FALSE(button.SetMenu(&top, false));
    // Each SetMenu answers the menu it replaces: top, then other. A null menu answers false even
    // while top is set.
    EXPECT_EQ(button.SetMenu(&other, true), top);
    EXPECT_EQ(button.SetMenu(&top, false), other);
    EXPECT_FALSE(button.SetMenu(nullptr, false));
    ASSERT_TRUE(button.SetText("Renamed", true));
    std::string title;
    tb::CopyControlTitle(*button.GetControlRef(), &title);
    EXPECT_EQ(title, "Renamed");
}

TEST_F(BevelButtonTest, BevelButtonTextNeedsRoomForItsTerminator) {
    CZR_ControlBevelButton bevel;
    const tb::Rect bounds = tb::MakeRect(10, 200, 100, 22);
    ASSERT_TRUE(bevel.Create(&dialog, Code("bvl "), &bounds, "Hello"));
    EXPECT_EQ(bevel.GetLayoutHeight(), 17);
    struct Case {
        int size;
        bool answer;
        int sizeAfter;
        const char* text;
    } cases[] = {{6, false, 6, "untouched"}, {7, true, 5, "Hello"}, {0, false, 0, "untouched"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[16] = "untouched";
        int size = c.size;
        EXPECT_EQ(bevel.GetText(buffer, &size), c.answer);
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_STREQ(buffer, c.text);
    }
    // The 300-character text comes back as 255 characters, although the buffer could hold more.
    ASSERT_TRUE(bevel.SetText(std::string(300, 'x').c_str(), false));
    char big[300];
    int size = sizeof big;
    ASSERT_TRUE(bevel.GetText(big, &size));
    EXPECT_EQ(size, 255);
    EXPECT_FALSE(bevel.SetIcon(4321, 0)); // no such icon among the resources
}

} // namespace
} // namespace zr::ui_test
