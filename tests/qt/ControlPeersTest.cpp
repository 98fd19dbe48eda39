// Real input on the Qt peers of the button family, static text, link and edit box reaches the
// model as the right events, and a nib dialog with each kind lays out inside its bounds.
#include "platform/cf/CFBundle.h"
#include "platform/net/Browser.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Fonts.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/qt/QtTestWaits.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlUrl.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"
#include "ui/ZR_Nib.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

namespace zr::qt {
namespace {

// The ControlID number shared by every control the fixture looks up or attaches; the dialog also
// gets it from CreateFromNib, and OnCommand pairs it with the command code to find the sending
// control.
constexpr int kUser = 90;

// Records what reaches the dialog as short strings in `log`, so a test can compare the exact order
// of commands, focus changes and presses with a single list.
class PeerDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    // The command code is used as the control's signature, so the lookup finds the sender and logs
    // the value it holds after the model handled the click, e.g. "command bChk 1" once the check
    // box turned on.
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        tb::ControlRef c;
        tb::GetControlByID(*GetWindowRef(), tb::ControlID{command, kUser}, &c);
        log.push_back("command " + tb::FourCCString(command) + " " +
                      std::to_string(tb::GetControl32BitValue(c)));
        return true;
    }
    // Logs the new control first and the old one second; "null" stands for an absent side, so the
    // first click on the push button gives "changed bPsh null".
    bool OnControlChanged(tb::ControlRef now, tb::ControlRef before) override {
        log.push_back("changed " + Name(now) + " " + Name(before));
        return true;
    }
    // Logs every press reaching the dialog; the link test expects two, one from the link and one
    // from the static text.
    bool OnLButtonDown(int, int, tb::UInt32) override {
        log.push_back("press");
        return false;
    }
    // Draws a corner of its own, as the About box draws its picture.
    bool OnPaint() override {
        // The dialog window's port is swapped in for the 6×6 red square and the previous port is
        // put back afterwards, so later drawing still goes to whatever port was current; the paint
        // test reads pixel (2,2), inside this square.
        const tb::GrafPtr previous = tb::QDSwapPort(tb::GetWindowPort(*GetWindowRef()));
        tb::RGBForeColor(tb::RGBColor{0xFFFF, 0, 0});
        tb::PaintRect(tb::MakeRect(0, 0, 6, 6));
        tb::QDSwapPort(previous);
        ++paints;
        return true;
    }
    // Gives the control's four-character signature, or "null" when the control is null or its ID
    // can't be read.
    static std::string Name(tb::ControlRef c) {
        tb::ControlID id;
        return c && tb::GetControlID(c, &id) == tb::noErr ? tb::FourCCString(id.signature) : "null";
    }
    std::vector<std::string> log;
    int paints = 0;
};

// Each test starts with the nib dialog shown and active and every kind of control wrapped by a
// member object.
class ControlPeersTest : public ::testing::Test {
protected:
    // The order matters: the backend must run before the nib opens, the dialog must exist before
    // its controls can be attached, and the window must be active before input is sent.
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        // Kept so TearDown can restore the nib folder this test redirects.
        savedNibFolder = tb::GetNibResourceFolder();
        tb::SetNibResourceFolderForTesting(ZR_TEST_NIB_DIR);
        ASSERT_TRUE(nib.Open("qt_kinds")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_QT_KINDS", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        // Each member wraps the nib control whose signature Sigs gives it, under the shared ID
        // number.
        for (CZR_Control* control : std::initializer_list<CZR_Control*>{
                 &push, &check, &radio, &group, &text, &link, &field})
            ASSERT_TRUE(control->Attach(Code(Sigs().at(control)), &w, kUser));
        // Pumping before and after the wait lets showing and activation settle in the Qt event
        // loop.
        Pump();
        ASSERT_TRUE(WaitForActiveWindow(WindowPeer(w)));
        Pump();
    }
    // Clears the program runner the link test installs and restores the saved nib folder.
    void TearDown() override {
        net::SetProgramRunnerForTesting({});
        tb::SetNibResourceFolderForTesting(savedNibFolder);
    }
    // Keyed by pointer, so the layout test visits the controls in address order rather than in the
    // order listed here.
    std::map<CZR_Control*, const char*> Sigs() {
        return {{&push, "bPsh"}, {&check, "bChk"}, {&radio, "bRad"}, {&group, "bGrp"},
                {&text, "sTxt"}, {&link, "uLnk"},  {&field, "eFld"}};
    }
    // Tests pump after sending input, so queued Qt events reach the model before anything is
    // checked.
    static void Pump() { PumpEvents(6); }
    // Yields nullptr when the control's peer widget is not a T.
    template <class T> T* Peer(CZR_Control& control) {
        return dynamic_cast<T*>(ControlPeer(*control.GetControlRef()));
    }
    // The control that holds keyboard focus in the dialog window.
    tb::ControlRef Focus() {
        tb::ControlRef focus;
        tb::GetKeyboardFocus(w, &focus);
        return focus;
    }

    std::string savedNibFolder;
    CZR_Nib nib;
    PeerDialog dialog;
    tb::WindowRef w;
    CZR_ControlButton push;
    CZR_ControlCheckBox check;
    CZR_ControlRadioButton radio;
    CZR_ControlGroupBox group;
    CZR_ControlStaticText text;
    CZR_ControlUrl link;
    CZR_ControlEditBox field;
};

using Log = std::vector<std::string>;

// Clicks each button in turn. Each one logs its command and then a focus change from the
// previously clicked control; the radio button reports 0 because its value is left to its owner.
TEST_F(ControlPeersTest, ClicksReachTheDialogWithTheValueTheModelDecided) {
    QTest::mouseClick(Peer<QPushButton>(push), Qt::LeftButton);
    QTest::mouseClick(Peer<QCheckBox>(check), Qt::LeftButton);
    QTest::mouseClick(Peer<QRadioButton>(radio), Qt::LeftButton);
    Pump();
    EXPECT_EQ(dialog.log, (Log{"command bPsh 0", "changed bPsh null", "command bChk 1",
                               "changed bChk bPsh", "command bRad 0", "changed bRad bChk"}));
    // The widgets show the model: the check box on, the radio button left to its owner.
    EXPECT_TRUE(Peer<QCheckBox>(check)->isChecked());
    EXPECT_FALSE(Peer<QRadioButton>(radio)->isChecked());
    // Once the model itself sets the radio button, the widget shows it checked.
    radio.SetCheck(true, true);
    Pump();
    EXPECT_TRUE(Peer<QRadioButton>(radio)->isChecked());

    // A disabled button takes no click.
    push.Enable(false);
    Pump();
    // The log is cleared after disabling, so only the later click could add entries.
    dialog.log.clear();
    QTest::mouseClick(Peer<QPushButton>(push), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(dialog.log.empty());
}

// Runs the same checks on the nib button and on one made at run time inside the dialog.
TEST_F(ControlPeersTest, PushButtonsKeepTheValueTheirOwnerSetsAndStillFireTheirCommand) {
    CZR_ControlButton made;
    tb::Rect bounds = tb::MakeRect(150, 184, 100, 30);
    ASSERT_TRUE(made.Create(&dialog, Code("bMad"), &bounds, "Made"));
    for (CZR_ControlButton* button : {&push, &made}) {
        EXPECT_FALSE(button->GetCheck());
        button->SetCheck(true, true);
        EXPECT_TRUE(button->GetCheck());
        button->Toggle(false);
        EXPECT_FALSE(button->GetCheck());
        button->Toggle(true);
        EXPECT_TRUE(button->GetCheck());
    }
    Pump();
    // The click reports 1, the value set by Toggle(true), and the value stays the same after the
    // click.
    QTest::mouseClick(Peer<QPushButton>(push), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.log.empty(); }));
    // The click reaches the dialog and leaves the value to the owner.
    EXPECT_EQ(dialog.log.front(), "command bPsh 1");
    EXPECT_TRUE(push.GetCheck());
}

TEST_F(ControlPeersTest, ADialogDrawsItsContentWhenItComesOnScreen) {
    // Painting goes through the event loop, so both the paint count and the red pixel are waited
    // for.
    ASSERT_TRUE(WaitUntil([&] { return dialog.paints > 0; }));
    ASSERT_TRUE(WaitUntil(
        [&] { return ContentPeer(w)->grab().toImage().pixelColor(2, 2) == QColor(255, 0, 0); }));
}

TEST_F(ControlPeersTest, SettersShowInTheWidgets) {
    ASSERT_TRUE(push.SetText("Go", true));
    ASSERT_TRUE(group.SetText("Options", true));
    ASSERT_TRUE(text.SetInt(-5, true));
    // The value 2.5 shows as "2.5" in the line edit.
    ASSERT_TRUE(field.SetFloat(2.5, 0, 1, true));
    Pump();
    EXPECT_EQ(Peer<QPushButton>(push)->text(), "Go");
    EXPECT_EQ(Peer<QGroupBox>(group)->title(), "Options");
    EXPECT_EQ(Peer<QLabel>(text)->text(), "-5");
    EXPECT_EQ(Peer<QLineEdit>(field)->text(), "2.5");
    // The link's label is underlined and magenta, while static text stays plain.
    auto* label = Peer<QLabel>(link);
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_FALSE(Peer<QLabel>(text)->font().underline());
    EXPECT_TRUE(dialog.log.empty()); // setters never notify
}

// Traced: "1a_2 b-" loses the leading digit, the space and the hyphen, leaving "a_2b".
TEST_F(ControlPeersTest, TypingGoesThroughTheIdentifierFilter) {
    field.SetFilterMode(kZR_EditFilterIdentifier);
    auto* edit = Peer<QLineEdit>(field);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Focus() == *field.GetControlRef(); }));
    QTest::keyClicks(edit, "1a_2 b-");
    Pump();
    EXPECT_EQ(field.GetString(), "a_2b");
    EXPECT_EQ(edit->text(), "a_2b");
    // Editing keys pass: backspace, then left arrow and a digit in the middle.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "9");
    Pump();
    EXPECT_EQ(field.GetString(), "a_92");
    // The user's selection is the model's: typing replaces it.
    edit->setSelection(0, 2);
    Pump();
    QTest::keyClicks(edit, "7"); // would start the identifier with a digit
    QTest::keyClicks(edit, "Z");
    Pump();
    EXPECT_EQ(field.GetString(), "Z92");
}

// The unsigned filter keeps only the digits of "12ab\n3", so the field reads "123".
TEST_F(ControlPeersTest, PastingGoesThroughTheFilterToo) {
    field.SetFilterMode(kZR_EditFilterUnsigned);
    auto* edit = Peer<QLineEdit>(field);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Focus() == *field.GetControlRef(); }));
    QApplication::clipboard()->setText("12ab\n3");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(field.GetString(), "123");
    EXPECT_EQ(edit->text(), "123");
    EXPECT_TRUE(dialog.log.empty()); // the pasted line break commits nothing
}

// With the field notifying the dialog, Return and Enter each log "changed null eFld" (no new
// control, the field as the old one) and leave the text as typed; Tab then moves focus to eTwo and
// adds a third entry.
TEST_F(ControlPeersTest, ReturnAndTabCommitTheFieldAndTabMovesOn) {
    field.SetNotifyDialog(&dialog);
    auto* edit = Peer<QLineEdit>(field);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Focus() == *field.GetControlRef(); }));
    QTest::keyClicks(edit, "v");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    Pump();
    EXPECT_EQ(dialog.log, (Log{"changed null eFld", "changed null eFld"}));
    EXPECT_EQ(field.GetString(), "v");
    QTest::keyClick(edit, Qt::Key_Tab);
    tb::ControlRef two;
    tb::GetControlByID(w, tb::ControlID{Code("eTwo"), kUser}, &two);
    ASSERT_TRUE(WaitUntil([&] { return Focus() == two; }));
    EXPECT_EQ(dialog.log.size(), 3u);
}

TEST_F(ControlPeersTest, PressingTheLinkOpensItsUrlThroughTheOpener) {
    std::vector<std::vector<std::string>> runs;
    // Captures the argument list instead of launching a program.
    net::SetProgramRunnerForTesting([&](const std::vector<std::string>& argv) {
        runs.push_back(argv);
        return true;
    });
    // The ';' and '?' in the URL must arrive inside one last argument, not split.
    ASSERT_TRUE(link.SetURL("https://example.org/?q=a;b"));
    // A press and release on the link opens it exactly once; the press on static text opens
    // nothing, but both presses reach the dialog.
    QTest::mousePress(Peer<QLabel>(link), Qt::LeftButton);
    QTest::mouseRelease(Peer<QLabel>(link), Qt::LeftButton);
    QTest::mousePress(Peer<QLabel>(text), Qt::LeftButton);
    Pump();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].back(), "https://example.org/?q=a;b"); // one argument, no shell
    EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "press"), 2);
    EXPECT_EQ(Peer<QLabel>(link)->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ControlPeersTest, ButtonsShowTheirIcons) {
    namespace fs = std::filesystem;
    // A bundle in the test's private root holds the icon under Contents/Resources.
    fs::path bundle = test::isolatedRoot() / "Icons.app";
    fs::create_directories(bundle / "Contents/Resources/English.lproj");
    fs::copy_file(fs::path(ZR_TEST_ICON_DIR) / "1000.png", bundle / "Contents/Resources/1000.png",
                  fs::copy_options::overwrite_existing);
    cf::setMainBundleFolder(bundle.string() + "/");
    EXPECT_TRUE(push.SetIcon(1000, 0));
    EXPECT_TRUE(radio.SetIcon(1000, 0));
    // The bundle folder is reset before pumping, yet both icons still show, so SetIcon took the
    // image while the bundle was set.
    cf::setMainBundleFolder("");
    Pump();
    EXPECT_FALSE(Peer<QPushButton>(push)->icon().isNull());
    EXPECT_FALSE(Peer<QRadioButton>(radio)->icon().isNull());
}

TEST_F(ControlPeersTest, FontObjectMeasuresWithTheProgramsFonts) {
    ASSERT_NE(tb::GetFontEngine(), nullptr);
    CZR_Font font;
    font.SetSize(40);
    EXPECT_GT(font.GetAscent(), font.GetDescent());
    EXPECT_GE(font.GetHeight(), 30);
    // The minus one makes this hold whenever W advances at least as far as i.
    EXPECT_GT(font.GetGlyphAdvance('W'), font.GetGlyphAdvance('i') - 1);
    EXPECT_GT(font.GetGlyphWidth('W'), 0);
    font.SetSize(10);
    EXPECT_LT(font.GetHeight(), 20);
    // A family that can't be found is reported as failure.
    EXPECT_FALSE(font.SetFamilyByName("No Such Family Anywhere"));
}

TEST_F(ControlPeersTest, NibDialogWithEveryKindLaysOutInsideItsBounds) {
    QWidget* content = ContentPeer(w);
    // The screenshot is saved so a failing layout can be inspected.
    QImage shot = content->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString((test::isolatedRoot() / "kinds.png").string()));
    // The background is sampled near the bottom-right corner, a spot no control is expected to
    // cover.
    QColor background = shot.pixelColor(shot.width() - 2, shot.height() - 2);
    for (auto [control, sig] : Sigs()) {
        SCOPED_TRACE(sig);
        tb::Rect r;
        tb::GetControlBounds(*control->GetControlRef(), &r);
        QWidget* peer = ControlPeer(*control->GetControlRef());
        ASSERT_NE(peer, nullptr);
        EXPECT_TRUE(peer->isVisible());
        // Mapping the widget's origin to the content gives its position there even when it sits
        // inside another widget, so it can be compared with the nib bounds.
        QRect inContent(peer->mapTo(content, QPoint(0, 0)), peer->size());
        EXPECT_EQ(inContent, QRect(r.left, r.top, r.Width(), r.Height()));
        EXPECT_TRUE(content->rect().contains(inContent));
        // The widget needs no more room than the nib gives it.
        QSize needed = peer->minimumSizeHint();
        EXPECT_LE(needed.width(), r.Width());
        EXPECT_LE(needed.height(), r.Height());
        // And it drew something there.
        bool drawn = false;
        // The scan stops at the first pixel that differs from the background.
        for (int y = r.top; y < r.bottom && !drawn; ++y) {
            for (int x = r.left; x < r.right && !drawn; ++x)
                drawn = shot.pixelColor(x, y) != background;
        }
        EXPECT_TRUE(drawn);
    }
}

} // namespace
} // namespace zr::qt
