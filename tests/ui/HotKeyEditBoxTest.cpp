/*
 * Drives a hot-key edit box attached to a field of a nib dialog through scripted key presses, and
 * checks that it records the key code, replaces the field text with the key's name and passes
 * Return and keypad Enter on to the dialog. SetUp must open the nib, create and show the dialog
 * and attach the box before the field is focused. Each scripted key is queued on the harness and
 * only takes effect when RunScript runs it. Further tests cover text reads into short buffers,
 * handing a field's own key filter back when the box is destroyed, and a box created in code.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlHotKeyEditBox.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Keys.h"

namespace zr::ui_test {
namespace {

constexpr int kUser = 62;

// A key filter that lets every key through. It is installed as a field's own filter so the test
// can tell whether attaching replaced it and destruction put it back.
tb::ControlKeyFilterResult NibFilter(tb::ControlRef, tb::SInt16*, tb::SInt16*,
                                     tb::EventModifiers*) {
    return tb::kControlKeyFilterPassKey;
}

// Builds the expected text through ZR_GetKeyName, so cases whose name is not spelled out compare
// against whatever that function produces.
std::string NameOf(uint16_t keyCode) {
    char name[kZR_KeyNameSize] = {};
    ZR_GetKeyName(keyCode, name);
    return name;
}

class HotKeyEditBoxTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolkit.Open("toolkit_tests")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&toolkit, "IDD_TOOLKIT_TEST", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        // Attaching needs the window of the created dialog; focusing the field is only queued, and
        // happens when a script runs.
        ASSERT_TRUE(box.Attach(Code("hKey"), &w, kUser));
        harness.Do([this] { tb::input::FocusField(*box.GetControlRef()); });
    }
    std::string Text() {
        char buffer[64];
        box.GetText(buffer, sizeof buffer);
        return buffer;
    }
    // Queues a quit behind the keys already scripted, then runs the harness until it reaches it,
    // so every queued key has been handled when this returns.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    CZR_Nib toolkit;
    CommandRecordingDialog dialog;
    tb::WindowRef w;
    CZR_ControlHotKeyEditBox box;
};

TEST_F(HotKeyEditBoxTest, EachKeyIsKeptByItsCodeAndShownByName) {
    struct Case {
        const char* name;
        tb::UInt32 keyCode;
        char16_t charCode;
        std::string shown;
        std::vector<std::string> heard; // what the window did with the key
    } cases[] = {
        {"a letter by its key, not its character", 1, u'S', "s", {}},
        {"Return still reaches the default button", tb::input::kVK_Return, 13, "Return", {"ok  "}},
        {"an arrow", tb::input::kVK_LeftArrow, 28, NameOf(tb::input::kVK_LeftArrow), {}},
        {"keypad Enter", tb::input::kVK_ANSI_KeypadEnter, 3, NameOf(76), {"ok  "}},
        {"a digit", 18, u'1', "1", {}},
    };
    // A letter is kept by its code, 1, and named "s" from that key, not from the 'S' character it
    // carried. Return and keypad Enter are also passed on to the dialog, which records "ok  ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands would otherwise pile up across iterations, and each case must see only what its
        // own key caused.
        dialog.commands.clear();
        harness.Key(c.keyCode, c.charCode);
        RunScript();
        EXPECT_EQ(box.GetKey(), int(c.keyCode));
        EXPECT_EQ(Text(), c.shown); // the whole text replaced, the key never typed
        EXPECT_EQ(dialog.commands, c.heard);
    }
}

TEST_F(HotKeyEditBoxTest, GetTextCutsToTheBuffer) {
    box.SetKey(tb::input::kVK_Return);
    char small[4];
    // "Return" has 6 characters; a 4-byte buffer takes 3 of them plus the terminator, and the
    // count returned is the 3 copied, not the full length.
    EXPECT_EQ(box.GetText(small, sizeof small), 3);
    EXPECT_STREQ(small, "Ret");
    EXPECT_EQ(box.GetTextLength(), 6);
    EXPECT_EQ(box.GetText(nullptr, 10), 0);
    ASSERT_TRUE(box.ClearText(true));
    EXPECT_EQ(box.GetTextLength(), 0);
    // Pascal string: the first byte is the length, 3, followed by the characters.
    const unsigned char pascal[] = "\x03"
                                   "Esc";
    ASSERT_TRUE(box.SetTextPascal(pascal, false));
    EXPECT_EQ(Text(), "Esc");
    ASSERT_TRUE(box.SelectAll());
    int start = -1, end = -1;
    ASSERT_TRUE(box.GetSel(&start, &end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 3));
}

TEST_F(HotKeyEditBoxTest, TheNibFieldGetsItsOwnFilterBackAndTypesAgain) {
    CZR_ControlHotKeyEditBox other;
    tb::ControlRef field;
    ASSERT_EQ(tb::CreateEditTextControl(w, tb::MakeRect(10, 200, 100, 22), "", false, true, nullptr,
                                        &field),
              tb::noErr);
    ASSERT_EQ(tb::SetControlID(field, tb::ControlID{Code("hTwo"), kUser}), tb::noErr);
    const tb::ControlKeyFilterProcPtr own = &NibFilter;
    ASSERT_EQ(tb::SetControlData(field, 0, tb::kControlEditTextKeyFilterTag, own), tb::noErr);
    {
        // While the box is attached, the field's filter is something other than its own. Leaving
        // this scope destroys the box, which must put the original filter back.
        CZR_ControlHotKeyEditBox captured;
        ASSERT_TRUE(captured.Attach(Code("hTwo"), &w, kUser));
        tb::ControlKeyFilterProcPtr now = nullptr;
        tb::GetControlData(field, 0, tb::kControlEditTextKeyFilterTag, &now);
        EXPECT_NE(now, own);
    }
    tb::ControlKeyFilterProcPtr restored = nullptr;
    tb::GetControlData(field, 0, tb::kControlEditTextKeyFilterTag, &restored);
    EXPECT_EQ(restored, own);
    // With the filter restored, key code 1 with character 's' is typed into the field as text
    // rather than captured.
    harness.Do([field] { tb::input::FocusField(field); }).Key(1, u's');
    RunScript();
    EXPECT_EQ(tb::GetControlText(field), "s"); // typed as text again
}

TEST_F(HotKeyEditBoxTest, AFieldMadeInCodeCapturesToo) {
    CZR_ControlHotKeyEditBox made;
    const tb::Rect bounds = tb::MakeRect(10, 230, 120, 22);
    ASSERT_TRUE(made.Create(&dialog, Code("hMad"), &bounds, "none"));
    EXPECT_EQ(made.GetLayoutHeight(), 16);
    // The second key replaces the first: code 13 is kept, and the text is that key's name, "w",
    // not "qw".
    harness.Do([&] { tb::input::FocusField(*made.GetControlRef()); }).Key(12, u'q').Key(13, u'w');
    RunScript();
    EXPECT_EQ(made.GetKey(), 13);
    char text[16];
    made.GetText(text, sizeof text);
    EXPECT_STREQ(text, "w");
}

} // namespace
} // namespace zr::ui_test
