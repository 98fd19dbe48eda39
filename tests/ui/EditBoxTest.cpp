// The edit box on the toolbox model: its key filter over typed and pasted text, its Enter
// action, and its text and number access.
#include "DialogTestSupport.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"

namespace zr::ui_test {
namespace {

// Used both as the value given to CreateFromNib and as the number in each ControlID the fixture
// looks up, so the two must stay equal.
constexpr int kUser = 80;

// Records each OnControlChanged call as a (now, before) pair so tests can check what the edit box
// reports when the field is left.
class NotifiedDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    bool OnControlChanged(tb::ControlRef now, tb::ControlRef before) override {
        changes.push_back({now, before});
        return true;
    }
    std::vector<std::pair<tb::ControlRef, tb::ControlRef>> changes;
};

class EditBoxTest : public UiTest {
protected:
    // Attach needs the window, so the dialog is created and its window read first; field and other
    // are copied out for direct toolbox calls later in the tests.
    void SetUp() override {
        ASSERT_TRUE(kinds.Open("control_kinds"));
        ASSERT_TRUE(dialog.CreateFromNib(&kinds, "IDD_TEST_KINDS", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        ASSERT_TRUE(box.Attach(Code("eFld"), &w, kUser));
        field = *box.GetControlRef();
        tb::GetControlByID(w, tb::ControlID{Code("eTwo"), kUser}, &other);
    }
    // The field focused with the text and selection given, then the characters typed.
    std::string Type(const std::string& text, int start, int end, const std::string& typed) {
        box.SetText(text.c_str(), false);
        box.SetSel(start, end);
        // Typed keys go to the focused control, so without this the field's filter would never see
        // them.
        tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
        tb::input::TypeText(typed);
        // Lets the harness deliver the queued key events before the text is read back.
        harness.Pump();
        return box.GetString();
    }
    // Returns the control holding keyboard focus in the test window, used to see whether Return,
    // Enter or Tab moved focus.
    tb::ControlRef Focus() {
        tb::ControlRef focus;
        tb::GetKeyboardFocus(w, &focus);
        return focus;
    }
    CZR_Nib kinds;
    NotifiedDialog dialog;
    tb::WindowRef w;
    CZR_ControlEditBox box;
    tb::ControlRef field;
    tb::ControlRef other;
};

constexpr int kEnd = 0x7FFF; // the caret at the end of any text here

// Each case sets the mode, text and selection, types a string and checks what is left. For
// example, in signed-decimal mode "-1.2.3" keeps the minus and the first point and drops the
// second, giving "-1.23"; in decimal mode "-.5." typed after "12" drops the minus and the second
// point, giving "12.5". Identifier mode refuses a leading digit, and an unknown mode such as 99
// behaves like kZR_EditFilterNone.
TEST_F(EditBoxTest, FilterModesDecideWhatTypingLeavesInTheField) {
    struct Case {
        int mode;
        std::string text;
        int start;
        int end;
        std::string typed;
        std::string result;
    };
    // A point is refused while another point stays outside the selection; when the selection
    // covers the only point, as in the (0, 3) and (1, 2) cases, the typed point replaces it.
    const Case cases[] = {
        {kZR_EditFilterUnsigned, "", 0, 0, "1a2", "12"},
        {kZR_EditFilterUnsigned, "", 0, 0, "-3.5", "35"},
        {kZR_EditFilterSigned, "", 0, 0, "1-2", "1-2"}, // the minus passes anywhere
        {kZR_EditFilterSigned, "", 0, 0, "--5x-", "--5-"},
        {kZR_EditFilterSignedDecimal, "1.5", kEnd, kEnd, ".", "1.5"},
        {kZR_EditFilterSignedDecimal, "1.5", 0, 3, ".", "."}, // the old point goes
        {kZR_EditFilterSignedDecimal, "", 0, 0, "-1.2.3", "-1.23"},
        {kZR_EditFilterDecimal, "1.5", 1, 2, ".", "1.5"}, // replaces the selected point
        {kZR_EditFilterDecimal, "1.5", 2, 3, ".", "1.5"}, // a point outside the selection
        {kZR_EditFilterDecimal, "1.5", 0, 1, ".", "1.5"}, // ... right after it
        {kZR_EditFilterDecimal, "12", kEnd, kEnd, "-.5.", "12.5"},
        {kZR_EditFilterIdentifier, "", 0, 0, "1", ""},
        {kZR_EditFilterIdentifier, "", 0, 0, "a1", "a1"},
        {kZR_EditFilterIdentifier, "", 0, 0, "_9x", "_9x"},
        {kZR_EditFilterIdentifier, "abc", 0, 3, "9", "abc"}, // would start with a digit
        {kZR_EditFilterIdentifier, "abc", 1, 1, "9", "a9bc"},
        {kZR_EditFilterIdentifier, "", 0, 0, "my var-1", "myvar1"},
        {kZR_EditFilterLetters, "", 0, 0, "ab1 éZ", "abZ"},
        {kZR_EditFilterNone, "", 0, 0, "a1 é.", "a1 é."},
        {99, "", 0, 0, "a1 é.", "a1 é."},
    };
    for (const Case& c : cases) {
        box.SetFilterMode(c.mode);
        EXPECT_EQ(Type(c.text, c.start, c.end, c.typed), c.result)
            << "mode " << c.mode << " on \"" << c.text << "\" typing \"" << c.typed << "\"";
    }
}

// PassesFilter decides per character: arrows, backspace and delete pass for every mode value from
// 2 to 7, while up, down, tab, escape, the page keys and a non-ASCII letter are blocked there;
// kZR_EditFilterNone lets all of them through.
TEST_F(EditBoxTest, EditingKeysPassInEveryModeAndOtherControlKeysOnlyInNone) {
    struct Key {
        tb::SInt16 ch;
        bool editing;
    };
    const Key keys[] = {
        {28, true},  {29, true},  {8, true},    {127, true}, // arrows, backspace, delete
        {30, false}, {31, false}, {9, false},   {27, false}, // up, down, tab, escape
        {11, false}, {12, false}, {0xE9, false}};            // page keys, é
    for (int mode = 2; mode <= 7; ++mode) {
        box.SetFilterMode(mode);
        for (const Key& k : keys)
            EXPECT_EQ(box.PassesFilter(k.ch), k.editing) << "mode " << mode << " char " << k.ch;
    }
    box.SetFilterMode(kZR_EditFilterNone);
    for (const Key& k : keys)
        EXPECT_TRUE(box.PassesFilter(k.ch)) << k.ch;
    // Backspace and delete really edit in a restricted field.
    box.SetFilterMode(kZR_EditFilterUnsigned);
    // Backspace at the end removes the last digit and delete at the start removes the first, so
    // the unsigned filter let both keys act.
    EXPECT_EQ(Type("123", kEnd, kEnd, "\b"), "12");
    EXPECT_EQ(Type("123", 0, 0, "\x7F"), "23");
}

TEST_F(EditBoxTest, PastedTextGoesThroughTheFilterWithoutItsLineBreaks) {
    // Counts Enter callbacks so the test can show that pasting never triggers one.
    int enters = 0;
    box.SetEnterCallback([](CZR_ControlEditBox*, void* user) { ++*static_cast<int*>(user); },
                         &enters);
    struct Case {
        int mode;
        std::string pasted;
        std::string result;
    };
    // Pasted text has its line breaks and tabs dropped and then goes through the mode's filter;
    // for example "9ab\tc" loses the tab, and the 9 because an identifier cannot start with a
    // digit, leaving "abc".
    const Case cases[] = {
        {kZR_EditFilterUnsigned, "1a\n2\r3", "123"},
        {kZR_EditFilterIdentifier, "9ab\tc", "abc"},
        {kZR_EditFilterDecimal, "1.2.3", "1.23"},
        {kZR_EditFilterNone, "two\nlines", "twolines"},
    };
    for (const Case& c : cases) {
        box.SetFilterMode(c.mode);
        box.SetText("", false);
        tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
        tb::input::PasteText(c.pasted);
        harness.Pump();
        EXPECT_EQ(box.GetString(), c.result) << c.pasted;
    }
    EXPECT_EQ(enters, 0); // a pasted line break does not commit the field
}

TEST_F(EditBoxTest, ReturnEnterAndTabTellTheDialogTheFieldWasLeft) {
    box.SetNotifyDialog(&dialog);
    box.SetText("keep", false);
    tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
    tb::input::KeyPress(tb::input::kVK_Return, 13);
    tb::input::KeyPress(tb::input::kVK_ANSI_KeypadEnter, 3);
    harness.Pump();
    using Change = std::pair<tb::ControlRef, tb::ControlRef>;
    // Return and keypad Enter each report a change from the field to no control, without moving
    // focus or inserting text.
    EXPECT_EQ(dialog.changes, (std::vector<Change>{{{}, field}, {{}, field}}));
    EXPECT_EQ(box.GetString(), "keep"); // nothing inserted
    EXPECT_EQ(Focus(), field);

    tb::input::KeyPress(tb::input::kVK_Tab, 9);
    harness.Pump();
    // Tab reports the same change as a third entry and, unlike Return and Enter, is not consumed.
    EXPECT_EQ(dialog.changes.size(), 3u);
    EXPECT_EQ(Focus(), other); // the key went on to the standard handling
}

TEST_F(EditBoxTest, TabAndReturnRunTheSameActionWhicheverWasSetFirst) {
    int calls = 0;
    auto count = [](CZR_ControlEditBox*, void* user) { ++*static_cast<int*>(user); };
    box.SetNotifyDialog(&dialog);
    box.SetEnterCallback(count, &calls); // replaces the dialog for both keys
    tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
    tb::input::KeyPress(tb::input::kVK_Return, 13);
    tb::input::KeyPress(tb::input::kVK_Tab, 9);
    harness.Pump();
    // Once an Enter callback is set it handles both Return and Tab, and the dialog hears nothing.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(dialog.changes.empty());
}

TEST_F(EditBoxTest, AcceptedReturnRunsTheCallbackAndPassesTheKey) {
    int calls = 0;
    box.SetEnterCallback([](CZR_ControlEditBox*, void* user) { ++*static_cast<int*>(user); },
                         &calls);
    // The key filter Attach installed is read back from the field and called directly with
    // character 13, the one the Return press sends, so its result can be checked without event
    // delivery.
    tb::ControlKeyFilterProcPtr filter = nullptr;
    ASSERT_EQ(tb::GetControlData(field, 0, tb::kControlEditTextKeyFilterTag, &filter), tb::noErr);
    tb::SInt16 key = 36;
    tb::SInt16 ch = 13;
    tb::EventModifiers mods = 0;
    // By default Return is kept out of the field.
    EXPECT_EQ(filter(field, &key, &ch, &mods), tb::kControlKeyFilterBlockKey);
    box.SetAcceptReturn(true);
    // With SetAcceptReturn the filter lets the key through to the field.
    EXPECT_EQ(filter(field, &key, &ch, &mods), tb::kControlKeyFilterPassKey);
    box.SetFilterMode(kZR_EditFilterUnsigned); // restricted modes still block it
    EXPECT_EQ(filter(field, &key, &ch, &mods), tb::kControlKeyFilterBlockKey);
    // The callback ran on each of the three calls, whether the key was blocked or passed.
    EXPECT_EQ(calls, 3);
}

// A prior filter that refuses every key, so the test can tell whether it is back in place.
tb::ControlKeyFilterResult BlockEverything(tb::ControlRef, tb::SInt16*, tb::SInt16*,
                                           tb::EventModifiers*) {
    return tb::kControlKeyFilterBlockKey;
}

TEST_F(EditBoxTest, DestroyingTheBoxPutsThePreviousFilterBack) {
    tb::ControlKeyFilterProcPtr previous = &BlockEverything;
    tb::SetControlData(other, 0, tb::kControlEditTextKeyFilterTag, previous);
    auto second = std::make_unique<CZR_ControlEditBox>();
    // Attach replaces the second field's filter, keeping the one already there.
    ASSERT_TRUE(second->Attach(Code("eTwo"), &w, kUser));
    tb::ControlKeyFilterProcPtr now = nullptr;
    tb::GetControlData(other, 0, tb::kControlEditTextKeyFilterTag, &now);
    EXPECT_NE(now, previous);
    // Destroying the box puts the kept filter back.
    second.reset();
    tb::GetControlData(other, 0, tb::kControlEditTextKeyFilterTag, &now);
    EXPECT_EQ(now, previous);
    // Keys typed into the field after the box went never reach it.
    tb::SetKeyboardFocus(w, other, tb::kControlFocusNextPart);
    tb::input::TypeText("x");
    harness.Pump();
    // The restored filter blocks the typed x, so the field keeps the text it already had.
    EXPECT_EQ(tb::GetControlText(other), "Two");
}

// GetInt and GetFloat give 0 for unreadable text, while ReadInt and ReadDouble report success and
// write only when they read a number. Leading blanks and tabs and one sign are skipped, but a
// blank after the sign fails, as in "- 5". Reading stops at the first character that does not fit:
// "1.5e2" reads as integer 1 and double 150, and "-.25" has no integer digits, so only the double
// read succeeds.
TEST_F(EditBoxTest, NumbersReadLeadingSpacesASignAndDigits) {
    struct Case {
        const char* text;
        bool isInt;
        int integer;
        bool isDouble;
        double real;
    };
    const Case cases[] = {
        {"12abc", true, 12, true, 12},   {"", false, 0, false, 0},
        {"  -42", true, -42, true, -42}, {"+7", true, 7, true, 7},
        {"- 5", false, 0, false, 0},     {"abc", false, 0, false, 0},
        {"-.25", false, 0, true, -0.25}, {"1.5e2", true, 1, true, 150},
        {"\t 3 4", true, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box.SetText(c.text, false);
        EXPECT_EQ(box.GetInt(), c.integer);
        EXPECT_DOUBLE_EQ(box.GetFloat(), c.real);
        int integer = -999;
        EXPECT_EQ(box.ReadInt(&integer), c.isInt);
        EXPECT_EQ(integer, c.isInt ? c.integer : -999); // untouched when unreadable
        double real = -999;
        EXPECT_EQ(box.ReadDouble(&real), c.isDouble);
        EXPECT_DOUBLE_EQ(real, c.isDouble ? c.real : -999);
    }
    // Only the first 255 bytes count.
    std::string padded(255, ' ');
    padded += '7';
    box.SetText(padded.c_str(), false);
    // The digit is the 256th byte, past the part that is read, so only blanks are seen; ReadInt
    // accepts a null output here.
    EXPECT_FALSE(box.ReadInt(nullptr));
}

// IsTrue compares the whole text with true, ignoring case, so any space or other text around it
// fails.
TEST_F(EditBoxTest, IsTrueWantsTheWholeTextInAnyCase) {
    struct Case {
        const char* text;
        bool truth;
    };
    for (Case c : {Case{"TRUE", true}, Case{"true", true}, Case{"tRuE", true}, Case{" true", false},
                   Case{"true ", false}, Case{"", false}, Case{"1", false}}) {
        box.SetText(c.text, false);
        EXPECT_EQ(box.IsTrue(), c.truth) << c.text;
    }
}

TEST_F(EditBoxTest, TextAccessCutsToTheBufferAndFormats) {
    box.SetText("abcdef", false);
    char buffer[16] = "----";
    // A buffer of 4 holds three characters and the terminator, so "abcdef" is cut to "abc" and the
    // number copied is returned; a null buffer copies nothing.
    EXPECT_EQ(box.GetText(buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(box.GetText(nullptr, 4), 0);
    EXPECT_EQ(box.GetTextLength(), 6);
    int length = 0;
    // AllocText returns an owned copy of the whole text and stores its length.
    std::unique_ptr<char[]> copy = box.AllocText(&length);
    EXPECT_STREQ(copy.get(), "abcdef");
    EXPECT_EQ(length, 6);
    EXPECT_TRUE(box.AppendText("gh", false));
    EXPECT_EQ(box.GetString(), "abcdefgh");
    EXPECT_TRUE(box.SetInt(-12, false));
    EXPECT_EQ(box.GetString(), "-12");
    EXPECT_TRUE(box.SetFloat(3.7, 5, 0, false));
    // Width 5 with no decimals rounds 3.7 to 4 and pads on the left with spaces.
    EXPECT_EQ(box.GetString(), "    4");
    // A length-prefixed string: the first byte gives the count of characters that follow.
    EXPECT_TRUE(box.SetTextPascal(reinterpret_cast<const unsigned char*>("\x02hi"), false));
    EXPECT_EQ(box.GetString(), "hi");
    EXPECT_TRUE(box.SetTextFromStringId(987654, false)); // no such text: empty
    EXPECT_EQ(box.GetString(), "");

    // A box never attached has no field: GetText returns 0 with the buffer emptied, SetText fails
    // and GetString is empty.
    CZR_ControlEditBox unattached;
    EXPECT_EQ(unattached.GetText(buffer, 16), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(unattached.SetText("x", false));
    EXPECT_EQ(unattached.GetString(), "");
}

TEST_F(EditBoxTest, SelectionAlignmentAndFontReachTheField) {
    box.SetText("hello", false);
    EXPECT_TRUE(box.SelectAll());
    int start = -1;
    int end = -1;
    EXPECT_TRUE(box.GetSel(&start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    EXPECT_TRUE(box.SetSel(-3, 100000)); // pinned to the text
    EXPECT_TRUE(box.GetSel(&start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);

    struct Align {
        int given;
        tb::TextAlignment shown;
    };
    // Alignment values 0, 1 and 2 show as centre, left and right; any other value, such as 7,
    // falls back to left.
    for (Align a : {Align{0, tb::TextAlignment::Center}, Align{2, tb::TextAlignment::Right},
                    Align{1, tb::TextAlignment::Left}, Align{7, tb::TextAlignment::Left}}) {
        EXPECT_TRUE(box.SetAlignment(a.given));
        tb::TextAlignment now;
        tb::GetControlData(field, 0, tb::kControlEditTextTEHandleTag, &now);
        EXPECT_EQ(now, a.shown) << a.given;
    }

    CZR_Font font;
    ASSERT_TRUE(font.SetFamilyByName("Serif"));
    font.SetStyle(kZR_FontBold | kZR_FontItalic);
    font.SetSize(30);
    EXPECT_TRUE(box.SetFont(&font));
    tb::ControlFontStyleRec style;
    tb::GetControlFontStyle(field, &style);
    // The field gets font and face flags only; the test expects face 3 for the bold and italic
    // style set above, and no size flag even though a size was given.
    EXPECT_EQ(style.flags, tb::kControlUseFontMask | tb::kControlUseFaceMask);
    EXPECT_EQ(style.font, font.GetFamily());
    EXPECT_EQ(style.style, 3);
    // A null font is refused.
    EXPECT_FALSE(box.SetFont(nullptr));
}

} // namespace
} // namespace zr::ui_test
