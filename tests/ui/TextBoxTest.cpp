/*
 * Tests a text box that puts a text object inside a user-pane control. It checks the box's
 * read-only rules, how its setters and appends treat the selection, where hiding and showing place
 * the text frame, how C strings are decoded, and how drawing and disposal behave. The fixture
 * creates a dialog and a box in fixed bounds with the text "ab". Each test then drives the box and
 * reads the text object back through the toolbox text calls.
 */
#include "DialogTestSupport.h"

#include "foundation/ZR_CFString.h"
#include "platform/cf/TextEncoding.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_ControlTextBox.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

class TextBoxTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        ASSERT_TRUE(box.Create(&dialog, Code("text"), &bounds, "ab"));
    }
    // Reads the whole text as UTF-16. A failed read is recorded as a test failure, not an abort,
    // and yields whatever was read.
    std::u16string Text() {
        std::u16string text;
        EXPECT_EQ(tb::TXNGetData(box.GetTextObject(), &text), tb::noErr);
        return text;
    }
    // Simulates typing into the text object. It returns false when the object refuses the input,
    // as a read-only one does.
    bool Type(const std::u16string& text) {
        return tb::input::TypeIntoTextObject(box.GetTextObject(), text);
    }
    CZR_Dialog dialog;
    tb::Rect bounds = tb::MakeRect(10, 20, 200, 100);
    CZR_ControlTextBox box;
};

TEST_F(TextBoxTest, CreatedBoxRefusesTypingButTakesNewText) {
    EXPECT_EQ(Text(), u"ab");
    EXPECT_FALSE(Type(u"x"));
    EXPECT_EQ(Text(), u"ab");
    // SetText changes the text even though typing is refused.
    EXPECT_TRUE(box.SetText("new", true));
    EXPECT_EQ(Text(), u"new");
    EXPECT_TRUE(tb::TXNIsReadOnly(box.GetTextObject()));
    EXPECT_EQ(tb::GetControlKind(*box.GetControlRef()), tb::ControlKind::UserPane);
    EXPECT_TRUE(tb::TXNIsFocused(box.GetTextObject()));
}

TEST_F(TextBoxTest, ReadOnlyStateSurvivesTheSetters) {
    struct Step {
        bool readOnly;
        bool typingWorks;
    } steps[] = {{false, true}, {true, false}, {false, true}};
    for (const Step& s : steps) {
        ASSERT_TRUE(box.SetReadOnly(s.readOnly));
        EXPECT_TRUE(box.SetText("base", false));
        EXPECT_TRUE(box.AppendText("+", false));
        EXPECT_EQ(Type(u"!"), s.typingWorks) << s.readOnly;
        // The typed "!" lands at offset 0, so after SetText and AppendText with false the
        // insertion point is at the start.
        EXPECT_EQ(Text(), s.typingWorks ? u"!base+" : u"base+");
    }
}

TEST_F(TextBoxTest, AppendShowsTheStartOfTheText) {
    ASSERT_TRUE(box.SetReadOnly(false));
    // Puts the caret after "ab" and scrolls to it, so the append must move both the selection and
    // the view back to 0.
    ASSERT_TRUE(tb::TXNSetSelection(box.GetTextObject(), 2, 2) == tb::noErr);
    tb::TXNShowSelection(box.GetTextObject());
    EXPECT_TRUE(box.AppendText("cd", true));
    EXPECT_EQ(Text(), u"abcd");
    // Seeded with 9 so the checks prove TXNGetSelection wrote both ends.
    tb::UInt32 start = 9, end = 9;
    tb::TXNGetSelection(box.GetTextObject(), &start, &end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(tb::TXNShownOffset(box.GetTextObject()), 0u);
}

TEST_F(TextBoxTest, HideAndShowPutTheTextBackInItsFrameOfCreation) {
    const tb::Rect creation = tb::TXNGetFrameBounds(box.GetTextObject());
    EXPECT_EQ(creation, bounds);
    EXPECT_TRUE(box.Hide());
    EXPECT_EQ(tb::TXNGetFrameBounds(box.GetTextObject()), (tb::Rect{-1000, -1000, 0, 0}));
    // Show places the text back in its creation frame, not at the pane's new position.
    EXPECT_TRUE(box.Move(100, 100)); // the text frame does not follow the pane
    EXPECT_TRUE(box.Show(true));
    EXPECT_EQ(tb::TXNGetFrameBounds(box.GetTextObject()), creation);
    EXPECT_TRUE(box.Show(false));
    EXPECT_EQ(tb::TXNGetFrameBounds(box.GetTextObject()), (tb::Rect{-1000, -1000, 0, 0}));
}

TEST_F(TextBoxTest, TextComesInTheFrameworkEncoding) {
    // The C-string encoding is global to the framework, so it is saved here and set back at the
    // end.
    const CFStringEncoding saved = ZR_GetCStringEncoding();
    EXPECT_TRUE(box.SetText("caf\xc3\xa9", false)); // UTF-8 by default
    EXPECT_EQ(Text(), u"caf\u00e9");
    ASSERT_TRUE(ZR_SetCStringEncoding(kCFStringEncodingMacRoman));
    EXPECT_TRUE(box.SetText("caf\x8e", false)); // é in MacRoman
    EXPECT_EQ(Text(), u"caf\u00e9");
    // AppendText decodes in the current encoding too, so one MacRoman byte adds one é.
    EXPECT_TRUE(box.AppendText("\x8e", false));
    EXPECT_EQ(Text(), u"caf\u00e9\u00e9");
    ASSERT_TRUE(ZR_SetCStringEncoding(saved));
}

TEST_F(TextBoxTest, DrawingPaintsTheFrameWhite) {
    tb::WindowRef w = *dialog.GetWindowRef();
    tb::GrafPtr port = tb::GetWindowPort(w);
    // Paints the whole window black first, so white pixels can only come from the box.
    tb::GrafPtr saved = tb::QDSwapPort(port);
    tb::ForeColor(tb::blackColor);
    tb::PaintRect(tb::MakeRect(0, 0, 400, 300));
    tb::SetPort(saved);
    // SetText with true is the only drawing step after the black fill, so it is what paints the
    // frame white.
    EXPECT_TRUE(box.SetText("x", true));
    EXPECT_EQ(tb::GetPixel32(port, 15, 25), 0xFFFFFFFFu); // inside the frame
    EXPECT_EQ(tb::GetPixel32(port, 5, 5), 0xFF000000u);   // outside
}

// Uses its own harness and dialog so the box can be destroyed inside a block while the dialog
// lives on.
TEST(TextBoxLife, DestroyingTheBoxDisposesItsTextObject) {
    tb::TestHarness harness;
    CZR_Dialog dialog;
    ASSERT_TRUE(dialog.Create(0, 0, 200, 100, 0, nullptr, 1));
    tb::TXNObject object;
    {
        CZR_ControlTextBox box;
        const tb::Rect bounds = tb::MakeRect(0, 0, 50, 50);
        ASSERT_TRUE(box.Create(&dialog, Code("tbox"), &bounds, "gone"));
        // The handle is copied out so it can be checked after the box is destroyed.
        object = box.GetTextObject();
        EXPECT_TRUE(tb::TXNIsValid(object));
    }
    EXPECT_FALSE(tb::TXNIsValid(object));
    EXPECT_EQ(tb::TXNSetData(object, u"late"), tb::errTextObjectNotFound);
}

} // namespace
} // namespace zr::ui_test
