/*
 * Tests for CZR_VistrobeData, one window record in a tree of sub-windows. They check its defaults
 * and that SetDefaults and the sub-window calls reshape a record without counting. Most cases
 * measure the static change counter, which every record shares and which setters raise only when a
 * stored value really changes. Because the counter is global, each test zeroes it after building
 * its records and before the step it measures. The tests also cover how the window-size mode
 * copies the movie's native size into the window, and the list of extra files.
 */
#include "projector_model/ZR_VistrobeData.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using D = CZR_VistrobeData;

// A new record points at the parent it was given and holds the fixed defaults shown, with serial 0
// and no sub-windows.
TEST(VistrobeData, FreshRecordHasTheDefaults) {
    D parent(nullptr);
    D data(&parent);
    EXPECT_EQ(data.parent, &parent);
    EXPECT_TRUE(data.swf.IsEmpty());
    EXPECT_EQ(data.more_files.paths.size(), 0u);
    EXPECT_EQ(data.window_name, "");
    EXPECT_EQ(data.window_title, "Window");
    EXPECT_TRUE(data.window_mask.IsEmpty());
    EXPECT_EQ(data.window_x, 20);
    EXPECT_EQ(data.window_y, 60);
    EXPECT_EQ(data.window_width, 320);
    EXPECT_EQ(data.window_height, 240);
    EXPECT_EQ(data.window_width_percent, 100);
    EXPECT_EQ(data.window_height_percent, 100);
    EXPECT_EQ(data.window_type, D::kTypeStandard);
    EXPECT_EQ(data.window_style, D::kStyleNormal);
    EXPECT_EQ(data.window_size, D::kSizeSwf);
    EXPECT_EQ(data.window_position, D::kPositionCustom);
    EXPECT_TRUE(data.window_has_minimize);
    EXPECT_TRUE(data.window_has_maximize);
    EXPECT_TRUE(data.window_has_close);
    EXPECT_FALSE(data.window_is_resizable);
    EXPECT_FALSE(data.window_is_visible);
    EXPECT_FALSE(data.window_has_menu);
    EXPECT_FALSE(data.window_fullscreen);
    EXPECT_EQ(data.right_mouse_action, D::kMouseFlash);
    EXPECT_EQ(data.left_mouse_action, D::kMouseFlash);
    EXPECT_TRUE(data.exit_on_escape);
    EXPECT_FALSE(data.use_flash_bgcolor);
    EXPECT_EQ(data.flash_bgcolor, 0u);
    EXPECT_EQ(data.flash_quality, static_cast<uint32_t>(D::kQualityHigh));
    EXPECT_EQ(data.flash_scale, D::kScaleShowAll);
    EXPECT_TRUE(data.flash_show_menu);
    EXPECT_FALSE(data.flash_loop_movie);
    EXPECT_EQ(data.native_width, 100);
    EXPECT_EQ(data.native_height, 100);
    EXPECT_TRUE(data.sub_data.empty());
    EXPECT_EQ(data.serial, 0);
}

// SetDefaults restores every default and deletes the whole sub-window tree below the record. It
// keeps the parent and serial, and counts nothing.
TEST(VistrobeData, SetDefaultsDeletesSubWindowsAndKeepsParentAndSerial) {
    D root(nullptr);
    D data(&root);
    data.serial = 7;
    data.AddSubWindow()->AddSubWindow();
    data.AddSubWindow();
    data.window_title = "Changed";
    data.window_x = 1;
    D::ResetChangeCount();
    data.SetDefaults();
    EXPECT_EQ(D::GetChangeCount(false), 0);
    EXPECT_TRUE(data.sub_data.empty());
    EXPECT_EQ(data.window_title, "Window");
    EXPECT_EQ(data.window_x, 20);
    EXPECT_EQ(data.parent, &root);
    EXPECT_EQ(data.serial, 7);
}

// AddSubWindow appends to sub_data, sets the new record's parent to the one it was called on, and
// returns a pointer to the record the list owns. Neither adding nor deleting counts.
TEST(VistrobeData, SubWindowsAreAppendedInOrderWithThisRecordAsParent) {
    D data(nullptr);
    D::ResetChangeCount();
    D* first = data.AddSubWindow();
    D* second = data.AddSubWindow();
    D* inner = first->AddSubWindow();
    EXPECT_EQ(D::GetChangeCount(false), 0);
    ASSERT_EQ(data.sub_data.size(), 2u);
    EXPECT_EQ(data.sub_data[0].get(), first);
    EXPECT_EQ(data.sub_data[1].get(), second);
    EXPECT_EQ(first->parent, &data);
    EXPECT_EQ(inner->parent, first);
    data.DeleteSubWindows();
    EXPECT_TRUE(data.sub_data.empty());
    EXPECT_EQ(D::GetChangeCount(false), 0);
}

// One counting case: an action on a fresh record and the change count it must leave.
struct CountCase {
    const char* name;
    std::function<void(D&)> act;
    int32_t delta;
};

// What each setter adds to the change counter on a fresh record (after an optional preparation
// that is not counted).
const std::vector<CountCase>& CountCases() {
    // Each effective call counts one, even when a later call returns to the start, as in "x there
    // and back" giving 2. Direct field assignments in a case prepare the record and are not
    // counted.
    static const std::vector<CountCase> cases = {
        {"x same", [](D& d) { d.SetWindowX(20); }, 0},
        {"x new", [](D& d) { d.SetWindowX(21); }, 1},
        {"x new twice", [](D& d) { d.SetWindowX(21), d.SetWindowX(21); }, 1},
        {"x there and back", [](D& d) { d.SetWindowX(21), d.SetWindowX(20); }, 2},
        {"y", [](D& d) { d.SetWindowY(60), d.SetWindowY(-1); }, 1},
        {"width", [](D& d) { d.SetWindowWidth(320), d.SetWindowWidth(321); }, 1},
        {"height", [](D& d) { d.SetWindowHeight(240), d.SetWindowHeight(0); }, 1},
        {"width percent", [](D& d) { d.SetWindowWidthPercent(100), d.SetWindowWidthPercent(50); },
         1},
        {"height percent", [](D& d) { d.SetWindowHeightPercent(100), d.SetWindowHeightPercent(5); },
         1},
        {"type", [](D& d) { d.SetWindowType(0), d.SetWindowType(2); }, 1},
        {"style", [](D& d) { d.SetWindowStyle(0), d.SetWindowStyle(3); }, 1},
        {"position", [](D& d) { d.SetWindowPosition(0), d.SetWindowPosition(1); }, 1},
        {"minimize", [](D& d) { d.SetWindowHasMinimize(true), d.SetWindowHasMinimize(false); }, 1},
        {"maximize", [](D& d) { d.SetWindowHasMaximize(true), d.SetWindowHasMaximize(false); }, 1},
        {"close", [](D& d) { d.SetWindowHasClose(true), d.SetWindowHasClose(false); }, 1},
        {"resizable", [](D& d) { d.SetWindowIsResizable(false), d.SetWindowIsResizable(true); }, 1},
        {"visible", [](D& d) { d.SetWindowIsVisible(false), d.SetWindowIsVisible(true); }, 1},
        {"menu", [](D& d) { d.SetWindowHasMenu(false), d.SetWindowHasMenu(true); }, 1},
        {"fullscreen", [](D& d) { d.SetWindowFullscreen(false), d.SetWindowFullscreen(true); }, 1},
        {"left mouse", [](D& d) { d.SetLeftMouseAction(1), d.SetLeftMouseAction(3); }, 1},
        {"right mouse", [](D& d) { d.SetRightMouseAction(1), d.SetRightMouseAction(0); }, 1},
        {"escape", [](D& d) { d.SetExitOnEscape(true), d.SetExitOnEscape(false); }, 1},
        {"use bgcolor", [](D& d) { d.SetUseFlashBgcolor(false), d.SetUseFlashBgcolor(true); }, 1},
        {"show menu", [](D& d) { d.SetFlashShowMenu(true), d.SetFlashShowMenu(false); }, 1},
        {"loop", [](D& d) { d.SetFlashLoopMovie(false), d.SetFlashLoopMovie(true); }, 1},
        {"bgcolor", [](D& d) { d.SetFlashBgcolor(0), d.SetFlashBgcolor(0x00FF8000); }, 1},
        {"quality", [](D& d) { d.SetFlashQuality(4), d.SetFlashQuality(5); }, 1},
        {"scale", [](D& d) { d.SetFlashScale(0), d.SetFlashScale(2); }, 1},
        {"title same", [](D& d) { d.SetWindowTitle("Window"); }, 0},
        {"title other case", [](D& d) { d.SetWindowTitle("window"); }, 1},
        {"title longer", [](D& d) { d.SetWindowTitle("Window "); }, 1},
        {"name empty to empty", [](D& d) { d.SetWindowName(""); }, 0},
        {"name null is empty", [](D& d) { d.SetWindowName(nullptr); }, 0},
        {"name set then same",
         [](D& d) { d.SetWindowName("MainWindow"), d.SetWindowName("MainWindow"); }, 1},
        {"name set then other", [](D& d) { d.SetWindowName("A"), d.SetWindowName("B"); }, 2},
        {"mask same path in another case",
         [](D& d) {
             // The first mask differs from the empty default and counts. The second names the same
             // file in other case and adds nothing.
             d.SetWindowMask(CZR_Path("/a/Mask.png")), d.SetWindowMask(CZR_Path("/A/mask.PNG"));
         },
         1},
        {"mask other path",
         [](D& d) {
             // Two different paths count once each.
             d.SetWindowMask(CZR_Path("/a/Mask.png")), d.SetWindowMask(CZR_Path("/a/b.png"));
         },
         2},
        {"mask empty to empty", [](D& d) { d.SetWindowMask(CZR_Path("")); }, 0},
        // A fresh record is in swf_size mode with a native size of 100 x 100 and a window of
        // 320 x 240: re-applying the mode sizes the window to the movie.
        {"size swf_size again", [](D& d) { d.SetWindowSize(1); }, 2},
        {"size swf_size with window at native size",
         [](D& d) { d.window_width = 100, d.window_height = 100, d.SetWindowSize(1); }, 0},
        {"size swf_size with movie 550x400",
         [](D& d) { d.native_width = 550, d.native_height = 400, d.SetWindowSize(1); }, 2},
        {"size custom keeps the window", [](D& d) { d.native_width = 550, d.SetWindowSize(0); }, 1},
        {"size screen_percent", [](D& d) { d.SetWindowSize(2); }, 1},
        {"size from custom to swf_size with another native size",
         [](D& d) {
             // Going from custom to swf_size with a 550 x 400 movie changes the mode, the width
             // and the height, so 3.
             d.window_size = 0, d.native_width = 550, d.native_height = 400, d.SetWindowSize(1);
         },
         3},
        {"size from custom to swf_size, only the height differs",
         [](D& d) {
             // Width 320 already matches the native width, so only the mode and the height count,
             // giving 2.
             d.window_size = 0, d.native_width = 320, d.native_height = 400, d.SetWindowSize(1);
         },
         2},
        {"add file", [](D& d) { d.AddMoreFile(CZR_Path("/a/b.txt")); }, 1},
        {"add the same file twice",
         [](D& d) { d.AddMoreFile(CZR_Path("/a/b.txt")), d.AddMoreFile(CZR_Path("/a/b.txt")); }, 2},
        {"clear empty list", [](D& d) { d.ClearMoreFiles(); }, 0},
        {"clear two files",
         [](D& d) {
             // Appended directly, so only the clear counts, and it counts once for both files.
             d.more_files.Append(CZR_Path("/a")), d.more_files.Append(CZR_Path("/b"));
             d.ClearMoreFiles();
         },
         1},
        {"remove at -1", [](D& d) { d.more_files.Append(CZR_Path("/a")), d.RemoveMoreFileAt(-1); },
         0},
        {"remove at count",
         [](D& d) { d.more_files.Append(CZR_Path("/a")), d.RemoveMoreFileAt(1); }, 0},
        {"remove at 0", [](D& d) { d.more_files.Append(CZR_Path("/a")), d.RemoveMoreFileAt(0); },
         1},
        {"remove entry",
         [](D& d) {
             d.more_files.Append(CZR_Path("/a"));
             // Removal goes by the address of an entry in the list.
             d.RemoveMoreFile(d.more_files.paths[0].get());
         },
         1},
        {"remove foreign entry",
         [](D& d) {
             // A path equal in text but at another address matches no entry, so nothing is removed
             // or counted.
             CZR_Path other("/a");
             d.more_files.Append(other), d.RemoveMoreFile(&other);
         },
         0},
        {"set defaults", [](D& d) { d.window_x = 5, d.SetDefaults(); }, 0},
        {"sub-windows", [](D& d) { d.AddSubWindow(), d.DeleteSubWindows(); }, 0},
    };
    return cases;
}

// A fresh record per case, with the counter zeroed after construction, so each delta is only that
// action's.
TEST(VistrobeData, SettersCountOnlyEffectiveChanges) {
    for (const CountCase& c : CountCases()) {
        SCOPED_TRACE(c.name);
        D data(nullptr);
        D::ResetChangeCount();
        c.act(data);
        EXPECT_EQ(D::GetChangeCount(false), c.delta);
    }
}

TEST(VistrobeData, SettersStoreTheirValues) {
    D data(nullptr);
    data.SetWindowX(-3);
    data.SetWindowTitle("T\xc3\xa9");
    data.SetFlashBgcolor(0xFFFFFFFFu);
    data.SetWindowMask(CZR_Path("/m/Mask.png"));
    // The mask compares without regard to case, so setting the same file again in other spelling
    // leaves the stored text unchanged.
    data.SetWindowMask(CZR_Path("/M/MASK.png")); // same file: the first spelling stays
    EXPECT_EQ(data.window_x, -3);
    EXPECT_EQ(data.window_title, "T\xc3\xa9");
    EXPECT_EQ(data.flash_bgcolor, 0xFFFFFFFFu);
    EXPECT_EQ(data.window_mask.text, "/m/Mask.png");
}

// swf_size mode copies the native size into the window: 550 x 400 becomes the window size. Custom
// mode leaves the window as it is, even after the native width changes.
TEST(VistrobeData, SwfSizeModeMakesTheWindowAsLargeAsTheMovie) {
    D data(nullptr);
    data.native_width = 550;
    data.native_height = 400;
    data.SetWindowSize(D::kSizeSwf);
    EXPECT_EQ(data.window_width, 550);
    EXPECT_EQ(data.window_height, 400);
    data.SetWindowSize(D::kSizeCustom);
    data.native_width = 10;
    data.SetWindowSize(D::kSizeCustom);
    EXPECT_EQ(data.window_width, 550);
}

// AddMoreFile stores its own copy, at another address than the argument, and keeps order and
// duplicates. RemoveMoreFileAt rejects -1 and indices at or past the count. RemoveMoreFile rejects
// null, and ClearMoreFiles returns true even when the list is already empty.
TEST(VistrobeData, ExtraFilesKeepOrderDuplicatesAndAbsoluteCopies) {
    D data(nullptr);
    const CZR_Path a("/x/a.txt");
    EXPECT_TRUE(data.AddMoreFile(a));
    EXPECT_TRUE(data.AddMoreFile(CZR_Path("/x/b.txt")));
    EXPECT_TRUE(data.AddMoreFile(a));
    ASSERT_EQ(data.more_files.paths.size(), 3u);
    EXPECT_NE(data.more_files.paths[0].get(), &a);
    EXPECT_EQ(data.more_files.paths[0]->text, "/x/a.txt");
    EXPECT_EQ(data.more_files.paths[1]->text, "/x/b.txt");
    EXPECT_EQ(data.more_files.paths[2]->text, "/x/a.txt");

    EXPECT_FALSE(data.RemoveMoreFileAt(3));
    EXPECT_FALSE(data.RemoveMoreFileAt(-1));
    EXPECT_TRUE(data.RemoveMoreFileAt(1));
    ASSERT_EQ(data.more_files.paths.size(), 2u);
    EXPECT_EQ(data.more_files.paths[1]->text, "/x/a.txt");
    EXPECT_FALSE(data.RemoveMoreFile(nullptr));
    EXPECT_TRUE(data.RemoveMoreFile(data.more_files.paths[1].get()));
    ASSERT_EQ(data.more_files.paths.size(), 1u);
    EXPECT_TRUE(data.ClearMoreFiles());
    EXPECT_EQ(data.more_files.paths.size(), 0u);
    EXPECT_TRUE(data.ClearMoreFiles());
}

// GetChangeCount(true) returns the count and then zeroes it, while false only reads it.
// ResetChangeCount zeroes the count without returning it.
TEST(VistrobeData, GetChangeCountResetsOnlyWhenAsked) {
    D data(nullptr);
    D::ResetChangeCount();
    data.SetWindowX(1);
    data.SetWindowY(2);
    EXPECT_EQ(D::GetChangeCount(false), 2);
    EXPECT_EQ(D::GetChangeCount(false), 2);
    EXPECT_EQ(D::GetChangeCount(true), 2);
    EXPECT_EQ(D::GetChangeCount(false), 0);
    data.SetWindowX(3);
    D::ResetChangeCount();
    EXPECT_EQ(D::GetChangeCount(false), 0);
}

} // namespace
