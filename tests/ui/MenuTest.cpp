/*
 * Tests the nib holder, menu-bar installation, the menu-bar object and the CZR_Menu wrapper
 * against the toolbox model that TestHarness drives. Each test runs on a fresh ToolboxFixture.
 * Tests that need their own nib write XML into a temporary folder with WriteNib, which points nib
 * loading there; the fixture destructor resets that setting. Command delivery is checked in three
 * steps: RecordCommands installs an application handler that logs command IDs, the test queues
 * menu selections on the harness, and Run delivers them. Menu contents are compared as title lists
 * from Titles, where each separator reads "-".
 */
#include "ui/ZR_Menu.h"
#include "ui/ZR_Nib.h"

#include "foundation/ZR_CFString.h"
#include "platform/system/Gestalt.h"
#include "platform/toolbox/Nib.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace zr::tb;

// Four-character command IDs. ZR_InstallMenuBar moves kQuit and kPrefs, while kUndo and kRedo are
// looked up in the Edit menu (ID 1001) of the main nib.
constexpr MenuCommand kQuit = FourCC("quit");
constexpr MenuCommand kPrefs = FourCC("pref");
constexpr MenuCommand kUndo = FourCC("undV");
constexpr MenuCommand kRedo = FourCC("redV");

// Every test starts on a fresh toolbox model; harness failures fail the test.
class ToolboxFixture : public testing::Test {
protected:
    // Harness failures become non-fatal gtest failures, so the test keeps running but is marked
    // failed.
    ToolboxFixture() {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
    }
    // Resets the nib folder override set by WriteNib. The destructor body runs before the nibs
    // TempDir member is destroyed.
    ~ToolboxFixture() override { SetNibResourceFolderForTesting(""); }

    // Records every command that reaches the application.
    void RecordCommands() {
        // Static, so the span passed to InstallEventHandler points at storage that outlives this
        // call.
        static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(
            GetApplicationEventTarget(),
            [this](EventHandlerCallRef, EventRef e) {
                HICommand command;
                GetEventParameter(e, kEventParamDirectObject, &command);
                commands.push_back(command.commandID);
                // The command is recorded either way. Quit is reported as not handled so it passes
                // on beyond this recorder, while every other command counts as handled.
                return command.commandID == kQuit ? eventNotHandledErr : zr::tb::noErr;
            },
            std::span(&kCommand, 1), nullptr);
    }

    // Walks 1-based items from 1 to CountMenuItems and maps the separator attribute to "-",
    // otherwise the item text. For example, New, separator, Save gives {"New", "-", "Save"}, and
    // an empty menu gives an empty vector.
    static std::vector<std::string> Titles(MenuRef menu) {
        std::vector<std::string> titles;
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            MenuItemAttributes attributes = 0;
            GetMenuItemAttributes(menu, i, &attributes);
            std::string text;
            GetMenuItemText(menu, i, &text);
            titles.push_back((attributes & kMenuItemAttrSeparator) ? "-" : text);
        }
        return titles;
    }

    // Writes a nib file into a private folder that nibs are then read from.
    void WriteNib(const std::string& name, const std::string& body) {
        // ASSERT_TRUE in a void helper only returns from the helper, so the calling test continues
        // after a failed write. The file is named name plus ".nib.xml" and wrapped in a nib root,
        // so Open("fixup") finds "fixup.nib.xml".
        ASSERT_TRUE(
            zr::test::writeFile(nibs.path() / (name + ".nib.xml"), "<nib>" + body + "</nib>"));
        SetNibResourceFolderForTesting(nibs.str());
    }

    TestHarness harness;
    zr::test::TempDir nibs;
    // Command IDs in delivery order, appended by the RecordCommands handler and compared whole by
    // the tests.
    std::vector<UInt32> commands;
};

// --- The nib holder ------------------------------------------------------------------------------

using NibHolder = ToolboxFixture;

// The main nib is shared: repeated calls return the same object and the same nibRef, and that nib
// holds a menu bar named IDR_MENU.
TEST_F(NibHolder, MainNibIsOpenedOnceFromTheBundleAndShared) {
    CZR_Nib* first = ZR_GetMainNib();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->nibRef) << GetLastNibError();
    const NibRef opened = first->nibRef;
    EXPECT_EQ(ZR_GetMainNib(), first);
    EXPECT_EQ(ZR_GetMainNib()->nibRef, opened);
    const auto bars = GetNibMenuBarNames(opened);
    EXPECT_NE(std::find(bars.begin(), bars.end(), "IDR_MENU"), bars.end());
}

// Only a plain name that exists in the nib folder opens. A missing file, a name with a
// parent-directory component, an empty string and null all fail and leave nibRef false.
TEST_F(NibHolder, NibsOpenByPlainNameOnly) {
    WriteNib("menus", R"(<menu name="IDR_CONTEXT_MENU" id="2000" title="Context"/>)");
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        {"menus", true}, {"missing", false}, {"../menus", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        CZR_Nib nib;
        // The name is streamed through a null check, because the null case cannot be written to
        // the stream directly.
        EXPECT_EQ(nib.Open(c.name), c.opens) << (c.name ? c.name : "null");
        EXPECT_EQ(static_cast<bool>(nib.nibRef), c.opens);
    }
}

// OpenMain refuses the bundle from CFBundleGetMainBundle here but accepts nullptr. DisposeRef
// releases the nib itself, not just the field: the copy in kept no longer yields a menu bar.
// Disposing an already cleared ref still returns true.
TEST_F(NibHolder, MainOfAnotherBundleIsRefusedAndReferencesAreDisposed) {
    CZR_Nib nib;
    EXPECT_FALSE(nib.OpenMain(CFBundleGetMainBundle()));
    EXPECT_FALSE(nib.nibRef);
    ASSERT_TRUE(nib.OpenMain(nullptr)) << GetLastNibError();
    NibRef kept = nib.nibRef;
    MenuBarHandle bar;
    EXPECT_EQ(CreateMenuBarFromNib(kept, "IDR_MENU", &bar), zr::tb::noErr);
    EXPECT_TRUE(CZR_Nib::DisposeRef(&nib.nibRef));
    EXPECT_FALSE(nib.nibRef);
    EXPECT_NE(CreateMenuBarFromNib(kept, "IDR_MENU", &bar), zr::tb::noErr);
    EXPECT_TRUE(CZR_Nib::DisposeRef(&nib.nibRef));
}

// --- Installing the menu bar
// -----------------------------------------------------------------------

using MenuBarInstall = ToolboxFixture;

// After installation, Quit is gone from File (1000) and Preferences from Edit (1001), and neither
// menu ends on a separator. A search of all menus (nullptr) then finds both commands in the
// application menu, with Preferences enabled, and both are delivered in order when selected.
TEST_F(MenuBarInstall, ApplicationMenuKeepsPreferencesAndQuitReachable) {
    RecordCommands();
    ASSERT_TRUE(ZR_InstallMenuBar());
    MenuRef file = GetMenuHandle(1000);
    MenuRef edit = GetMenuHandle(1001);
    ASSERT_TRUE(file);
    ASSERT_TRUE(edit);
    MenuRef owner;
    MenuItemIndex index = 0;
    // The nib's own items and the separators before them are gone.
    EXPECT_NE(GetIndMenuItemWithCommandID(file, kQuit, 1, &owner, &index), zr::tb::noErr);
    EXPECT_NE(GetIndMenuItemWithCommandID(edit, kPrefs, 1, &owner, &index), zr::tb::noErr);
    EXPECT_NE(Titles(file).back(), "-");
    EXPECT_NE(Titles(edit).back(), "-");
    // The application menu carries both, Preferences enabled.
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, kPrefs, 1, &owner, &index), zr::tb::noErr);
    EXPECT_EQ(owner, GetApplicationMenu());
    EXPECT_TRUE(IsMenuCommandEnabled(nullptr, kPrefs));
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, kQuit, 1, &owner, &index), zr::tb::noErr);
    EXPECT_EQ(owner, GetApplicationMenu());

    // Queues the two selections; Run delivers them to the recording handler in queue order.
    harness.Menu(kPrefs).Menu(kQuit);
    EXPECT_EQ(harness.Run(), zr::tb::noErr);
    EXPECT_EQ(commands, (std::vector<UInt32>{kPrefs, kQuit}));
}

// Each case builds a two-menu bar and checks that fix-up deletes the quit or pref item plus one
// separator directly before it. It leaves an ordinary item before them and changes nothing when
// they are absent. Trace of the first case: File New, -, Quit becomes New, and Edit Undo, -,
// Prefs, Redo becomes Undo, Redo. In the "no such items" case the trailing separator stays.
TEST_F(MenuBarInstall, FixUpRemovesOnlyTheCommandAndTheSeparatorBeforeIt) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> fileAfter;
        std::string edit;
        std::vector<std::string> editAfter;
    };
    const Case cases[] = {
        {"separator before each",
         R"(<item title="New" command="new "/><separator/><item title="Quit" command="quit"/>)",
         {"New"},
         R"(<item title="Undo" command="undV"/><separator/><item title="Prefs" command="pref"/><item title="Redo" command="redV"/>)",
         {"Undo", "Redo"}},
        {"a real item before",
         R"(<item title="New" command="new "/><item title="Quit" command="quit"/>)",
         {"New"},
         R"(<item title="Undo" command="undV"/><item title="Prefs" command="pref"/>)",
         {"Undo"}},
        {"first items",
         R"(<item title="Quit" command="quit"/><item title="New" command="new "/>)",
         {"New"},
         R"(<item title="Prefs" command="pref"/>)",
         {}},
        {"no such items",
         R"(<item title="New" command="new "/><separator/>)",
         {"New", "-"},
         R"(<item title="Undo" command="undV"/>)",
         {"Undo"}},
        {"inside a submenu",
         R"(<item title="More"><menu id="1100" title="More"><item title="A" command="aaaa"/><separator/><item title="Quit" command="quit"/></menu></item>)",
         {"More"},
         R"(<item title="Undo" command="undV"/>)",
         {"Undo"}},
    };
    // The same nib file is rewritten on each pass, and a fresh CZR_Nib opens it, so each
    // installation reads that pass's bar.
    for (const Case& c : cases) {
        WriteNib("fixup", R"(<menubar name="IDR_MENU"><menu id="1000" title="File">)" + c.file +
                              R"(</menu><menu id="1001" title="Edit">)" + c.edit +
                              "</menu></menubar>");
        CZR_Nib nib;
        ASSERT_TRUE(nib.Open("fixup")) << GetLastNibError();
        ASSERT_TRUE(ZR_InstallMenuBar(&nib)) << c.what;
        EXPECT_EQ(Titles(GetMenuHandle(1000)), c.fileAfter) << c.what;
        EXPECT_EQ(Titles(GetMenuHandle(1001)), c.editAfter) << c.what;
    }
    // Submenu 1100 from the last case lost Quit and the separator before it, leaving only A, so
    // fix-up also searches submenus.
    EXPECT_EQ(Titles(GetMenuHandle(1100)), (std::vector<std::string>{"A"}));
}

TEST_F(MenuBarInstall, OldSystemKeepsTheNibItems) {
    // Forces the system version that gestalt reports. The override is cleared right after the
    // call, before any ASSERT that could return early and leave it set for later tests.
    zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltSystemVersion, 0x0922);
    const bool installed = ZR_InstallMenuBar();
    zr::platform::ClearGestaltOverridesForTesting();
    ASSERT_TRUE(installed);
    MenuRef owner;
    MenuItemIndex index = 0;
    // With that version, Quit stays in File and Preferences stays in Edit, as the nib defines
    // them.
    EXPECT_EQ(GetIndMenuItemWithCommandID(GetMenuHandle(1000), kQuit, 1, &owner, &index),
              zr::tb::noErr);
    EXPECT_EQ(GetIndMenuItemWithCommandID(GetMenuHandle(1001), kPrefs, 1, &owner, &index),
              zr::tb::noErr);
}

// Installation fails for a nib without an IDR_MENU bar, for a null nib and for a nib that was
// never opened.
TEST_F(MenuBarInstall, MissingBarFails) {
    WriteNib("nobar", R"(<menu name="IDR_CONTEXT_MENU" id="2000" title="Context"/>)");
    CZR_Nib nib;
    ASSERT_TRUE(nib.Open("nobar"));
    EXPECT_FALSE(ZR_InstallMenuBar(&nib));
    EXPECT_FALSE(ZR_InstallMenuBar(nullptr));
    CZR_Nib unopened;
    EXPECT_FALSE(ZR_InstallMenuBar(&unopened));
}

// Undo starts disabled in the main nib. The third EnableItem argument picks enable or disable, and
// disabled commands are not delivered. The first run records Undo and Quit but skips the disabled
// Redo; the second run swaps them.
TEST_F(MenuBarInstall, CommandsAreEnabledAndDisabledAcrossTheBar) {
    RecordCommands();
    ASSERT_TRUE(ZR_InstallMenuBar());
    CZR_MenuBar bar;
    CZR_Menu edit(bar.GetMenuHandle(1001));
    ASSERT_TRUE(edit.held);
    EXPECT_FALSE(edit.IsItemEnabled(kUndo, false));
    EXPECT_TRUE(edit.EnableItem(kUndo, false, true));
    EXPECT_TRUE(edit.IsItemEnabled(kUndo, false));
    EXPECT_TRUE(edit.DisableItem(kRedo, false));
    EXPECT_FALSE(edit.IsItemEnabled(kRedo, false));

    harness.Menu(kUndo).Menu(kRedo).Menu(kQuit);
    harness.Run();
    EXPECT_EQ(commands, (std::vector<UInt32>{kUndo, kQuit}));

    commands.clear();
    EXPECT_TRUE(edit.EnableItem(kUndo, false, false));
    EXPECT_TRUE(edit.EnableItem(kRedo, false, true));
    harness.Menu(kUndo).Menu(kRedo).Menu(kQuit);
    harness.Run();
    EXPECT_EQ(commands, (std::vector<UInt32>{kRedo, kQuit}));
}

// --- The menu bar object
// ----------------------------------------------------------------------------

using MenuBarObject = ToolboxFixture;

// Attach rejects a null pointer and an empty handle, and LoadFromResource(128) fails here.
// LoadFromNib leaves the bar owned, fails for an unknown name and can be repeated for the same
// name.
TEST_F(MenuBarObject, MenusJoinAndLeaveTheCurrentBar) {
    CZR_MenuBar bar;
    EXPECT_FALSE(bar.Attach(nullptr, 1));
    MenuBarHandle none;
    EXPECT_FALSE(bar.Attach(&none, 1));
    EXPECT_FALSE(bar.LoadFromResource(128));

    ASSERT_TRUE(bar.LoadFromNib(&ZR_GetMainNib()->nibRef, "IDR_MENU"));
    EXPECT_TRUE(bar.owned);
    EXPECT_FALSE(bar.LoadFromNib(&ZR_GetMainNib()->nibRef, "IDR_NONE"));
    ASSERT_TRUE(bar.LoadFromNib(&ZR_GetMainNib()->nibRef, "IDR_MENU"));
    EXPECT_TRUE(bar.Install());
    ASSERT_TRUE(bar.GetMenuHandle(1000));

    CZR_Menu first;
    CZR_Menu second;
    ASSERT_TRUE(first.Create(500, "First"));
    ASSERT_TRUE(second.Create(501, "Second"));
    EXPECT_TRUE(bar.AddMenu(first));
    // InsertMenu before 1000 puts 501 ahead of File, which is first in the bar, so 501 is at the
    // front. AddMenu appended 500 at the end.
    EXPECT_TRUE(bar.InsertMenu(second, 1000));
    std::vector<MenuID> ids;
    for (MenuRef m : GetCurrentMenuBarMenus())
        ids.push_back(GetMenuID(m));
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), 501);
    EXPECT_EQ(ids.back(), 500);
    EXPECT_EQ(bar.GetMenuHandle(500), first.menu);

    EXPECT_TRUE(bar.RemoveMenu(500));
    EXPECT_FALSE(bar.GetMenuHandle(500));

    EXPECT_TRUE(bar.Hide());
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_TRUE(bar.Show(true));
    EXPECT_TRUE(bar.IsVisible());
}

// --- Menus ---------------------------------------------------------------------------------------

// File: New, Open, More (submenu 3000: A 'aaaa', B 'bbbb'), -, Save, Close.
class MenuObject : public ToolboxFixture {
protected:
    // Builds the layout in the class comment. The submenu is attached to 1-based index 3 only
    // after the More item exists, and the separator follows it as index 4.
    void SetUp() override {
        ASSERT_TRUE(menu.Create(1000, "File"));
        ASSERT_TRUE(more.Create(3000, "More"));
        ASSERT_TRUE(menu.AppendItem(FourCC("new "), "New"));
        ASSERT_TRUE(menu.AppendItem(FourCC("open"), "Open"));
        ASSERT_TRUE(menu.AppendItem(0, "More"));
        ASSERT_TRUE(more.AppendItem(FourCC("aaaa"), "A"));
        ASSERT_TRUE(more.AppendItem(FourCC("bbbb"), "B"));
        SetMenuItemHierarchicalMenu(menu.menu, 3, more.menu);
        ASSERT_TRUE(menu.AppendSeparator());
        ASSERT_TRUE(menu.AppendItem(FourCC("save"), "Save"));
        ASSERT_TRUE(menu.AppendItem(FourCC("clos"), "Close"));
    }

    std::string Text(MenuRef m, MenuItemIndex i) {
        std::string text;
        GetMenuItemText(m, i, &text);
        return text;
    }

    CZR_Menu menu;
    CZR_Menu more;
};

// Each case appends an item, which becomes the last item, and inserts one with InsertItem(2, …),
// which lands at 1-based index 3 after Open. Both must read back exactly the given modifiers and
// key, zero meaning none. The virtualKey flag selects which key kind is read back.
TEST_F(MenuObject, AppendAndInsertSetModifiersAndKeysOnlyWhenGiven) {
    struct Case {
        uint8_t modifiers;
        char key;
        bool virtualKey;
    };
    const Case cases[] = {
        {0, 0, false},
        {0, 'S', false},
        {kMenuShiftModifier, 'S', false},
        {kMenuOptionModifier, 0, false},
        {0, 0x7A, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(menu.AppendItem(FourCC("cmdA"), "Appended", c.modifiers, c.key, c.virtualKey));
        ASSERT_TRUE(
            menu.InsertItem(2, FourCC("cmdI"), "Inserted", c.modifiers, c.key, c.virtualKey));
        const MenuItemIndex last = static_cast<MenuItemIndex>(menu.GetItemCount());
        // Checks both the appended item (last) and the inserted one (index 3).
        for (MenuItemIndex item : {last, MenuItemIndex(3)}) {
            uint8_t modifiers = 0xFF;
            UInt16 key = 0xFFFF;
            GetMenuItemModifiers(menu.menu, item, &modifiers);
            GetMenuItemCommandKey(menu.menu, item, c.virtualKey, &key);
            EXPECT_EQ(modifiers, c.modifiers) << int(item);
            EXPECT_EQ(key, static_cast<unsigned char>(c.key)) << int(item);
        }
        // The item after which the new one went keeps what it had.
        UInt16 key = 0xFFFF;
        GetMenuItemCommandKey(menu.menu, 2, false, &key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(Text(menu.menu, 3), "Inserted");
        // 0-based position 2 is 1-based index 3, the inserted item. The appended one goes by
        // command, restoring the six-item layout for the next case.
        menu.RemoveItem(2, true);
        menu.RemoveItem(FourCC("cmdA"), false);
    }
    EXPECT_EQ(Titles(menu.menu),
              (std::vector<std::string>{"New", "Open", "More", "-", "Save", "Close"}));
    // Position 0 inserts before everything; a negative position is refused.
    ASSERT_TRUE(menu.InsertItem(0, FourCC("top "), "Top"));
    EXPECT_EQ(Text(menu.menu, 1), "Top");
    EXPECT_FALSE(menu.InsertItem(-1, FourCC("bad "), "Bad"));
}

// With the second argument true, the number is an index; with false, it is a command ID, searched
// through submenus. For example, bbbb is checked in more, and DisableItem(5, true) hits Save.
// Removing aaaa through menu shrinks more to one item and leaves menu at 5 after New was removed.
TEST_F(MenuObject, ItemsAreAddressedByIndexOrByCommandInSubmenus) {
    // RemoveItem and GetSubMenu take 0-based positions, the others 1-based indexes.
    EXPECT_TRUE(menu.CheckItem(1, true, true));
    EXPECT_TRUE(menu.IsItemChecked(1, true));
    EXPECT_TRUE(menu.IsItemChecked(FourCC("new "), false));
    EXPECT_TRUE(menu.UncheckItem(FourCC("new "), false));
    EXPECT_FALSE(menu.IsItemChecked(1, true));

    EXPECT_TRUE(menu.CheckItem(FourCC("bbbb"), false, true));
    EXPECT_TRUE(more.IsItemChecked(2, true));
    EXPECT_FALSE(more.IsItemChecked(1, true));

    char text[256] = {};
    EXPECT_TRUE(menu.GetItemText(text, 2, true));
    EXPECT_STREQ(text, "Open");
    EXPECT_TRUE(menu.SetItemText("Renamed", FourCC("aaaa"), false));
    EXPECT_TRUE(menu.GetItemText(text, FourCC("aaaa"), false));
    EXPECT_STREQ(text, "Renamed");
    EXPECT_EQ(Text(more.menu, 1), "Renamed");

    EXPECT_TRUE(menu.DisableItem(FourCC("bbbb"), false));
    EXPECT_FALSE(more.IsItemEnabled(2, true));
    EXPECT_TRUE(menu.EnableItem(FourCC("bbbb"), false, true));
    EXPECT_TRUE(menu.IsItemEnabled(FourCC("bbbb"), false));
    EXPECT_TRUE(menu.DisableItem(5, true));
    EXPECT_FALSE(menu.IsItemEnabled(FourCC("save"), false));

    EXPECT_TRUE(menu.RemoveItem(0, true));
    EXPECT_EQ(Text(menu.menu, 1), "Open");
    EXPECT_TRUE(menu.RemoveItem(FourCC("aaaa"), false));
    EXPECT_EQ(more.GetItemCount(), 1);
    EXPECT_EQ(menu.GetItemCount(), 5);
}

// Unknown command IDs and out-of-range indexes (0 and 7 for a 1-based six-item menu, 0-based 6 for
// RemoveItem) return false. They leave titles, the text buffer and every item mark unchanged.
TEST_F(MenuObject, UnknownItemsAnswerFalseAndChangeNothing) {
    constexpr UInt32 kNone = FourCC("none");
    char text[256] = "kept";
    const auto before = Titles(menu.menu);
    EXPECT_FALSE(menu.CheckItem(kNone, false, true));
    EXPECT_FALSE(menu.UncheckItem(kNone, false));
    EXPECT_FALSE(menu.IsItemChecked(kNone, false));
    EXPECT_FALSE(menu.IsItemEnabled(kNone, false));
    EXPECT_FALSE(menu.RemoveItem(kNone, false));
    EXPECT_FALSE(menu.GetItemText(text, kNone, false));
    EXPECT_FALSE(menu.SetItemText("x", kNone, false));
    EXPECT_FALSE(menu.RemoveItem(6, true)); // 0-based: one past the end
    EXPECT_FALSE(menu.CheckItem(0, true, true));
    EXPECT_FALSE(menu.CheckItem(7, true, true));
    EXPECT_FALSE(menu.GetItemText(text, 9, true));
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(Titles(menu.menu), before);
    for (MenuItemIndex i = 1; i <= 6; ++i) {
        char16_t mark = 0;
        GetItemMark(menu.menu, i, &mark);
        EXPECT_EQ(mark, noMark);
    }
}

// FourCC("itm0") + i changes only the low byte, giving five distinct IDs. EnableAllItems takes an
// enable flag, so false disables all.
TEST_F(MenuObject, AllItemsAreEnabledOrDisabledTogether) {
    CZR_Menu five;
    ASSERT_TRUE(five.Create(7, "Five"));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(five.AppendItem(FourCC("itm0") + i, "Item"));
    EXPECT_TRUE(five.DisableAllItems());
    for (UInt32 i = 1; i <= 5; ++i)
        EXPECT_FALSE(five.IsItemEnabled(i, true)) << i;
    EXPECT_TRUE(five.EnableAllItems(true));
    for (UInt32 i = 1; i <= 5; ++i)
        EXPECT_TRUE(five.IsItemEnabled(i, true)) << i;
    EXPECT_TRUE(five.EnableAllItems(false));
    EXPECT_FALSE(five.IsItemEnabled(3, true));
}

// An item without a submenu still returns true but leaves out as it was. Position 2 (More) yields
// more.menu wrapped as held, and positions 6 and -1 fail.
TEST_F(MenuObject, SubmenusAreReachedByPosition) {
    CZR_Menu out(more.menu);
    CZR_Menu sub;
    EXPECT_TRUE(menu.GetSubMenu(0, &out)); // New has no submenu
    EXPECT_EQ(out.menu, more.menu);
    EXPECT_TRUE(menu.GetSubMenu(2, &sub));
    EXPECT_EQ(sub.menu, more.menu);
    EXPECT_TRUE(sub.held);
    EXPECT_FALSE(menu.GetSubMenu(6, &sub));
    EXPECT_FALSE(menu.GetSubMenu(-1, &sub));
}

// The separator goes after 1-based item 1 (New). RemoveAllItems on an already empty menu still
// returns true.
TEST_F(MenuObject, SeparatorsAndRemovingEverything) {
    EXPECT_TRUE(menu.InsertSeparator(1));
    EXPECT_EQ(Titles(menu.menu),
              (std::vector<std::string>{"New", "-", "Open", "More", "-", "Save", "Close"}));
    EXPECT_TRUE(menu.RemoveAllItems());
    EXPECT_EQ(menu.GetItemCount(), 0);
    EXPECT_TRUE(menu.RemoveAllItems());
}

// A cancelled pop-up returns 0. A choice packs the menu ID into the high 16 bits and the 1-based
// index into the low: Save in menu 1000 gives (1000 << 16) | 5 = 65536005. The harness logs both
// pop-ups.
TEST_F(MenuObject, PopUpAnswersTheChoiceOrZero) {
    harness.AnswerPopUp(0);
    EXPECT_EQ(menu.PopUp(10, 20), 0);
    harness.AnswerPopUpCommand(FourCC("save"));
    EXPECT_EQ(menu.PopUp(10, 20), (1000 << 16) | 5);
    EXPECT_EQ(harness.PopUps().size(), 2u);
}

// Text is cut to 255 bytes without splitting a multi-byte character. 254 x plus the three-byte
// euro would make 257, so the euro is dropped. 252 x plus the euro makes exactly 255, so only the
// y is dropped. Titles are cut the same way in both the wrapper and the toolbox.
TEST_F(MenuObject, TextsAreCutTo255BytesInTheFrameworkEncoding) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const Case cases[] = {
        {std::string(300, 'x'), std::string(255, 'x')},
        {std::string(254, 'x') + euro, std::string(254, 'x')},
        {std::string(252, 'x') + euro + "y", std::string(252, 'x') + euro},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[256] = {};
        ASSERT_TRUE(menu.SetItemText(c.in.c_str(), 1, true));
        ASSERT_TRUE(menu.GetItemText(text, 1, true));
        EXPECT_EQ(std::string(text), c.out);
    }
    CZR_Menu titled;
    ASSERT_TRUE(titled.Create(9, std::string(400, 't').c_str()));
    EXPECT_EQ(std::string(titled.GetTitle()), std::string(255, 't'));
    EXPECT_EQ(GetMenuTitle(titled.menu), std::string(255, 't'));
}

TEST_F(MenuObject, TextsConvertFromTheFrameworkEncoding) {
    // Switches the framework encoding, and restores it before the asserts so a failure cannot
    // leave it changed. The single byte is stored as a three-byte UTF-8 sequence in the toolbox
    // and read back as the single byte.
    ASSERT_TRUE(ZR_SetCStringEncoding(kCFStringEncodingMacRoman));
    const bool set = menu.SetItemText("\xA5 Bullet", FourCC("open"), false);
    char text[256] = {};
    const bool got = menu.GetItemText(text, FourCC("open"), false);
    ZR_SetCStringEncoding(kCFStringEncodingUTF8);
    ASSERT_TRUE(set);
    ASSERT_TRUE(got);
    EXPECT_EQ(Text(menu.menu, 2), "\xE2\x80\xA2 Bullet");
    EXPECT_STREQ(text, "\xA5 Bullet");
}

TEST_F(MenuObject, TextsThatDoNotConvertAreRefused) {
    // Under the UTF-8 framework encoding, text that fails to convert is refused. The item text,
    // item count and menu creation all stay unchanged.
    const char* broken = "Bad \xFF byte"; // not UTF-8
    EXPECT_FALSE(menu.SetItemText(broken, FourCC("open"), false));
    EXPECT_EQ(Text(menu.menu, 2), "Open");
    EXPECT_FALSE(menu.AppendItem(FourCC("badT"), broken));
    EXPECT_EQ(menu.GetItemCount(), 6);
    CZR_Menu titled;
    EXPECT_FALSE(titled.Create(9, broken));
    EXPECT_FALSE(titled.menu);
}

// A default-constructed CZR_Menu holds no menu, so every call fails, counts 0, pops up 0 and
// leaves out untouched. The File menu is put in the bar so that a command search with no menu
// could find New there. It must stay enabled.
TEST_F(MenuObject, WithoutAMenuNothingHappens) {
    CZR_Menu empty;
    char text[256] = "kept";
    CZR_Menu out(more.menu);
    EXPECT_FALSE(empty.held);
    EXPECT_EQ(empty.GetItemCount(), 0);
    EXPECT_FALSE(empty.AppendItem(FourCC("new "), "New"));
    EXPECT_FALSE(empty.AppendSeparator());
    EXPECT_FALSE(empty.CheckItem(FourCC("new "), false, true));
    EXPECT_FALSE(empty.EnableItem(FourCC("new "), false, true));
    EXPECT_FALSE(empty.GetItemText(text, 1, true));
    EXPECT_FALSE(empty.GetSubMenu(0, &out));
    EXPECT_FALSE(empty.RemoveAllItems());
    EXPECT_EQ(empty.PopUp(0, 0), 0);
    EXPECT_EQ(out.menu, more.menu);
    // Disabling by command on no menu must not reach the whole bar.
    InsertMenu(menu.menu, 0);
    EXPECT_FALSE(empty.DisableItem(FourCC("new "), false));
    EXPECT_TRUE(IsMenuItemEnabled(menu.menu, 1));
    empty.Attach(MenuRef());
    EXPECT_FALSE(empty.held);
    EXPECT_FALSE(empty.LoadFromResource(128));
    EXPECT_FALSE(empty.LoadFromNib(nullptr, "IDR_CONTEXT_MENU"));
}

// LoadFromNib loads a standalone menu by name, holding it with its one item enabled, and fails for
// a name the nib lacks.
TEST_F(MenuObject, ContextMenusComeFromANib) {
    WriteNib(
        "context",
        R"(<menu name="IDR_CONTEXT_MENU" id="2000" title="Context"><item title="Play" command="play"/></menu>)");
    CZR_Nib nib;
    ASSERT_TRUE(nib.Open("context"));
    CZR_Menu context;
    ASSERT_TRUE(context.LoadFromNib(&nib.nibRef, "IDR_CONTEXT_MENU"));
    EXPECT_TRUE(context.held);
    EXPECT_EQ(context.GetItemCount(), 1);
    EXPECT_TRUE(context.IsItemEnabled(FourCC("play"), false));
    CZR_Menu missing;
    EXPECT_FALSE(missing.LoadFromNib(&nib.nibRef, "IDR_NONE"));
}

} // namespace
