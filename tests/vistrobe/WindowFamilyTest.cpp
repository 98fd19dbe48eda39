// The "Window." family driven through a window's request dispatcher: every method by window
// name, on open, unknown and closed windows, and with too few arguments.

#include "platform/toolbox/Windows.h"
#include "runtime/ZR_ApiRouting.h"
#include "runtime/ZR_WindowFamily.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/ScriptRequests.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace tb = zr::tb;

// Marks a call whose request gives no result at all, as opposed to an answer holding an empty or
// false value.
constexpr std::nullopt_t kNone = std::nullopt; // no result

// Builds the object answer for a pair of numbers; for example Pair("x", 10, "y", 50) gives an
// object with a property x holding <number>10</number> and a property y holding
// <number>50</number>.
std::string Pair(const char* a, int x, const char* b, int y) {
    return std::string("<object><property id='") + a + "'><number>" + std::to_string(x) +
           "</number></property><property id='" + b + "'><number>" + std::to_string(y) +
           "</number></property></object>";
}
std::string Number(int value) {
    return "<number>" + std::to_string(value) + "</number>";
}

// One request in a table: the method without its "Window." prefix, the arguments in order, and the
// exact expected answer.
struct Call {
    const char* method;
    std::vector<std::string> args;
    std::optional<std::string> answer; // nothing: no result
};

class WindowFamily : public ProjectorTest {
protected:
    // Only the main window is visible, so Start opens it alone; "second" stays unopened until a
    // test asks, and "broken" is a mask window whose mask file does not exist, so opening it
    // cannot succeed.
    void SetUp() override {
        ProjectorTest::SetUp();
        WriteMovie("");
        zr::test::writeDiscMask(resources / "disc.png", 100, 40);
        CZR_VistrobeData& main = Main();
        Place(main, "main", "Main", CZR_VistrobeData::kStyleNormal, 10, 50, 320, 240);
        main.window_is_visible = true;
        CZR_VistrobeData& second = *main.AddSubWindow();
        Place(second, "second", "Second", CZR_VistrobeData::kStyleNoBorder, 400, 300, 100, 80);
        CZR_VistrobeData& broken = *main.AddSubWindow();
        Place(broken, "broken", "Broken", CZR_VistrobeData::kStyleNormal, 0, 0, 50, 50);
        broken.window_type = CZR_VistrobeData::kTypeMask;
        broken.window_mask = CZR_Path((resources / "missing.png").string());
        // ASSERT in SetUp stops the fixture, so no test body runs against a projector that failed
        // to start.
        ASSERT_TRUE(Start());
    }
    // Custom positioning makes the given x and y the content origin that getPosition later
    // reports.
    static void Place(CZR_VistrobeData& data, const char* name, const char* title, int32_t style,
                      int x, int y, int width, int height) {
        data.swf = CZR_Path("movie.swf");
        data.window_name = name;
        data.window_title = title;
        data.window_style = style;
        data.window_position = CZR_VistrobeData::kPositionCustom;
        data.window_x = x;
        data.window_y = y;
        data.window_width = width;
        data.window_height = height;
    }

    // The answer of "Window.<method>" through a window's dispatcher.
    std::optional<std::string> Request(const std::string& method,
                                       const std::vector<std::string>& args,
                                       CZR_VistrobeWindow* via = nullptr) {
        // Without a window to go through, every request is sent through the first window, the main
        // one.
        return zr::test::RequestAnswer(via ? *via : Window(0), "Window." + method, args);
    }
    // Each mismatch is reported with the method and its arguments joined by spaces, and EXPECT
    // lets the rest of the table still run.
    void Run(const std::vector<Call>& calls, CZR_VistrobeWindow* via = nullptr) {
        for (const Call& call : calls) {
            std::string shown = call.method;
            for (const std::string& arg : call.args)
                shown += " " + arg;
            EXPECT_EQ(Request(call.method, call.args, via), call.answer) << shown;
        }
    }
    // The answers of every method but "open" for a window that is not there, in table order.
    static std::vector<Call> NoWindowCalls(const std::vector<std::string>& args) {
        // Getters of a missing window answer zero positions and sizes, predicates answer false,
        // getAlpha answers 1.00 and addMask answers -1.
        const std::string zeroX = Pair("x", 0, "y", 0), zeroW = Pair("w", 0, "h", 0);
        const std::pair<const char*, std::optional<std::string>> answers[] = {
            {"getPosition", zeroX},
            {"close", {}},
            {"center", {}},
            {"getXPosition", Number(0)},
            {"getYPosition", Number(0)},
            {"setPosition", {}},
            {"setXPosition", {}},
            {"setYPosition", {}},
            {"getSize", zeroW},
            {"getWidth", Number(0)},
            {"getHeight", Number(0)},
            {"setSize", {}},
            {"setWidth", {}},
            {"setHeight", {}},
            {"showFullScreen", {}},
            {"maximize", {}},
            {"minimize", {}},
            {"isMaximized", "<false/>"},
            {"isMinimized", "<false/>"},
            {"restore", {}},
            {"show", {}},
            {"hide", {}},
            {"isVisible", "<false/>"},
            {"bringToFront", {}},
            {"sendToBack", {}},
            {"getTitle", {}},
            {"setTitle", {}},
            {"startDrag", {}},
            {"stopDrag", {}},
            {"getAlpha", "<number>1.00</number>"},
            {"setAlpha", "<false/>"},
            {"addMask", Number(-1)},
            {"removeMask", "<false/>"},
            {"setMask", "<false/>"},
            {"hideMask", "<false/>"},
        };
        // Every method gets the same arguments, so setters see their values but no window to apply
        // them to.
        std::vector<Call> calls;
        for (const auto& [method, answer] : answers)
            calls.push_back({method, args, answer});
        return calls;
    }
};

// The frame height is counted in reads: getYPosition is 50 - 22 = 28 and getHeight is 240 + 22 =
// 262, while getPosition keeps the content origin (10, 50). The six-byte name with an embedded NUL
// must not match "main".
TEST_F(WindowFamily, QueriesOfAnOpenWindow) {
    // The content starts at (10, 50); the frame adds a 22-pixel title bar above it.
    Run({
        {"getPosition", {"main"}, Pair("x", 10, "y", 50)},
        {"getXPosition", {"main"}, Number(10)},
        {"getYPosition", {"main"}, Number(28)},
        {"getSize", {"main"}, Pair("w", 320, "h", 262)},
        {"getWidth", {"main"}, Number(320)},
        {"getHeight", {"main"}, Number(262)},
        {"getTitle", {"main"}, "<string>TWFpbg==</string>"},
        {"isVisible", {"main"}, "<true/>"},
        {"isMinimized", {"main"}, "<false/>"},
        {"getAlpha", {"main"}, "<number>1.00</number>"},
        {"hideMask", {"main"}, "<false/>"},
        {"noSuchMethod", {"main"}, kNone},
        {"getTitle", {"Main"}, kNone}, // names are compared exactly
        {"getTitle", {std::string("main\0x", 6)}, kNone},
    });
}

// Sizes set through requests are content sizes, so setSize 300 200 reads back as height 222.
// setAlpha answers false for 2 and -1 and keeps 0.50. show reads "TRUE" as true. Full screen
// reports 1024 by 768, and leaving it restores 310 by 232. A mask added from the disc file answers
// index 1 and one from a missing file answers -1. Index 0 cannot be removed, and a removed index
// can no longer be set.
TEST_F(WindowFamily, ChangesReachTheWindow) {
    Run({
        {"setPosition", {"main", "100", "200"}, kNone},
        {"getPosition", {"main"}, Pair("x", 100, "y", 200)},
        {"setXPosition", {"main", "120"}, kNone},
        {"setYPosition", {"main", "220"}, kNone},
        {"getPosition", {"main"}, Pair("x", 120, "y", 220)},
        {"setSize", {"main", "300", "200"}, kNone},
        {"getSize", {"main"}, Pair("w", 300, "h", 222)},
        {"setWidth", {"main", "310"}, kNone},
        {"setHeight", {"main", "210"}, kNone},
        {"getSize", {"main"}, Pair("w", 310, "h", 232)},
        {"setTitle", {"main", "TmV1ZSDDnGJlcnNjaHJpZnQ="}, kNone},
        {"getTitle", {"main"}, "<string>TmV1ZSDDnGJlcnNjaHJpZnQ=</string>"},
        {"setAlpha", {"main", "0.5"}, "<true/>"},
        {"getAlpha", {"main"}, "<number>0.50</number>"},
        {"setAlpha", {"main", "2"}, "<false/>"},
        {"setAlpha", {"main", "-1"}, "<false/>"},
        {"getAlpha", {"main"}, "<number>0.50</number>"},
        {"hide", {"main"}, kNone},
        {"isVisible", {"main"}, "<false/>"},
        {"show", {"main", "TRUE"}, kNone},
        {"isVisible", {"main"}, "<true/>"},
        {"show", {"main", "false"}, kNone},
        {"isVisible", {"main"}, "<false/>"},
        {"show", {"main", "true"}, kNone},
        {"showFullScreen", {"main", "true"}, kNone},
        {"getSize", {"main"}, Pair("w", 1024, "h", 768)},
        {"showFullScreen", {"main", "false"}, kNone},
        {"getSize", {"main"}, Pair("w", 310, "h", 232)},
        {"addMask", {"main", "ZGlzYy5wbmc="}, Number(1)},
        {"addMask", {"main", "bm9uZS5wbmc="}, Number(-1)},
        {"setMask", {"main", "1"}, "<true/>"},
        {"removeMask", {"main", "0"}, "<false/>"},
        {"removeMask", {"main", "1"}, "<true/>"},
        {"setMask", {"main", "1"}, "<false/>"},
        {"minimize", {"main"}, kNone},
        {"isMinimized", {"main"}, "<true/>"},
    });
    // The plug-in area followed the size.
    EXPECT_EQ(Window(0).GetHost()->npWindow.width, 310u);
    // The plug-in area gets the content height, 210, without the 22-pixel frame that getSize adds.
    EXPECT_EQ(Window(0).GetHost()->npWindow.height, 210u);
    // Drag state is checked on the window itself, since startDrag and stopDrag give no result.
    Run({{"startDrag", {"main"}, kNone}});
    EXPECT_TRUE(Window(0).IsDragging());
    Run({{"stopDrag", {"main"}, kNone}});
    EXPECT_FALSE(Window(0).IsDragging());
}

// Sizes are clamped to 1..most and positions to -far..far, with the 22-pixel frame added after
// clamping. For example, height -2147483648 reads back as 1 + 22 = 23, and 99999999999, beyond int
// range, as most + 22.
TEST_F(WindowFamily, AMovieGetsSizesAndPositionsWithinBounds) {
    const int most = kZR_MovieWindowExtentMax;
    const int far = kZR_MovieWindowPositionMax;
    Run({
        {"setSize", {"main", "32000", "32000"}, kNone},
        {"getSize", {"main"}, Pair("w", most, "h", most + 22)},
        {"setSize", {"main", "2147483647", "-2147483648"}, kNone},
        {"getSize", {"main"}, Pair("w", most, "h", 1 + 22)},
        {"setWidth", {"main", "-5"}, kNone},
        {"setHeight", {"main", "99999999999"}, kNone},
        {"getSize", {"main"}, Pair("w", 1, "h", most + 22)},
        {"setSize", {"main", "0", "0"}, kNone},
        {"getSize", {"main"}, Pair("w", 1, "h", 1 + 22)},
        {"setPosition", {"main", "2147483647", "-2147483648"}, kNone},
        {"getPosition", {"main"}, Pair("x", far, "y", -far)},
        {"setXPosition", {"main", "-99999999"}, kNone},
        {"setYPosition", {"main", "99999999"}, kNone},
        {"getPosition", {"main"}, Pair("x", -far, "y", far)},
        {"setSize", {"main", "300", "200"}, kNone},
        {"setPosition", {"main", "30", "40"}, kNone},
        {"getPosition", {"main"}, Pair("x", 30, "y", 40)},
        {"getSize", {"main"}, Pair("w", 300, "h", 222)},
    });
    // The plug-in area followed every size.
    EXPECT_EQ(Window(0).GetHost()->npWindow.width, 300u);
    // After the clamped values, a normal setSize 300 200 leaves the plug-in area at 300 by 200.
    EXPECT_EQ(Window(0).GetHost()->npWindow.height, 200u);
}

TEST_F(WindowFamily, AFailingRequestAnswersNothingAndTheWindowGoesOn) {
    // A family whose handler always throws, used to check that a failure in one family does not
    // break the dispatcher.
    class Throwing : public CZR_ApiFamily {
    public:
        using CZR_ApiFamily::CZR_ApiFamily;
        char* Handle(std::string_view, const ZR_ApiArgs&) override { throw std::bad_alloc(); }
    };
    // Registering under the Debug id puts the throwing family in place of whatever handled
    // "Debug." requests.
    Window(0).GetFamilies().Register(ZR_ApiFamilyId::Debug, std::make_unique<Throwing>(app.get()));
    size_t length = 0;
    // The exception does not leave Dispatch, which answers null instead.
    EXPECT_EQ(Window(0).Dispatch(&length, "Debug.trace", 0, nullptr), nullptr);
    // The window still answers other families afterwards.
    Run({{"getPosition", {"main"}, Pair("x", 10, "y", 50)}});
}

// "nobody" matches no window, and "broken" exists only as a project entry whose mask file is
// missing, so both opens fail.
TEST_F(WindowFamily, UnknownNameAnswersTheNoWindowColumn) {
    Run(NoWindowCalls({"nobody", "1", "2"}));
    Run({{"open", {"nobody"}, "<false/>"}, {"open", {"broken"}, "<false/>"}});
    // Neither failed open leaves a window behind; only the main one remains.
    EXPECT_EQ(app->GetWindows().size(), 1u);
}

// With no name at all, every method answers as for an unknown window. With the name but missing
// values, setters change nothing, as the reads at the end of the table show.
TEST_F(WindowFamily, TooFewArgumentsAnswerFailureAndChangeNothing) {
    Run(NoWindowCalls({}));
    Run({{"open", {}, "<false/>"}});
    // The name alone where more is needed.
    Run({
        {"setPosition", {"main", "5"}, kNone},
        {"setXPosition", {"main"}, kNone},
        {"setSize", {"main", "5"}, kNone},
        {"setWidth", {"main"}, kNone},
        {"show", {"main"}, kNone},
        {"setTitle", {"main"}, kNone},
        {"showFullScreen", {"main"}, kNone},
        {"setAlpha", {"main"}, "<false/>"},
        {"addMask", {"main"}, Number(-1)},
        {"removeMask", {"main"}, "<false/>"},
        {"setMask", {"main"}, "<false/>"},
        {"getPosition", {"main"}, Pair("x", 10, "y", 50)},
        {"getSize", {"main"}, Pair("w", 320, "h", 262)},
        {"isVisible", {"main"}, "<true/>"},
        {"getTitle", {"main"}, "<string>TWFpbg==</string>"},
        {"getAlpha", {"main"}, "<number>1.00</number>"},
    });
    EXPECT_EQ(app->GetWindows().size(), 1u);
}

// "second" has no border, so getYPosition equals its y of 300. Opening it again adds a second
// window under the same name, and requests by that name reach the one opened first.
TEST_F(WindowFamily, OpenAndCloseByName) {
    Run({
        {"getTitle", {"second"}, kNone}, // not visible at start, so not created
        {"open", {"second"}, "<true/>"},
        {"getTitle", {"second"}, "<string>U2Vjb25k</string>"},
        {"getPosition", {"second"}, Pair("x", 400, "y", 300)},
        {"getYPosition", {"second"}, Number(300)}, // no frame
        {"isVisible", {"second"}, "<true/>"},
        // A second window of the same name; calls reach the first.
        {"open", {"second"}, "<true/>"},
        {"setTitle", {"second", "QQ=="}, kNone},
    });
    // The main window plus the two windows named "second", in opening order.
    ASSERT_EQ(app->GetWindows().size(), 3u);
    // Zeroed so each title read ends within the buffer.
    char title[32] = {};
    Window(1).GetTitle(title, sizeof title);
    // setTitle changed only the first "second", Window(1); Window(2) keeps the title from the
    // project.
    EXPECT_STREQ(title, "A");
    Window(2).GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Second");

    // Closing the first leaves the other to answer; closing that too leaves none.
    Run({
        {"close", {"second"}, kNone},
        {"getTitle", {"second"}, "<string>U2Vjb25k</string>"},
        {"close", {"second"}, kNone},
    });
    // Each close by name reaches the first open window of that name, so two closes leave neither
    // open.
    EXPECT_FALSE(Window(1).IsOpen());
    EXPECT_FALSE(Window(2).IsOpen());
    Run(NoWindowCalls({"second", "1", "2"}));

    // Opened again, it is found again.
    Run({
        {"open", {"second"}, "<true/>"},
        {"getTitle", {"second"}, "<string>U2Vjb25k</string>"},
    });

    // The main window closed, asked through another window.
    CZR_VistrobeWindow* other = app->FindWindowByName("second");
    ASSERT_TRUE(other);
    // Requests sent through another window still find "main" by name, and after it closes they get
    // the no-window answers.
    Run({{"close", {"main"}, kNone}}, other);
    Run(NoWindowCalls({"main", "1", "2"}), other);
}

} // namespace
