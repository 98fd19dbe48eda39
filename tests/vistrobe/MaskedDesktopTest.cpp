// Masked projector windows on a real X server: a window masked by a disc, a ring, one-pixel
// stripes across and down or a 2048 x 2048 one-pixel checkerboard appears and paints its first
// frame, and the shape the server gives back is the mask's dark pixels, pixel for pixel. The
// checkerboard's 2.1 million rectangles are more than one request may carry and more than the
// server keeps up with: it shows with gaps between its dark pixels filled until it fits, every
// dark pixel still shown.

#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using zr::test::XDesktop;

enum class Mask { Disc, Ring, RowStripes, ColumnStripes, Checker };

struct MaskCase {
    Mask mask;
    const char* name;
    int side;
};

void PrintTo(const MaskCase& mask, std::ostream* os) {
    *os << mask.name << ' ' << mask.side;
}

bool Dark(Mask mask, int side, int x, int y) {
    const double outer = side * 0.49;
    const double inner = side * 0.3;
    const double dx = x + 0.5 - side / 2.0;
    const double dy = y + 0.5 - side / 2.0;
    const double r2 = dx * dx + dy * dy;
    switch (mask) {
    case Mask::Disc:
        return r2 <= outer * outer;
    case Mask::Ring:
        return r2 <= outer * outer && r2 >= inner * inner;
    case Mask::RowStripes:
        return y % 2 == 0;
    case Mask::ColumnStripes:
        return x % 2 == 0;
    case Mask::Checker:
        return (x + y) % 2 == 0;
    }
    return false;
}

// Whether the window's shape may hold the pixel (it must hold the dark ones): the coarsened
// checkerboard may show light pixels too.
bool MayShow(Mask mask, int side, int x, int y) {
    return mask == Mask::Checker || Dark(mask, side, x, y);
}

// Shapes of more rectangles stall the server.
constexpr size_t kMostRectangles = 16384;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The bounding shape of a window as the server has it, one byte a pixel.
struct Shape {
    int width = 0;
    int height = 0;
    size_t rects = 0;
    std::vector<uint8_t> in;
};

class MaskedDesktop : public ::testing::TestWithParam<MaskCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
        app = dir.path() / "Test.app";
        fs::copy(ZR_SAMPLE_APP, app, fs::copy_options::recursive);
        resources = app / "Contents/Resources";
        fs::create_directories(temp);
        x.reset(xcb_connect(desktop.display().c_str(), nullptr));
        ASSERT_FALSE(xcb_connection_has_error(x.get()));
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)zr::test::waitForExit(pid, std::chrono::seconds(10));
        }
    }

    void Launch(Mask mask, int side) {
        CZR_VistrobeDataList project;
        CZR_VistrobeData& main = *project.main_data;
        main.window_name = "MainWindow";
        main.window_title = "Masked";
        main.window_position = CZR_VistrobeData::kPositionCustom;
        main.window_size = CZR_VistrobeData::kSizeCustom;
        main.window_x = 0;
        main.window_y = 0;
        main.window_width = side;
        main.window_height = side;
        main.window_type = CZR_VistrobeData::kTypeMask;
        main.window_mask = CZR_Path("mask.png");
        main.swf = CZR_Path((resources / "movie.swf").string());
        // Where a built projector keeps its masks.
        fs::create_directories(resources / "_mask_");
        zr::test::writeMaskPicture(resources / "_mask_/mask.png", side,
                                   [=](int px, int py) { return Dark(mask, side, px, py); });
        zr::test::writeStandinMovie(resources, "movie.swf", 200, 100, 0x336699,
                                    "#standin\non loaded\npaint movie\n");
        ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
        pid = zr::test::spawnProgram(app / "Contents/MacOS/Vistrobe",
                                     {"QT_QPA_PLATFORM=xcb", desktop.displayEntry(),
                                      "TMPDIR=" + temp.string(),
                                      "ZR_STANDIN_LOG=" + logFile.string()});
        ASSERT_GT(pid, 0);
    }
    bool Running() {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }
    // The visible window of the title; 0 once the program has ended without one.
    xcb_window_t FindWindow(const std::string& title) {
        std::string id;
        XDesktop::waitFor([&] {
            std::istringstream found(
                desktop.run("xdotool search --onlyvisible --name '^" + title + "$'"));
            return static_cast<bool>(found >> id) || !Running();
        });
        return id.empty() ? 0 : xcb_window_t(std::stoul(id));
    }
    bool Shaped(xcb_window_t window) {
        Reply<xcb_shape_query_extents_reply_t> extents(
            xcb_shape_query_extents_reply(x.get(), xcb_shape_query_extents(x.get(), window),
                                          nullptr),
            &std::free);
        return extents && extents->bounding_shaped;
    }
    Shape ShapeOf(xcb_window_t window) {
        Shape shape;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr),
            &std::free);
        Reply<xcb_shape_get_rectangles_reply_t> rects(
            xcb_shape_get_rectangles_reply(
                x.get(), xcb_shape_get_rectangles(x.get(), window, XCB_SHAPE_SK_BOUNDING), nullptr),
            &std::free);
        if (!geometry || !rects)
            return shape;
        shape.width = geometry->width;
        shape.height = geometry->height;
        shape.in.assign(size_t(shape.width) * size_t(shape.height), 0);
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects.get());
        const int count = xcb_shape_get_rectangles_rectangles_length(rects.get());
        shape.rects = size_t(count);
        for (int i = 0; i < count; ++i) {
            for (int py = std::max(0, int(r[i].y));
                 py < std::min(shape.height, r[i].y + int(r[i].height)); ++py) {
                for (int px = std::max(0, int(r[i].x));
                     px < std::min(shape.width, r[i].x + int(r[i].width)); ++px)
                    shape.in[size_t(py) * size_t(shape.width) + size_t(px)] = 1;
            }
        }
        return shape;
    }

    // Room for the largest window and its frame.
    XDesktop desktop{2560, 2304};
    zr::test::TempDir dir{"masked_desktop"};
    fs::path app;
    fs::path resources;
    fs::path temp = dir.path() / "tmp";
    fs::path logFile = dir.path() / "standin.jsonl";
    zr::test::StandinLog log{logFile};
    std::unique_ptr<xcb_connection_t, Disconnect> x;
    pid_t pid = -1;
};

TEST_P(MaskedDesktop, TheWindowAppearsShapedByItsMask) {
    const Mask mask = GetParam().mask;
    const int side = GetParam().side;
    Launch(mask, side);
    const xcb_window_t window = FindWindow("Masked");
    ASSERT_NE(window, 0u) << "no window shown; the program is " << (Running() ? "running" : "gone");
    ASSERT_TRUE(XDesktop::waitFor([&] { return Shaped(window); }));
    // The plug-in painted: the program went on past its first frame.
    EXPECT_TRUE(XDesktop::waitFor([&] {
        for (const auto& event : log.linesOf("NPP_HandleEvent"))
            if (event["what"] == 6)
                return true;
        return false;
    }));
    ASSERT_TRUE(Running());

    const Shape shape = ShapeOf(window);
    EXPECT_LE(shape.rects, kMostRectangles);
    ASSERT_EQ(shape.width, side);
    ASSERT_GE(shape.height, side);
    // Anything above the content (a bar) is outside the mask.
    const int top = shape.height - side;
    size_t wrong = 0;
    int firstX = -1, firstY = -1;
    for (int py = 0; py < shape.height; ++py) {
        for (int px = 0; px < shape.width; ++px) {
            const bool shown = shape.in[size_t(py) * size_t(shape.width) + size_t(px)] != 0;
            const bool may = py >= top && MayShow(mask, side, px, py - top);
            const bool must = py >= top && Dark(mask, side, px, py - top);
            if ((shown ? !may : must) && wrong++ == 0) {
                firstX = px;
                firstY = py;
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "first at " << firstX << "," << firstY;
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskedDesktop,
                         ::testing::Values(MaskCase{Mask::Disc, "Disc", 640},
                                           MaskCase{Mask::Ring, "Ring", 640},
                                           MaskCase{Mask::RowStripes, "StripesAcross", 2048},
                                           MaskCase{Mask::ColumnStripes, "StripesDown", 2048},
                                           MaskCase{Mask::Checker, "Checkerboard", 2048}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
