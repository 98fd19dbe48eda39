/*
 * Exercises the menu manager through a fixture whose File menu (ID 1000) holds New and a Recent
 * submenu (ID 3000), and whose Edit menu (ID 1001) holds two Undo items sharing the command
 * 'undV', the first one disabled. Every command-process event that reaches the application target
 * is appended to `commands`, so each test compares that list with what it scripted. The tests
 * cover lookup by command across the bar, submenus and the application menu; enabling by command;
 * picks and command keys played by the harness; pop-up results; and inserting and deleting items
 * by index.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"

#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

class MenuTest : public ToolboxTest {
protected:
    // Recent hangs from item 2 of File. The second Undo exists so that lookups by instance and
    // enabling by command can be seen to reach only the first item carrying a command.
    void SetUp() override {
        file = NewMenu(1000, "File");
        edit = NewMenu(1001, "Edit");
        recent = NewMenu(3000, "Recent");
        AppendMenuItemText(file, "New", 0, FourCC("new "), nullptr);
        AppendMenuItemText(file, "Recent", 0, 0, nullptr);
        SetMenuItemHierarchicalMenu(file, 2, recent);
        AppendMenuItemText(recent, "a.vntl", 0, 5000, nullptr);
        AppendMenuItemText(recent, "b.vntl", 0, 5001, nullptr);
        AppendMenuItemText(edit, "Undo", kMenuItemAttrDisabled, FourCC("undV"), nullptr);
        AppendMenuItemText(edit, "Undo again", 0, FourCC("undV"), nullptr);
        InsertMenu(file, 0);
        InsertMenu(edit, 0);
        static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(
            GetApplicationEventTarget(),
            [this](EventHandlerCallRef, EventRef e) {
                HICommand cmd;
                GetEventParameter(e, kEventParamDirectObject, &cmd);
                commands.push_back(cmd.commandID);
                // Only Quit is left unhandled, so every other command counts as handled once it
                // has been recorded.
                return cmd.commandID == kHICommandQuit ? eventNotHandledErr : noErr;
            },
            std::span(&kCommand, 1), nullptr);
    }
    MenuRef file, edit, recent;
    std::vector<UInt32> commands;
};

// Each case names the menu to search (null for the whole bar), the command, its 1-based instance
// and the expected menu and index, where a null expected menu means menuItemNotFoundErr. Searching
// File reaches 5000 inside Recent, but searching Edit does not. The disabled first Undo still
// counts as instance 1, so instance 2 is Edit item 2 and instance 3 does not exist. Quit is found
// at item 3 of the application menu, even though that menu was never inserted by the fixture.
TEST_F(MenuTest, CommandsAreFoundAcrossTheBarAndSubmenus) {
    struct Case {
        MenuRef in;
        MenuCommand command;
        UInt32 instance;
        MenuRef menu;
        MenuItemIndex index;
    };
    const Case cases[] = {
        {nullptr, FourCC("new "), 1, file, 1},
        {nullptr, 5001, 1, recent, 2},
        {file, 5000, 1, recent, 1},
        {edit, 5000, 1, nullptr, 0},
        {nullptr, FourCC("undV"), 2, edit, 2},
        {nullptr, FourCC("undV"), 3, nullptr, 0},
        {nullptr, kHICommandQuit, 1, GetApplicationMenu(), 3},
    };
    for (const Case& c : cases) {
        MenuRef menu;
        MenuItemIndex index = 0;
        OSStatus status = GetIndMenuItemWithCommandID(c.in, c.command, c.instance, &menu, &index);
        // The command is printed as four characters so that a failing case can be identified.
        EXPECT_EQ(status, c.menu ? noErr : menuItemNotFoundErr) << FourCCString(c.command);
        if (c.menu) {
            EXPECT_EQ(menu, c.menu);
            EXPECT_EQ(index, c.index);
        }
    }
}

// The command 'undV' reads as disabled although Undo again is enabled, so only the first item with
// the command is consulted. Enabling by command then turns on Edit item 1. Disabling 5001 leaves
// its neighbour 5000 in Recent enabled.
TEST_F(MenuTest, EnablingByCommandActsOnTheFirstItemAcrossTheBar) {
    EXPECT_FALSE(IsMenuCommandEnabled(nullptr, FourCC("undV")));
    EnableMenuCommand(nullptr, FourCC("undV"));
    EXPECT_TRUE(IsMenuItemEnabled(edit, 1));
    DisableMenuCommand(nullptr, 5001);
    EXPECT_FALSE(IsMenuItemEnabled(recent, 2));
    EXPECT_TRUE(IsMenuItemEnabled(recent, 1));
    // A whole menu disabled disables its items.
    DisableMenuItem(edit, 0);
    EXPECT_FALSE(IsMenuCommandEnabled(nullptr, FourCC("undV")));
    EnableMenuItem(edit, 0);
    // The application menu's Preferences starts disabled and is enabled by command.
    EXPECT_FALSE(IsMenuCommandEnabled(nullptr, kHICommandPreferences));
    EnableMenuCommand(nullptr, kHICommandPreferences);
    EXPECT_TRUE(IsMenuCommandEnabled(nullptr, kHICommandPreferences));
}

// The queued picks are 5000, 5001, New, Preferences and Quit. 5001 was disabled above and
// Preferences starts disabled, so both are dropped. The expected list holds 5000, New and Quit in
// the order they were picked.
TEST_F(MenuTest, PickingAMenuCommandSendsItUnlessDisabled) {
    DisableMenuCommand(nullptr, 5001);
    harness.Menu(5000).Menu(5001).Menu(FourCC("new ")).Menu(kHICommandPreferences);
    harness.Menu(kHICommandQuit); // unhandled Quit ends the loop
    EXPECT_EQ(harness.Run(), noErr);
    EXPECT_EQ(commands, (std::vector<UInt32>{5000, FourCC("new "), kHICommandQuit}));
}

// Main is the selected document window, and its handler records each command and then declines it,
// so the command also reaches the application handler. The first New arrives with main as the user
// focus and reaches both handlers. The second New is picked while the app-modal loop for the
// dialog runs; it reaches neither handler, so each list ends with a single entry.
TEST_F(MenuTest, MenuCommandsGoToTheUserFocusAndAreBlockedByModalLoops) {
    WindowRef main, dialog;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(0, 40, 100, 100), &main);
    CreateNewWindow(kMovableModalWindowClass, 0, MakeRect(0, 40, 100, 100), &dialog);
    ShowWindow(dialog);
    ShowWindow(main);
    SelectWindow(main);
    std::vector<std::string> seen;
    static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetWindowEventTarget(main),
        [&](EventHandlerCallRef, EventRef) {
            seen.push_back("main");
            return eventNotHandledErr;
        },
        std::span(&kCommand, 1), nullptr);
    harness.Menu(FourCC("new ")).Do([&] {
        harness.Menu(FourCC("new ")).Do([&] { QuitAppModalLoopForWindow(dialog); });
        RunAppModalLoopForWindow(dialog);
    });
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(seen, std::vector<std::string>{"main"});
    EXPECT_EQ(commands, std::vector<UInt32>{FourCC("new ")});
}

// A lowercase 'n' with cmdKey matches the key 'N' set on File item 1. Edit item 2 also requires
// shift, so cmd-z alone picks nothing, and cmd-shift-z yields 'undV' from item 2 even though item
// 1 with the same command is disabled.
TEST_F(MenuTest, CommandKeysPickTheirItems) {
    SetMenuItemCommandKey(file, 1, false, 'N');
    SetMenuItemCommandKey(edit, 2, false, 'Z');
    SetMenuItemModifiers(edit, 2, kMenuShiftModifier);
    input::KeyPress(0, 'n', cmdKey);
    input::KeyPress(0, 'z', cmdKey); // needs shift: nothing
    input::KeyPress(0, 'z', cmdKey | shiftKey);
    input::KeyPress(0, 'n'); // no command key: nothing
    harness.Pump();
    EXPECT_EQ(commands, (std::vector<UInt32>{FourCC("new "), FourCC("undV")}));
}

// A pop-up answers the menu ID in its high 16 bits and the item in its low 16 bits, so Copy gives
// 2000 * 65536 + 1 = 131072001. Answering by command finds Paste in the More submenu, giving (2001
// << 16) | 1. An answer of zero, a separator, a disabled item or an index past the end all give 0.
// All six requests are still logged.
TEST_F(MenuTest, PopUpAnswersMenuIdAndItemOrZero) {
    MenuRef context = NewMenu(2000, "Context");
    AppendMenuItemText(context, "Copy", 0, FourCC("copy"), nullptr);
    AppendMenuItemText(context, "", kMenuItemAttrSeparator, 0, nullptr);
    AppendMenuItemText(context, "Gone", kMenuItemAttrDisabled, FourCC("gone"), nullptr);
    AppendMenuItemText(context, "More", 0, 0, nullptr);
    MenuRef more = NewMenu(2001, "More");
    AppendMenuItemText(more, "Paste", 0, FourCC("past"), nullptr);
    SetMenuItemHierarchicalMenu(context, 4, more);

    harness.AnswerPopUpCommand(FourCC("copy"));
    harness.AnswerPopUpCommand(FourCC("past"));
    harness.AnswerPopUp(0);
    harness.AnswerPopUp((2000 << 16) | 2); // the separator
    harness.AnswerPopUp((2000 << 16) | 3); // a disabled item
    harness.AnswerPopUp((2000 << 16) | 9); // past the end
    EXPECT_EQ(PopUpMenuSelect(context, 10, 20, 0), (2000 << 16) | 1);
    EXPECT_EQ(PopUpMenuSelect(context, 10, 20, 0), (2001 << 16) | 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PopUpMenuSelect(context, 10, 20, 0), 0);
    EXPECT_EQ(harness.PopUps().size(), 6u);
}

// The third argument of InsertMenuItemText is the item to insert after, so after 1 "b" lands at 2,
// and after 0 "top" lands first, giving top, a, b, c. Deleting item 1 leaves three items, and an
// out-of-range index fails without removing anything. GetMenuHandle also finds Recent, which hangs
// from File and is not on the bar itself. After DeleteMenu(1000) the bar lists only Edit.
TEST_F(MenuTest, ItemsInsertAndDeleteByIndex) {
    MenuRef m = NewMenu(5, "M");
    AppendMenuItemText(m, "a", 0, 1, nullptr);
    AppendMenuItemText(m, "c", 0, 3, nullptr);
    MenuItemIndex index = 0;
    InsertMenuItemText(m, "b", 1, 0, 2, &index);
    EXPECT_EQ(index, 2);
    InsertMenuItemText(m, "top", 0, 0, 0, &index);
    EXPECT_EQ(index, 1);
    std::string text;
    GetMenuItemText(m, 3, &text);
    EXPECT_EQ(text, "b");
    EXPECT_EQ(DeleteMenuItem(m, 1), noErr);
    EXPECT_EQ(DeleteMenuItem(m, 9), menuItemNotFoundErr);
    EXPECT_EQ(CountMenuItems(m), 3);
    CheckMenuItem(m, 2, true);
    char16_t mark = 0;
    GetItemMark(m, 2, &mark);
    EXPECT_EQ(mark, checkMark);
    EXPECT_EQ(GetMenuHandle(1000), file);
    EXPECT_EQ(GetMenuHandle(3000), recent);
    DeleteMenu(1000);
    EXPECT_EQ(GetMenuHandle(1000), MenuRef());
    EXPECT_EQ(GetCurrentMenuBarMenus(), std::vector<MenuRef>{edit});
}

} // namespace
} // namespace zr::tb
