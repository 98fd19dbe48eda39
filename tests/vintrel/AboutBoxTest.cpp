// The About box and the splash window: their picture, the version drawn into it, the copy to the
// window and the click that ends the About box.
#include "authoring/ZR_AboutBox.h"
#include "foundation/ZR_SpecialFolders.h"
#include "media/ZR_PngImage.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Nib.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;

// The program's picture 'GfXX' 128.
constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 180;

// The major number is written as it is, and the minor number is padded to three digits: (10, 5)
// gives "Version 10.005".
TEST(VersionText, TheMinorNumberHasThreeDigits) {
    struct Case {
        int major;
        int minor;
        const char* text;
    };
    const Case cases[] = {
        {1, 7, "Version 1.007"},
        {2, 0, "Version 2.000"},
        {1, 123, "Version 1.123"},
        {10, 5, "Version 10.005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZR_FormatVersionText(c.major, c.minor), c.text);
}

// One recorded draw call: the port drawn into, the pen position, the text, the size and the font.
struct DrawnText {
    tb::GrafPtr port;
    tb::Point pen;
    std::string text;
    int size = 0;
    int font = -1;
};

class PictureWindowTest : public testing::Test {
protected:
    PictureWindowTest() {
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        // Every text draw goes into `drawn` instead of being rendered, so tests can check where
        // and how the version was written.
        tb::SetTextRenderer({[this](tb::GrafPtr port, tb::Point pen, const std::string& text,
                                    const tb::TextStyle& style) {
                                 drawn.push_back({port, pen, text, style.size, style.font});
                             },
                             nullptr});
    }
    // Removes the renderer, whose lambda holds `this`, before the fixture is destroyed.
    ~PictureWindowTest() override { tb::SetTextRenderer({}); }

    // A picture of the given size and colour among the bundle's resources.
    static void WritePicture(const std::string& name, int width, int height, uint8_t red) {
        // Only the first byte of each RGB triple is set, so each pixel reads 0xRR0000. With 0xA0
        // that gives the 0xA00000 the splash test looks for.
        std::vector<unsigned char> rgb(size_t(width * height * 3), 0);
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = red;
        const std::string path = ZR_GetResourcesFolder().text + name;
        ASSERT_TRUE(ZR_SavePng(width, height, rgb.data(), path.c_str(), nullptr, 0));
    }
    static tb::Rect Bounds(tb::GWorldPtr world) { return tb::GetPortBounds(world); }
    // A click in the middle of the dialog's window, once the window is there.
    void ClickInside(CZR_Dialog& dialog) {
        // The click is queued, so it runs only once the modal run has made the window. The point
        // is built vertical first: the middle of top and bottom, then of left and right.
        harness.Do([this, &dialog] {
            tb::WindowRef window = *dialog.GetWindowRef();
            ASSERT_TRUE(tb::IsWindowVisible(window));
            tb::Rect content;
            tb::GetWindowBounds(window, tb::kWindowContentRgn, &content);
            harness.MouseDown(window, tb::Point{short((content.top + content.bottom) / 2),
                                                short((content.left + content.right) / 2)});
        });
    }

    tb::TestHarness harness;
    std::vector<DrawnText> drawn;
};

TEST_F(PictureWindowTest, TheAboutBoxDrawsItsVersionOnThePictureAndAClickEndsIt) {
    ZR_ABOUTINFO info;
    info.resourceId = 128;
    info.versionMajor = 1;
    info.versionMinor = 7;
    info.textX = 10;
    info.textY = 40;
    CZR_AboutBox about(info);
    ClickInside(about);
    // Only the queued click ends the run, which answers 'ok  '. No steps may be left, and no
    // window may remain open.
    EXPECT_EQ(about.DoModal(ZR_GetMainNib(), "IDD_ABOUT", tb::WindowRef{}, 0),
              int(tb::FourCC("ok  ")));
    EXPECT_EQ(harness.PendingSteps(), 0u);
    EXPECT_TRUE(tb::GetWindowList().empty());

    ASSERT_TRUE(about.GetBuffer());
    // The buffer is still there after the modal run ends, and it has the size of the picture.
    const tb::Rect bounds = Bounds(about.GetBuffer());
    EXPECT_EQ(bounds.Width(), kPictureWidth);
    EXPECT_EQ(bounds.Height(), kPictureHeight);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Version 1.007");
    // The version is drawn once into the off-screen buffer, not into the window. It is placed at
    // textX and textY, in size 10 of the system font.
    EXPECT_EQ(drawn[0].port, about.GetBuffer());
    EXPECT_EQ(drawn[0].pen.h, 10);
    EXPECT_EQ(drawn[0].pen.v, 40);
    EXPECT_EQ(drawn[0].size, 10);
    EXPECT_EQ(drawn[0].font, tb::kFontIDSystem);
}

TEST_F(PictureWindowTest, ThePictureComesFromTheNamedFileElseFromTheResource) {
    // A 7 by 5 picture, whose size differs from the resource's 360 by 180, so the test can tell
    // which one was loaded.
    WritePicture("small.png", 7, 5, 0xC0);
    ASSERT_TRUE(zr::test::writeFile(ZR_GetResourcesFolder().text + "broken.png", "not a picture"));
    ASSERT_TRUE(zr::test::writeFile(ZR_GetResourcesFolder().text + "empty.png", ""));
    struct Case {
        const char* name;
        const char* file;
        int resourceId;
        bool built;
        int width;
        int height;
    };
    // A missing file and an empty file both fall back to the resource. A file that exists but is
    // not a picture makes creation fail outright, and so does a missing resource.
    const Case cases[] = {
        {"no file name: the resource", "", 128, true, kPictureWidth, kPictureHeight},
        {"a named file", "small.png", 128, true, 7, 5},
        {"a missing file: the resource", "missing.png", 128, true, kPictureWidth, kPictureHeight},
        {"an empty file: the resource", "empty.png", 128, true, kPictureWidth, kPictureHeight},
        {"a file that is no picture", "broken.png", 128, false, 0, 0},
        {"no such resource", "", 129, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZR_ABOUTINFO info;
        info.resourceId = c.resourceId;
        info.pictureFile = c.file;
        CZR_AboutBox about(info);
        EXPECT_EQ(about.CreateFromNib(ZR_GetMainNib(), "IDD_ABOUT", tb::WindowRef{}, 0), c.built);
        ASSERT_EQ(bool(about.GetBuffer()), c.built);
        if (c.built) {
            EXPECT_EQ(Bounds(about.GetBuffer()).Width(), c.width);
            EXPECT_EQ(Bounds(about.GetBuffer()).Height(), c.height);
        }
        // Destroy is called in every case, so no window is left over for the next case.
        about.Destroy();
    }
}

// Resource 129 does not exist, so no buffer is made and no text is drawn, yet a click still ends
// the box.
TEST_F(PictureWindowTest, AnAboutBoxWithoutPictureStillEndsOnAClick) {
    ZR_ABOUTINFO info;
    info.resourceId = 129;
    CZR_AboutBox about(info);
    ClickInside(about);
    EXPECT_EQ(about.DoModal(ZR_GetMainNib(), "IDD_ABOUT", tb::WindowRef{}, 0),
              int(tb::FourCC("ok  ")));
    EXPECT_FALSE(about.GetBuffer());
    EXPECT_TRUE(drawn.empty());
}

// Escape, Return and Enter end the box as a click does; other keys leave it up.
TEST_F(PictureWindowTest, TheKeysThatAnswerABoxEndTheAboutBox) {
    for (tb::UInt32 key :
         {tb::input::kVK_Escape, tb::input::kVK_Return, tb::input::kVK_ANSI_KeypadEnter}) {
        SCOPED_TRACE(key);
        ZR_ABOUTINFO info;
        info.resourceId = 128;
        CZR_AboutBox about(info);
        // The 'a' key comes first and must leave the box up. Then the answer key ends it, so no
        // steps may remain.
        harness.Key(0, u'a').Key(key, 0);
        EXPECT_EQ(about.DoModal(ZR_GetMainNib(), "IDD_ABOUT", tb::WindowRef{}, 0),
                  int(tb::FourCC("ok  ")));
        EXPECT_EQ(harness.PendingSteps(), 0u);
        EXPECT_TRUE(tb::GetWindowList().empty());
    }
}

TEST_F(PictureWindowTest, TheSplashPaintsItsPictureIntoTheWindowAndRefusesToClose) {
    WritePicture("splash.png", 12, 8, 0xA0);
    ZR_SPLASHINFO info;
    info.versionMajor = 1;
    info.versionMinor = 7;
    info.textX = 10;
    info.textY = 40;
    info.pictureFile = "splash.png";
    auto splash = std::make_unique<CZR_SplashWindow>(info);
    // Constructing the splash makes it the current one at once, before any window exists.
    EXPECT_EQ(CZR_SplashWindow::GetCurrent(), splash.get());
    ASSERT_TRUE(splash->CreateFromNib(ZR_GetMainNib(), "IDD_SPLASH", tb::WindowRef{}, 0));
    ASSERT_TRUE(splash->GetBuffer());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Version 1.007");

    splash->Show(true);
    tb::GrafPtr port = tb::GetWindowPort(*splash->GetWindowRef());
    // Before OnPaint the window does not yet show the picture's red at (3, 3).
    EXPECT_NE(tb::GetPixel32(port, 3, 3) & 0xFFFFFF, 0xA00000u);
    // Painting copies the 12 by 8 picture, so (3, 3) and (11, 7) turn red while (12, 8), just
    // outside it, does not.
    splash->OnPaint();
    EXPECT_EQ(tb::GetPixel32(port, 3, 3) & 0xFFFFFF, 0xA00000u);
    EXPECT_EQ(tb::GetPixel32(port, 11, 7) & 0xFFFFFF, 0xA00000u);
    // Outside the picture the window is left as it was.
    EXPECT_NE(tb::GetPixel32(port, 12, 8) & 0xFFFFFF, 0xA00000u);

    // OnClose refuses the close.
    EXPECT_FALSE(splash->OnClose());
    splash->Destroy();
    splash.reset();
    // Destroying the splash object clears the current splash.
    EXPECT_EQ(CZR_SplashWindow::GetCurrent(), nullptr);
}

// With nothing in ZR_SPLASHINFO, the splash uses the program's picture 128 and the version 0.000.
TEST_F(PictureWindowTest, TheSplashFallsBackToTheProgramsPicture) {
    ZR_SPLASHINFO info;
    CZR_SplashWindow splash(info);
    ASSERT_TRUE(splash.CreateFromNib(ZR_GetMainNib(), "IDD_SPLASH", tb::WindowRef{}, 0));
    ASSERT_TRUE(splash.GetBuffer());
    EXPECT_EQ(Bounds(splash.GetBuffer()).Width(), kPictureWidth);
    EXPECT_EQ(Bounds(splash.GetBuffer()).Height(), kPictureHeight);
    // The windows are made to the picture's size.
    int width = 0;
    int height = 0;
    // The window takes the picture's 360 by 180 as its size.
    splash.GetSize(&width, &height);
    EXPECT_EQ(width, kPictureWidth);
    EXPECT_EQ(height, kPictureHeight);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Version 0.000");
    // With no position given, the text is drawn at v 20.
    EXPECT_EQ(drawn[0].pen.v, 20);
    splash.Destroy();
}

} // namespace
} // namespace zr::vintrel_test
