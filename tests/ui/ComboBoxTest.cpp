/*
 * Tests the combo box, an edit field paired with a popup menu of items, and the list box that
 * works on a popup alone. Both are attached to controls of a nib dialog or made in code. Items are
 * read back straight from the popup's menu. The dialog records each command with the edit text at
 * that moment, which shows that choosing an item copies its text into the field before OnCommand
 * runs. Index arguments are clamped into range, and the popup's minimum and maximum track the item
 * count.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Menus.h"
#include "ui/ZR_ControlComboBox.h"
#include "ui/ZR_Dialog.h"

#include <cstring>

namespace zr::ui_test {
namespace {

// The id half of every control ID in the nib dialog; passed to CreateFromNib and to each Attach.
constexpr int kUser = 62;

class HearingDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    // Calls text() on every command, so a test must set it before any click is run.
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        heard.push_back(tb::FourCCString(command) + " " + text());
        return true;
    }
    std::function<std::string()> text;
    std::vector<std::string> heard;
};

class ComboBoxTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolkit.Open("toolkit_tests")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&toolkit, "IDD_TOOLKIT_TEST", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    static std::string Text(CZR_ControlComboBox& box) { return box.GetEdit()->GetString(); }
    static std::vector<std::string> Items(CZR_ControlComboBox& box) {
        std::vector<std::string> items;
        tb::MenuRef m;
        tb::GetControlData(*box.GetControlRef(), 0, tb::kControlPopupButtonMenuHandleTag, &m);
        for (int i = 1; i <= tb::CountMenuItems(m); ++i) {
            std::string text;
            tb::GetMenuItemText(m, tb::MenuItemIndex(i), &text);
            items.push_back(text);
        }
        return items;
    }
    static std::pair<int, int> Range(tb::ControlRef c) {
        return {tb::GetControl32BitMinimum(c), tb::GetControl32BitMaximum(c)};
    }
    bool MakeInCode(CZR_ControlComboBox& box) {
        const tb::Rect bounds = tb::MakeRect(10, 150, 200, 22);
        return box.Create(&dialog, Code("made"), &bounds, "");
    }
    CZR_Nib toolkit;
    HearingDialog dialog;
    tb::WindowRef w;
};

TEST_F(ComboBoxTest, AComboBoxMadeInCodeHasItsMenuAndItsHandler) {
    CZR_ControlComboBox box;
    ASSERT_TRUE(MakeInCode(box));
    int x = 0, y = 0;
    ASSERT_TRUE(box.GetEdit()->GetPosition(&x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 150));
    // The edit is 32 narrower than the whole box, leaving room for the popup at its right: 200
    // gives 168.
    EXPECT_EQ(box.GetEdit()->GetWidth(), 168);
    EXPECT_EQ(box.GetWidth(), 200);
    // The edit's signature is the box's with its first letter replaced by e: made gives eade, as
    // cmbo gives embo below.
    EXPECT_EQ(box.GetEdit()->GetId(), Code("eade"));
    // AddString answers 1, 2, 3 as the list grows, while InsertString answers the zero-based slot
    // used, with -5 clamped to 0; a separator reads back as empty text.
    EXPECT_EQ(box.AddString("One"), 1);
    EXPECT_EQ(box.AddString("Two"), 2);
    EXPECT_EQ(box.AddSeparator(), 3);
    EXPECT_EQ(box.InsertString("Zero", -5), 0);
    EXPECT_EQ(Items(box), (std::vector<std::string>{"Zero", "One", "Two", ""}));
    dialog.text = [&] { return Text(box); };
    // Menu items count from 1, so item 3 is Two.
    harness.Click(*box.GetControlRef(), 3);
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(Text(box), "Two");
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"made Two"}));
}

TEST_F(ComboBoxTest, ItemOperationsClampTheirIndexAndKeepTheRange) {
    CZR_ControlComboBox box;
    ASSERT_TRUE(box.Attach(Code("cmbo"), &w, kUser));
    tb::ControlRef c = *box.GetControlRef();
    EXPECT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.InsertString("Last", 99), 3);
    EXPECT_EQ(box.InsertString("First", -5), 0);
    EXPECT_EQ(Items(box), (std::vector<std::string>{"First", "Alpha", "Beta", "Gamma", "Last"}));
    EXPECT_EQ(Range(c), std::make_pair(1, 5));
    struct Case {
        int index, answer;
        std::vector<std::string> left;
    } deletes[] = {
        {-1, 1, {"Alpha", "Beta", "Gamma", "Last"}},
        {10, 4, {"Alpha", "Beta", "Gamma"}},
        {1, 2, {"Alpha", "Gamma"}},
        {0, 1, {"Gamma"}},
        {0, 1, {}},
        {0, -1, {}},
    };
    // DeleteString clamps its index to the items present and answers the removed item's position
    // counted from 1. -1 removes the first (1), 10 the last of four (4) and 1 removes Beta (2); on
    // an empty box it answers -1.
    for (const Case& d : deletes) {
        SCOPED_TRACE(d.index);
        EXPECT_EQ(box.DeleteString(d.index), d.answer);
        EXPECT_EQ(Items(box), d.left);
    }
    // With no items the range is 0 to 0.
    EXPECT_EQ(Range(c), std::make_pair(0, 0));
    const std::string longText(300, 'x');
    EXPECT_EQ(box.AddString(longText.c_str()), 1);
    // An item longer than 255 bytes is cut to 255.
    EXPECT_EQ(Items(box).front().size(), 255u);
    EXPECT_TRUE(box.ResetContent());
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(Range(c), std::make_pair(0, 0));
}

TEST_F(ComboBoxTest, SelectionCopiesTheItemTextAndAClickReplacesTypedText) {
    CZR_ControlComboBox box;
    ASSERT_TRUE(box.Attach(Code("cmbo"), &w, kUser));
    struct Case {
        int index, selected;
        const char* text;
    } cases[] = {{7, 2, "Gamma"}, {-1, 0, "Alpha"}, {1, 1, "Beta"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Out-of-range selections clamp: 7 selects the last of three, -1 the first.
        ASSERT_TRUE(box.SetCurSel(c.index));
        EXPECT_EQ(box.GetCurSel(), c.selected);
        EXPECT_EQ(Text(box), c.text);
    }
    dialog.text = [&] { return Text(box); };
    // The click replaces the typed text with Gamma before the dialog hears the command.
    harness.Type(tb::ControlID{Code("embo"), kUser}, "typed").Click(*box.GetControlRef(), 3);
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"cmbo Gamma"}));
}

TEST_F(ComboBoxTest, TextOperationsShowNumbersAndLongTextsWhole) {
    CZR_ControlComboBox box;
    ASSERT_TRUE(box.Attach(Code("cmbo"), &w, kUser));
    struct Case {
        std::function<bool()> set;
        std::string shown;
    } cases[] = {
        {[&] { return box.SetFloat(3.14159, 0, 2, true); }, "3.14"},
        {[&] { return box.SetFloat(3.7, 5, 0, false); }, "    4"},
        {[&] { return box.SetInt(-42, true); }, "-42"},
        {[&] { return box.SetTextFormat(true, "%s", std::string(600, 'y').c_str()); },
         std::string(600, 'y')},
        {[&] { return box.ClearText(true); }, ""},
    };
    // With width 5 and precision 0, 3.7 shows rounded as four spaces and 4; a 600-byte text is not
    // cut the way menu items are.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.set());
        EXPECT_EQ(Text(box), c.shown);
    }
    // The field is empty after ClearText, so GetInt reads 0.
    EXPECT_EQ(box.GetInt(), 0);
    ASSERT_TRUE(box.SetText("12abc", false));
    char cut[4];
    // A 4-byte buffer takes three characters and the NUL, and the answer is the length copied.
    EXPECT_EQ(box.GetText(cut, sizeof cut), 3);
    EXPECT_STREQ(cut, "12a");
    // GetInt and GetFloat read the leading digits and stop at the letters.
    EXPECT_EQ(box.GetInt(), 12);
    EXPECT_DOUBLE_EQ(box.GetFloat(), 12.0);
}

TEST_F(ComboBoxTest, GeometryMovesBothPartsAndSetWidthKeepsThePopupAtTheRight) {
    CZR_ControlComboBox box;
    ASSERT_TRUE(MakeInCode(box));
    ASSERT_TRUE(box.Move(30, 40));
    tb::Rect r;
    ASSERT_TRUE(box.GetBounds(&r));
    EXPECT_EQ(r, tb::MakeRect(30, 40, 200, 22));
    ASSERT_TRUE(box.SetWidth(300));
    EXPECT_EQ(box.GetWidth(), 300);
    // The popup moves to stay at the right edge: 30 + 300 - 32 = 298.
    EXPECT_EQ(box.CZR_Control::GetX(), 30 + 300 - 32);
    ASSERT_TRUE(box.SetHeight(30));
    EXPECT_EQ(box.GetHeight(), 30);
    // The box reports the new height while the popup itself keeps 22.
    EXPECT_EQ(box.CZR_Control::GetHeight(), 22);
    ASSERT_TRUE(box.Hide());
    EXPECT_FALSE(tb::IsControlVisible(*box.GetEdit()->GetControlRef()));
    EXPECT_FALSE(tb::IsControlVisible(*box.GetControlRef()));
    ASSERT_TRUE(box.Disable());
    EXPECT_FALSE(tb::IsControlEnabled(*box.GetEdit()->GetControlRef()) &&
                 tb::IsControlActive(*box.GetEdit()->GetControlRef()));
}

TEST_F(ComboBoxTest, AGoneComboBoxLeavesNoHandlerOnItsNibControl) {
    {
        CZR_ControlComboBox box;
        ASSERT_TRUE(box.Attach(Code("cmbo"), &w, kUser));
    }
    CZR_ControlEditBox field;
    ASSERT_TRUE(field.Attach(Code("embo"), &w, kUser));
    ASSERT_TRUE(field.SetText("kept", false));
    dialog.text = [] { return std::string(); };
    // The box is gone, so choosing item 2 must leave the field's text alone; the dialog still
    // hears one command.
    harness.Click(tb::ControlID{Code("cmbo"), kUser}, 2);
    harness.QuitApplication();
    harness.Run();
    char buffer[32];
    field.GetText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(dialog.heard.size(), 1u);
}

TEST_F(ComboBoxTest, ListBoxWorksOnTheMenuOfItsNibPopup) {
    CZR_ControlListBox list;
    ASSERT_TRUE(list.Attach(Code("lbox"), &w, kUser));
    tb::ControlRef c = *list.GetControlRef();
    EXPECT_TRUE(list.AddString("b"));
    EXPECT_TRUE(list.InsertString("a", -3));
    EXPECT_TRUE(list.InsertString("c", 50));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Range(c), std::make_pair(1, 3));
    // The list box clamps like the combo box: 9 selects the last of three, -4 the first.
    EXPECT_TRUE(list.SetCurSel(9));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_TRUE(list.SetCurSel(-4));
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_TRUE(list.DeleteString(-1));
    EXPECT_TRUE(list.DeleteString(7));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.ResetContent());
    EXPECT_EQ(Range(c), std::make_pair(0, 0));

    CZR_ControlListBox notAPopup;
    // nomn is no popup, so every list operation fails and the count is 0.
    ASSERT_TRUE(notAPopup.Attach(Code("nomn"), &w, kUser));
    EXPECT_FALSE(notAPopup.AddString("x"));
    EXPECT_FALSE(notAPopup.SetCurSel(0));
    EXPECT_FALSE(notAPopup.ResetContent());
    EXPECT_EQ(notAPopup.GetCount(), 0);
}

} // namespace
} // namespace zr::ui_test
