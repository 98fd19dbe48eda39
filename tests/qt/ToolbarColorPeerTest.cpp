// The Qt peers show a toolbar's buttons (check, icon, enabling, help tag as tooltip) and a colour
// button's swatch as the model holds them, and clicks on them reach the owning dialog.
#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtServices.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Services.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_ControlColorButton.h"
#include "ui/ZR_ControlToolbar.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Nib.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <gtest/gtest.h>

namespace zr::qt {
namespace {

// Stands in as the owning dialog: each command that reaches it is kept as its four-character
// string, in arrival order, so a test can compare the whole list of clicks that got through;
// returning true reports the command as handled.
class RecordingDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        commands.push_back(tb::FourCCString(command));
        return true;
    }
    std::vector<std::string> commands;
};

class ToolbarColorPeerTest : public ::testing::Test {
protected:
    // Builds a throwaway application bundle whose Resources hold icon 1000 and an English string
    // for 4100, makes it the main bundle, then builds IDD_TEST_TOOLBAR from the test nib folder;
    // AddIcon(1000, 0) and SetItemHelp(..., 4100) later look these up.
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        namespace fs = std::filesystem;
        const fs::path resources = dir.path() / "Peers.app/Contents/Resources";
        fs::create_directories(resources);
        fs::copy_file(fs::path(ZR_TEST_ICON_DIR) / "1000.png", resources / "1000.png");
        ASSERT_TRUE(test::writeFile(resources / "English.lproj/Localizable.strings",
                                    "\"4100\" = \"Save the project\";\n"));
        cf::setMainBundleFolder((dir.path() / "Peers.app").string() + "/");
        // The nib folder is process-wide, so the previous one is kept for TearDown to put back.
        savedNibFolder = tb::GetNibResourceFolder();
        tb::SetNibResourceFolderForTesting(ZR_TEST_NIB_DIR);
        ASSERT_TRUE(nib.Open("qt_toolbar")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_TOOLBAR", nullptr, 0));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        Pump();
    }
    void TearDown() override {
        // Reinstalls the Qt services, so the colour picker that the colour button test replaces
        // does not carry into later tests.
        InstallQtServices();
        cf::setMainBundleFolder("");
        tb::SetNibResourceFolderForTesting(savedNibFolder);
    }
    static void Pump() { PumpEvents(6); }
    // The dynamic_cast gives null when the widget is not a T, which the tests assert against
    // before use.
    template <class T> T* Peer(CZR_Control& control) {
        return dynamic_cast<T*>(ControlPeer(*control.GetControlRef()));
    }
    // The colour in the middle of the button's image.
    static QColor Shown(QToolButton* button) {
        // An empty icon gives a null image and then an invalid QColor, which matches no expected
        // colour.
        const QImage image = button->icon().pixmap(QSize(30, 20)).toImage();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }

    test::TempDir dir;
    std::string savedNibFolder;
    CZR_Nib nib;
    RecordingDialog dialog;
    tb::WindowRef w;
};

TEST_F(ToolbarColorPeerTest, ToolbarButtonsShowTheModel) {
    CZR_ControlToolbar toolbar;
    ASSERT_TRUE(toolbar.Init(w));
    // Icon index 0 goes to the first button only; the -1 given to the other two leaves them
    // without an icon, as the isNull check on the save button's peer shows.
    ASSERT_TRUE(toolbar.AddIcon(1000, 0));
    ASSERT_TRUE(toolbar.AddButton("", tb::FourCC("new "), 0, false, false));
    ASSERT_TRUE(toolbar.AddButton("", tb::FourCC("save"), -1, false, false));
    ASSERT_TRUE(toolbar.AddButton("", tb::FourCC("mExp"), -1, false, false));
    ASSERT_TRUE(toolbar.SetItemCheck(tb::FourCC("save"), true));
    toolbar.EnableItem(tb::FourCC("mExp"), false);
    // Help tag 4100 is looked up in the bundle's Localizable.strings and becomes the save button's
    // tooltip; a button given none keeps an empty tooltip.
    toolbar.SetItemHelp(tb::FourCC("save"), 4100);
    Pump();
    auto* newPeer = Peer<QRadioButton>(toolbar.FindItem(tb::FourCC("new "))->button);
    auto* savePeer = Peer<QRadioButton>(toolbar.FindItem(tb::FourCC("save"))->button);
    auto* buildPeer = Peer<QRadioButton>(toolbar.FindItem(tb::FourCC("mExp"))->button);
    ASSERT_TRUE(newPeer && savePeer && buildPeer);
    EXPECT_FALSE(newPeer->icon().isNull());
    EXPECT_TRUE(savePeer->icon().isNull());
    EXPECT_FALSE(newPeer->isChecked());
    EXPECT_TRUE(savePeer->isChecked());
    EXPECT_EQ(savePeer->toolTip(), "Save the project");
    EXPECT_TRUE(newPeer->toolTip().isEmpty());
    EXPECT_TRUE(savePeer->isEnabled());
    EXPECT_FALSE(buildPeer->isEnabled());

    // A click sends the button's code; the check stays where the owner put it.
    QTest::mouseClick(newPeer, Qt::LeftButton);
    Pump();
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"new "}));
    EXPECT_FALSE(newPeer->isChecked());
    EXPECT_TRUE(savePeer->isChecked());
}

TEST_F(ToolbarColorPeerTest, ColourButtonShowsItsSwatchAndTheColourPicked) {
    CZR_ControlColorButton button;
    tb::WindowRef window = w;
    ASSERT_TRUE(button.Attach(tb::FourCC("cClr"), &window, 0));
    // The colour integer keeps red in its low byte: 0x0000FF shows as QColor(255, 0, 0).
    button.SetColor(0x0000FF, true);
    Pump();
    auto* peer = Peer<QToolButton>(button);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(Shown(peer), QColor(255, 0, 0));

    // The picker ignores its prompt and starting colour, answers RGB (0, 0x8000, 0xFFFF) and
    // returns true as if the user accepted.
    tb::SetColorPickerService([](const std::string&, const tb::RGBColor&, tb::RGBColor* out) {
        *out = tb::RGBColor{0, 0x8000, 0xFFFF};
        return true;
    });
    QTest::mouseClick(peer, Qt::LeftButton);
    Pump();
    // The 16-bit channels come back as 8-bit values, with green 0x8000 ending as 0x7F and blue
    // 0xFFFF as 0xFF; with red in the low byte that reads 0xFF7F00.
    EXPECT_EQ(button.GetColor(), 0xFF7F00u);
    EXPECT_EQ(Shown(peer), QColor(0, 127, 255));
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"cClr"}));

    // After ReleaseSwatch the peer is left with no icon at all.
    button.ReleaseSwatch();
    Pump();
    EXPECT_TRUE(peer->icon().isNull());
}

} // namespace
} // namespace zr::qt
