/*
 * Checks the key-name and event helpers, the cursor and pointer calls, the loading of cursor
 * resources from a bundle folder, and the opening of the help document. The cursor tests install a
 * recording backend and a pointer warper for their lifetime, so each cursor change and each
 * requested move can be compared afterwards. The resource tests write cursor files into a
 * temporary main.rsrc folder. The help tests put an opener script first in PATH and read back the
 * arguments it recorded.
 */
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_Help.h"
#include "ui/ZR_Keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace zr::tb;
namespace fs = std::filesystem;

namespace {

// The file layer has its own Point and statuses of the same names.
using zr::tb::fnfErr;
using zr::tb::fsRdPerm;
using zr::tb::paramErr;
using zr::tb::Point;

// Filling the buffer with 'x' first means an expected empty name only matches if ZR_GetKeyName
// writes the terminator itself.
std::string KeyName(uint16_t code) {
    char name[kZR_KeyNameSize];
    memset(name, 'x', sizeof name);
    ZR_GetKeyName(code, name);
    return name;
}

TEST(Keys, NamesOfSpecialKeys) {
    const struct {
        uint16_t code;
        const char* name;
    } cases[] = {
        {0x24, "Return"},   {0x30, "Tab"},        {0x31, "Space"},       {0x33, "Backspace"},
        {0x37, "Command"},  {0x38, "Shift"},      {0x39, "Caps Lock"},   {0x3A, "Option"},
        {0x3B, "Control"},  {0x47, "Clear"},      {0x4C, "Enter"},       {0x60, "F5"},
        {0x61, "F6"},       {0x62, "F7"},         {0x63, "F3"},          {0x64, "F8"},
        {0x65, "F9"},       {0x67, "F11"},        {0x6D, "F10"},         {0x6F, "F12"},
        {0x72, "Help"},     {0x73, "Home"},       {0x74, "Page Up"},     {0x75, "Delete"},
        {0x76, "F4"},       {0x77, "End"},        {0x78, "F2"},          {0x79, "Page Down"},
        {0x7A, "F1"},       {0x7B, "Left Arrow"}, {0x7C, "Right Arrow"}, {0x7D, "Down Arrow"},
        {0x7E, "Up Arrow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << std::hex << c.code;
}

TEST(Keys, OtherKeysAreNamedByTheCharacterTheyType) {
    const struct {
        uint16_t code;
        const char* name;
    } cases[] = {
        {0x00, "a"},    {0x0C, "q"}, {0x12, "1"}, {0x1D, "0"}, {0x2C, "/"}, {0x52, "0"}, // keypad
        {0x35, "\x1b"}, // escape types its control character
        {0x69, ""},     // a key without a character
        {0x80, "a"},    // bit 7 is not part of the key code
        {0x7F, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << std::hex << c.code;
}

// Each EventRef points at an Event on the stack. The helper answers 0 when the key-code parameter
// is missing, when it holds another type, and when the event pointer is null, so 0 doubles as "no
// code".
TEST(Keys, EventKeyCode) {
    Event withCode(kEventClassKeyboard, kEventRawKeyDown);
    SetEventParameter(&withCode, kEventParamKeyCode, UInt32(0x7B));
    EventRef ref = &withCode;
    EXPECT_EQ(ZR_GetEventKeyCode(&ref), 0x7Bu);

    Event without(kEventClassKeyboard, kEventRawKeyDown);
    EventRef bare = &without;
    EXPECT_EQ(ZR_GetEventKeyCode(&bare), 0u);
    Event wrongType(kEventClassKeyboard, kEventRawKeyDown);
    SetEventParameter(&wrongType, kEventParamKeyCode, std::string("36"));
    EventRef odd = &wrongType;
    EXPECT_EQ(ZR_GetEventKeyCode(&odd), 0u);
    EXPECT_EQ(ZR_GetEventKeyCode(nullptr), 0u);
}

// Records what the model tells its backend about the cursor, and the pointer moves asked for.
class RecordingBackend : public Backend {
public:
    double Now() override { return 0; }
    void WaitForInput(double) override {}
    void Wake() override {}
    Rect MainScreenBounds() override { return MakeRect(0, 0, 1024, 768); }
    FrameMetrics FrameFor(WindowClass, WindowAttributes) override { return {}; }
    void WindowChanged(WindowRef, WindowChange) override {}
    void ControlChanged(ControlRef, ControlChange) override {}
    void MenuChanged(MenuRef) override {}
    void MenuBarChanged() override {}
    void PortChanged(WindowRef, const Rect&) override {}
    SInt32 PopUpMenu(MenuRef, Point, MenuItemIndex) override { return 0; }
    // Called on every cursor change. It records "hidden" while the pointer is hidden and otherwise
    // the numeric theme cursor, giving the tests a plain sequence to compare.
    void CursorChanged() override {
        shown.push_back(IsPointerHidden() ? "hidden" : std::to_string(GetThemeCursor()));
    }
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(WindowRef, Point) override {}

    std::vector<std::string> shown;
};

class CursorTest : public testing::Test {
protected:
    // The backend and the warper are process-wide, so they are set here and cleared in the
    // destructor, and no later test calls into this fixture after it is gone. The warper records
    // each requested point and answers warpWorks, which a test can switch to false.
    CursorTest() {
        SetBackend(&backend);
        SetPointerWarper([this](Point p) {
            moves.push_back(p);
            return warpWorks;
        });
    }
    ~CursorTest() override {
        SetPointerWarper(nullptr);
        SetBackend(nullptr);
    }
    TestHarness harness;
    RecordingBackend backend;
    std::vector<Point> moves;
    bool warpWorks = true;
};

TEST_F(CursorTest, ThemeCursorsAndTheBusyPeriod) {
    EXPECT_TRUE(ZR_SetIBeamCursor());
    {
        CZR_WaitCursor busy;
        EXPECT_EQ(GetThemeCursor(), kThemeWatchCursor);
    }
    EXPECT_TRUE(ZR_SetWatchCursor());
    EXPECT_TRUE(ZR_SetArrowCursor());
    // Each change leaves one entry: the I-beam, then the watch while busy is alive. Ending the
    // busy period records "0", the same value ZR_SetArrowCursor records at the end.
    EXPECT_EQ(backend.shown, (std::vector<std::string>{"4", "7", "0", "7", "0"}));
}

TEST_F(CursorTest, PointerHiddenShownAndMoved) {
    EXPECT_TRUE(ZR_HideMouseCursor());
    EXPECT_TRUE(IsPointerHidden());
    EXPECT_TRUE(ZR_ShowMouseCursor());
    EXPECT_FALSE(IsPointerHidden());
    EXPECT_EQ(backend.shown, (std::vector<std::string>{"hidden", "0"}));
    // A display id other than the main one is refused and leaves the pointer shown.
    EXPECT_EQ(CGDisplayHideCursor(CGMainDisplayID() + 1), kCGErrorIllegalArgument);
    EXPECT_FALSE(IsPointerHidden());

    // ZR_SetMousePosition takes x then y, while Point is {v, h}, so (300, 200) reaches the warper
    // as {200, 300}.
    EXPECT_EQ(ZR_SetMousePosition(300, 200), kCGErrorSuccess);
    const Point where{40, 50}; // v, h
    EXPECT_EQ(ZR_SetMousePositionPt(&where), kCGErrorSuccess);
    EXPECT_EQ(ZR_SetMousePositionPt(nullptr), kCGErrorIllegalArgument);
    EXPECT_EQ(ZR_SetMousePosition(100000, -100000), kCGErrorSuccess); // cut to 16 bits
    // Out-of-range coordinates are clamped, not wrapped: x 100000 becomes h 32767 and y -100000
    // becomes v -32768. The model's global mouse position follows the last move.
    EXPECT_EQ(moves, (std::vector<Point>{{200, 300}, {40, 50}, {-32768, 32767}}));
    Point model;
    GetGlobalMouse(&model);
    EXPECT_EQ(model, (Point{-32768, 32767}));

    warpWorks = false; // a platform that does not let programs move the pointer
    // When the warper reports failure, the call answers kCGErrorCannotComplete.
    EXPECT_EQ(ZR_SetMousePosition(1, 1), kCGErrorCannotComplete);
}

// The bundle's resource folder "main.rsrc", made for the test and removed afterwards.
class CursorResourceTest : public testing::Test {
protected:
    CursorResourceTest() {
        const fs::path resources = zr::test::isolatedRoot() / "Vintrel.app/Contents/Resources";
        folder_ = resources / "main.rsrc";
        fs::create_directories(folder_ / "CURS");
        // A cursor resource is exactly 68 bytes: 16 data words, 16 mask words and a hot-spot
        // Point, each big-endian. Byte 0 set to 0x80 reads back as data[0] 0x8000, byte 32 as
        // mask[0] 0xC000, and bytes 65 and 67 give the hot spot {3, 5}.
        std::vector<char> cursor(68, 0);
        cursor[0] = char(0x80);  // top-left pixel
        cursor[32] = char(0xC0); // mask
        cursor[65] = 3;          // hot spot v
        cursor[67] = 5;          // hot spot h
        Write("128", cursor);
        Write("129", std::vector<char>(10, 0)); // too short to be a cursor
        Write("130", std::vector<char>(69, 0)); // too long
    }
    ~CursorResourceTest() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void Write(const std::string& id, const std::vector<char>& bytes) {
        std::ofstream out(folder_ / "CURS" / id, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::path folder_;
};

TEST_F(CursorResourceTest, LoadFindsTheCursorAndKeepsTheCurrentFile) {
    // Load opens the bundle's resource file to search it, but must leave the current resource file
    // as it found it.
    const ResFileRefNum before = CurResFile();
    CZR_Cursor cursor;
    ASSERT_TRUE(cursor.Load(128));
    EXPECT_EQ(CurResFile(), before);
    ASSERT_NE(cursor.cursor, nullptr);
    EXPECT_EQ(cursor.cursor->data[0], 0x8000);
    EXPECT_EQ(cursor.cursor->mask[0], 0xC000);
    EXPECT_EQ(cursor.cursor->hotSpot, (Point{3, 5}));

    // Loading again releases the first and reuses the open file.
    ASSERT_TRUE(cursor.Load(128));
    // The second Release has nothing left to release and answers false.
    EXPECT_TRUE(cursor.Release());
    EXPECT_FALSE(cursor.Release());
}

TEST_F(CursorResourceTest, MissingOrMalformedCursorsAreNotFound) {
    const ResFileRefNum before = CurResFile();
    // 127 has no file, 129 and 130 have the wrong size, and -1 is not present. Each must fail
    // without leaving a cursor or changing the current resource file.
    for (short id : {127, 129, 130, -1}) {
        CZR_Cursor cursor;
        EXPECT_FALSE(cursor.Load(id)) << id;
        EXPECT_EQ(cursor.cursor, nullptr);
        EXPECT_EQ(CurResFile(), before) << id;
        EXPECT_FALSE(cursor.Release());
    }
}

TEST_F(CursorResourceTest, ResourceFilesRefuseWritingAndStrangeHandles) {
    // A permission other than fsRdPerm is refused with paramErr, and a missing path with fnfErr;
    // both answer -1.
    EXPECT_EQ(OpenResFile(folder_.string(), 3), -1);
    EXPECT_EQ(ResError(), paramErr);
    EXPECT_EQ(OpenResFile((folder_ / "none").string(), fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
    const ResFileRefNum before = CurResFile();
    // An unknown reference number sets resFNotFound and leaves the current file as it was.
    UseResFile(12345);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), before);
    Cursor stranger;
    // A cursor that was never loaded from a resource file is not released, and ResError reports
    // resNotFound.
    ReleaseResource(&stranger);
    EXPECT_EQ(ResError(), resNotFound);
}

// The help document opens through the desktop opener, here a stand-in in PATH that writes its
// arguments, one a line, into a file.
class HelpTest : public testing::Test {
protected:
    HelpTest() {
        const fs::path root = zr::test::isolatedRoot() / "help";
        fs::create_directories(root / "bin");
        record_ = root / "opened.txt";
        fs::remove(record_);
        const fs::path opener = root / "bin/xdg-open";
        // The script writes to a temporary name and then renames it, so the record only appears
        // once it is complete and Opened never reads it half written.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record_.string()
                              << ".tmp'\nmv '" << record_.string() << ".tmp' '" << record_.string()
                              << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        savedPath_ = getenv("PATH") ? getenv("PATH") : "";
        // Prepending the stub's folder makes it the xdg-open found first; the destructor puts the
        // saved PATH back.
        setenv("PATH", ((root / "bin").string() + ":" + savedPath_).c_str(), 1);
        // The document name holds a semicolon and a shell command substitution. The first test
        // checks that the name arrives as one argument and that the command inside it is never
        // run.
        document_ = root / "Vintrel Help; $(touch pwned).pdf";
        std::ofstream(document_) << "%PDF";
    }
    ~HelpTest() override { setenv("PATH", savedPath_.c_str(), 1); }

    // What the opener was given, once it ran (empty when it did not within the time).
    std::string Opened(std::chrono::milliseconds wait) {
        // Polls every 20 ms until the record exists or the wait runs out. Reading a missing file
        // gives an empty string.
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!fs::exists(record_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path record_, document_;
    std::string savedPath_;
};

TEST_F(HelpTest, DocumentOpensAsOneArgument) {
    EXPECT_TRUE(ZR_RegisterHelp(CZR_Path(document_.string())));
    EXPECT_TRUE(ZR_ShowHelp(nullptr, nullptr));
    // The record is exactly the full path plus one newline: one argument, not split.
    EXPECT_EQ(Opened(std::chrono::seconds(10)), document_.string() + "\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(HelpTest, RemovedDocumentFallsBackToTheHelpBookWhichIsNotHere) {
    EXPECT_TRUE(ZR_RegisterHelp(CZR_Path(document_.string())));
    fs::remove(document_);
    // With the document gone, ShowHelp tries the help book, which this bundle lacks. It therefore
    // fails, and the opener does not run within 300 ms.
    EXPECT_FALSE(ZR_ShowHelp("index.html", "top"));
    EXPECT_EQ(Opened(std::chrono::milliseconds(300)), "");
    // Registration refuses a path that names no file, so both the removed document and an empty
    // path fail, and ShowHelp then has nothing to open.
    EXPECT_FALSE(ZR_RegisterHelp(CZR_Path(document_.string())));
    EXPECT_FALSE(ZR_RegisterHelp(CZR_Path("")));
    EXPECT_FALSE(ZR_ShowHelp(nullptr, nullptr));
}

} // namespace
