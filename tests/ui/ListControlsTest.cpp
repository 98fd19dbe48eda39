/*
 * Tests drop lists and tab controls, either attached to controls of a nib dialog or made in code.
 * They check the selection range the controls keep, the indexes their edits answer, which menu
 * they own, and which panes a tab shows. The constructor opens the list nib, and SetUp then
 * creates and shows the dialog. Clicks are scripted on the harness and take effect when it runs.
 * StringsBundle points the main bundle at a temporary string table for tests that fill items or
 * tab titles from string ids.
 */
#include "DialogTestSupport.h"

#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_ControlTab.h"
#include "ui/ZR_Dialog.h"

#include <fstream>
#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

namespace fs = std::filesystem;

constexpr int kUser = 61;

// A bundle whose string table knows 1037 and 1038 only, for the duration of a test.
class StringsBundle {
public:
    StringsBundle() {
        fs::path bundle = zr::test::isolatedRoot() / "Strings.app";
        fs::path strings = bundle / "Contents/Resources/English.lproj";
        fs::create_directories(strings);
        // 1039 maps to an empty text, used to check that an empty title counts as missing.
        std::ofstream(strings / "Localizable.strings")
            << "\"1037\" = \"Windows\";\n\"1038\" = \"Output\";\n\"1039\" = \"\";\n";
        // The destructor points the main bundle back at the shared test bundle so later tests see
        // their usual strings.
        zr::cf::setMainBundleFolder(bundle.string() + "/");
    }
    ~StringsBundle() {
        zr::cf::setMainBundleFolder((zr::test::isolatedRoot() / "Vintrel.app").string() + "/");
    }
};

class ListControlsTest : public UiTest {
protected:
    ListControlsTest() { nib.Open("list_tests"); }
    void SetUp() override {
        ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_LIST_TEST", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    tb::ControlRef Find(const char* sig, int id = kUser) {
        tb::ControlRef c;
        tb::GetControlByID(w, tb::ControlID{Code(sig), id}, &c);
        return c;
    }
    CommandRecordingDialog dialog;
    tb::WindowRef w;
};

// Drop list

struct DropListState {
    int count;
    int current;
    int minimum;
    int maximum;
};

// Reads the control's own 32-bit range as well as the list's answers, so tests can see that the
// range tracks the item count.
DropListState StateOf(CZR_ControlDropList& list) {
    tb::ControlRef c = *list.GetControlRef();
    return {list.GetCount(), list.GetCurSel(), tb::GetControl32BitMinimum(c),
            tb::GetControl32BitMaximum(c)};
}

// Reads item texts through the pop-up's menu, whose items are numbered from 1.
std::vector<std::string> Items(CZR_ControlDropList& list) {
    std::vector<std::string> items;
    tb::MenuRef m;
    tb::GetControlData(*list.GetControlRef(), 0, tb::kControlPopupButtonMenuRefTag, &m);
    for (tb::MenuItemIndex i = 1; i <= tb::CountMenuItems(m); ++i) {
        std::string text;
        tb::GetMenuItemText(m, i, &text);
        items.push_back(text);
    }
    return items;
}

TEST_F(ListControlsTest, DropListSelectionPinsToItsItems) {
    CZR_ControlDropList list;
    ASSERT_TRUE(dialog.AttachControl(Code("mPop"), &list));
    EXPECT_EQ(list.GetCount(), 0);
    // With no items, a selection request is accepted but leaves nothing selected.
    EXPECT_TRUE(list.SetCurSel(0));
    EXPECT_EQ(list.GetCurSel(), -1); // empty: nothing selectable
    for (const char* text : {"One", "Two", "Three"})
        list.AddString(text);
    struct Case {
        int asked;
        int selected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}, {-3, 0}, {-1, 0}};
    // Requests outside the items are clamped: 3 and 5 select the last item, 2, and negative
    // requests select the first.
    for (const Case& c : cases) {
        list.SetCurSel(c.asked);
        EXPECT_EQ(list.GetCurSel(), c.selected) << "asked " << c.asked;
    }
    char text[256] = "untouched";
    list.SetCurSel(1);
    // With false the text buffer is left as it was; with true the selected item's text is copied
    // into it.
    EXPECT_EQ(list.GetCurSel(text, false), 1);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(list.GetCurSel(text, true), 1);
    EXPECT_STREQ(text, "Two");
}

TEST_F(ListControlsTest, DropListEditsKeepTheRangeAndAnswerIndexes) {
    CZR_ControlDropList list;
    ASSERT_TRUE(dialog.AttachControl(Code("mPop"), &list));
    // AddString answers the count after adding, which is also the new item's one-based number.
    // InsertString answers the zero-based position it used, clamping 10 to the end, 3, and -1 to
    // the front, 0.
    EXPECT_EQ(list.AddString("a"), 1);
    EXPECT_EQ(list.AddString("b"), 2);
    EXPECT_EQ(list.AddString("c"), 3);
    EXPECT_EQ(list.InsertString("end", 10), 3);
    EXPECT_EQ(list.InsertString("front", -1), 0);
    EXPECT_EQ(list.InsertString("mid", 2), 2);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"front", "a", "mid", "b", "c", "end"}));
    // DeleteString clamps its index the same way and answers the count left: -1 removes the first
    // of six, leaving 5, and 99 removes the last, leaving 4.
    EXPECT_EQ(list.DeleteString(-1), 5); // the first
    EXPECT_EQ(list.DeleteString(99), 4); // the last
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "mid", "b", "c"}));
    EXPECT_TRUE(list.DeleteLastString());
    // After DeleteLastString three items remain, so the separator becomes the fourth and the
    // answer is 4.
    EXPECT_EQ(list.AddSeparator(), 4);
    list.SetCurSel(3);
    // With items, the control's range runs from 1 to the count, 4 here, while GetCurSel stays
    // zero-based, 3.
    DropListState s = StateOf(list);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.current, 3);
    EXPECT_EQ(s.minimum, 1);
    EXPECT_EQ(s.maximum, 4);

    // Emptying resets the range to 0..0 and the selection to -1.
    EXPECT_TRUE(list.ResetContent());
    s = StateOf(list);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.current, -1);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 0);

    list.AddString("only");
    // Deleting the only item answers 0 left and returns the range to 0..0. DeleteLastString on an
    // empty list still returns true.
    EXPECT_EQ(list.DeleteString(0), 0);
    s = StateOf(list);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 0);
    EXPECT_TRUE(list.DeleteLastString()); // nothing left to delete
}

TEST_F(ListControlsTest, DropListFindsExactTextOnly) {
    CZR_ControlDropList list;
    ASSERT_TRUE(dialog.AttachControl(Code("mPop"), &list));
    list.AddString("ABC");
    list.AddString("abc");
    list.AddString(std::string(300, 'x').c_str());
    // Matching is exact and case-sensitive: "abc" finds index 1, "ABC" index 0, a prefix finds
    // nothing, and null answers -1.
    EXPECT_EQ(list.FindString("abc"), 1);
    EXPECT_EQ(list.FindString("ABC"), 0);
    EXPECT_EQ(list.FindString("ab"), -1);
    EXPECT_EQ(list.FindString(nullptr), -1);
    // Items compare as their first 255 bytes.
    EXPECT_EQ(list.FindString(std::string(255, 'x').c_str()), 2);
    char text[256];
    list.SetCurSel(2);
    EXPECT_EQ(list.GetCurSel(text, true), 2);
    EXPECT_EQ(std::string(text), std::string(255, 'x'));
}

TEST_F(ListControlsTest, DropListWithoutAMenuFailsWithoutChanges) {
    CZR_ControlDropList list; // attached to a control that is no pop-up
    // A list view has no pop-up menu, so every edit answers -1 or false, records an error and
    // changes nothing.
    ASSERT_TRUE(dialog.AttachControl(Code("lvFl"), &list));
    EXPECT_EQ(list.AddString("x"), -1);
    EXPECT_NE(list.GetLastError(), 0);
    EXPECT_EQ(list.InsertString("x", 0), -1);
    EXPECT_EQ(list.DeleteString(0), -1);
    EXPECT_EQ(list.AddSeparator(), -1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.ResetContent());
    EXPECT_EQ(list.FindString("x"), -1);
}

TEST_F(ListControlsTest, DropListMadeInCodeOwnsItsMenuAndFillsFromStrings) {
    StringsBundle strings;
    tb::Rect bounds = tb::MakeRect(10, 300, 120, 20);
    tb::MenuRef own;
    {
        CZR_ControlDropList list;
        ASSERT_TRUE(list.Create(&dialog, Code("mNew"), &bounds, "Size"));
        // A list made in code owns its menu, which goes away with the object at the end of this
        // scope.
        own = list.GetOwnMenu();
        ASSERT_TRUE(tb::IsValidMenu(own));
        EXPECT_EQ(list.AddStringFromStringId(1037), 1);
        // An unknown string id still adds an item, with empty text.
        EXPECT_EQ(list.AddStringFromStringId(4242), 2); // no text: an empty item
        // Inserting at 0 puts "Output" before the two items added earlier.
        EXPECT_EQ(list.InsertStringFromStringId(1038, 0), 0);
        EXPECT_EQ(Items(list), (std::vector<std::string>{"Output", "Windows", ""}));
        EXPECT_TRUE(list.SetCheckCurrent(true));
    }
    EXPECT_FALSE(tb::IsValidMenu(own));
    // The nib's own menu stays with the nib control.
    tb::MenuRef nibMenu;
    {
        CZR_ControlDropList list;
        ASSERT_TRUE(dialog.AttachControl(Code("mNib"), &list));
        // An attached nib list sees the nib's two items. Its menu belongs to the nib control and
        // stays valid after the object is destroyed.
        EXPECT_EQ(list.GetCount(), 2);
        tb::GetControlData(Find("mNib"), 0, tb::kControlPopupButtonMenuRefTag, &nibMenu);
    }
    EXPECT_TRUE(tb::IsValidMenu(nibMenu));
}

TEST_F(ListControlsTest, DropListChoiceByTheUserReachesTheDialog) {
    CZR_ControlDropList list;
    ASSERT_TRUE(dialog.AttachControl(Code("mNib"), &list));
    // Menu items in the click are one-based, so clicking item 2 selects index 1. The dialog
    // receives the control's signature as its command.
    harness.Click({Code("mNib"), kUser}, 2).QuitApplication();
    harness.Run();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"mNib"}));
}

// Tab control

class TabTest : public ListControlsTest {
protected:
    // Panes 2200 to 2202 become indexes 0 to 2, and the changed delegate counts every
    // notification.
    void SetUp() override {
        ListControlsTest::SetUp();
        ASSERT_TRUE(dialog.AttachControl(Code("tbSt"), &tab));
        for (int pane = 2200; pane <= 2202; ++pane)
            tab.AddPane(w, pane);
        tab.changed.Connect(TZR_EventHandler<CZR_ControlTab&>::FromMember(this, &TabTest::Changed));
    }
    // When reselect is set, the handler selects that pane from inside the notification, which must
    // not notify again.
    void Changed(CZR_ControlTab& which) {
        EXPECT_EQ(&which, &tab);
        ++fired;
        if (reselect >= 0)
            which.SetCurSel(reselect, false);
    }
    // One entry per pane, in the order the panes were added.
    std::vector<bool> Visible() {
        std::vector<bool> visible;
        for (int i = 0; i < tab.GetPaneCount(); ++i)
            visible.push_back(tb::IsControlVisible(tab.GetPaneControl(i)));
        return visible;
    }
    CZR_ControlTab tab;
    int fired = 0;
    int reselect = -1;
};

TEST_F(TabTest, SelectingShowsOnlyTheChosenPaneAndFiresEveryTime) {
    struct Case {
        int index;
        std::vector<bool> visible;
        int value;
    } cases[] = {
        {1, {false, true, false}, 2},  {1, {false, true, false}, 2}, // the current index again
        {0, {true, false, false}, 1},  {2, {false, false, true}, 3},
        {5, {false, false, false}, 3}, // no such pane: all hidden, the value pinned
    };
    int expectedFired = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The control value is the one-based index. An index past the panes hides every pane and
        // pins the value at 3, so GetCurSel answers 2, and it still notifies.
        EXPECT_TRUE(tab.SetCurSel(c.index, true));
        EXPECT_EQ(Visible(), c.visible);
        EXPECT_EQ(tb::GetControlValue(*tab.GetControlRef()), c.value);
        EXPECT_EQ(tab.GetCurSel(), c.value - 1);
        EXPECT_EQ(fired, ++expectedFired);
    }
}

TEST_F(TabTest, ADelegateThatSelectsAgainDoesNotFireTwice) {
    reselect = 2;
    // Selecting pane 0 notifies once. The handler then selects pane 2 itself, and that nested
    // selection shows pane 2 without a second notification.
    tab.SetCurSel(0, false);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(tab.GetCurSel(), 2);
}

TEST_F(TabTest, PanesAreFoundByNumberInTheTabsWindow) {
    EXPECT_EQ(tab.GetPaneCount(), 3);
    tb::ControlRef first;
    // Panes are found by control id, with signature 0 and the pane number as the id.
    ASSERT_EQ(tb::GetControlByID(w, tb::ControlID{0, 2200}, &first), tb::noErr);
    EXPECT_EQ(tab.GetPaneControl(0), first);
    EXPECT_FALSE(tab.GetPaneControl(-1));
    EXPECT_FALSE(tab.GetPaneControl(3));
    EXPECT_EQ(tab.AddPane(nullptr, 4711), 0); // a number the window lacks: kept, never found
    EXPECT_FALSE(tab.GetPaneControl(3));
    tab.SetCurSel(3, false); // the missing pane is skipped; the others hide
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TabTest, PanesWithTitlesNeedATitleText) {
    StringsBundle strings;
    CZR_ControlTab titled;
    ASSERT_TRUE(dialog.AttachControl(Code("tbSt"), &titled));
    // AddPaneWithTitle answers the pane index, 0 here, or -1 when the string id has no text or an
    // empty one. Refused panes are not kept.
    EXPECT_EQ(titled.AddPaneWithTitle(w, 2200, 1037), 0);
    EXPECT_EQ(titled.AddPaneWithTitle(w, 2201, 4242), -1); // no such text
    EXPECT_EQ(titled.AddPaneWithTitle(w, 2201, 1039), -1); // an empty text
    EXPECT_EQ(titled.GetPaneCount(), 1);
    // The tab keeps its nib titles.
    EXPECT_EQ(tb::GetTabTitles(*titled.GetControlRef()),
              (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(TabTest, ClicksOnTabsSwitchPagesWhileClicksInPanesReachTheDialog) {
    tab.SetCurSel(0, false);
    // The click picks tab 3, one-based, so index 2 is shown. Together with the earlier SetCurSel
    // that makes two notifications, and tab clicks send no command to the dialog.
    harness.Click({Code("tbSt"), kUser}, 3).QuitApplication();
    harness.Run();
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(dialog.commands.empty());

    tab.SetCurSel(0, false);
    // A click on a checkbox inside pane 2200 reaches the dialog as its command and leaves the tab
    // selection alone.
    harness.Click({Code("cChk"), 2200}).QuitApplication();
    harness.Run();
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"cChk"}));
    EXPECT_EQ(tab.GetCurSel(), 0);
}

TEST_F(TabTest, ATabDestroyedBeforeItsWindowNoLongerTakesClicks) {
    {
        // A second object attached to the same tab control is destroyed first; the remaining tab
        // must still receive clicks.
        CZR_ControlTab shortLived;
        ASSERT_TRUE(dialog.AttachControl(Code("tbSt"), &shortLived));
        shortLived.AddPane(w, 2200);
    }
    tab.SetCurSel(0, false);
    harness.Click({Code("tbSt"), kUser}, 2).QuitApplication();
    harness.Run(); // a handler left behind would run on the destroyed object here
    EXPECT_EQ(tab.GetCurSel(), 1);
}

} // namespace
} // namespace zr::ui_test
