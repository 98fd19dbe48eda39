// The desktop's window list read from an X11 window manager: three windows this test makes on
// a private X desktop (Xvfb with openbox) are listed with their names and bounds in stacking
// order, the window list finds the top one at a point, and above/below states become levels.
// The decoding of the raw property bytes is checked on its own without a display.
#include "platform/qt/X11Desktop.h"
#include "platform/qt/X11Properties.h"
#include "platform/system/Processes.h"
#include "platform/toolbox/Desktop.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/support/XDesktop.h"
#include "ui/ZR_WindowList.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

using tb::DesktopWindow;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(X11Properties, NamesAreBoundedValidUtf8) {
    struct Case {
        std::string bytes;
        bool utf8;
        std::string expected;
        const char* why;
    };
    const std::string longName(x11::kMaxNameBytes + 50, 'a');
    // 1023 bytes then a two-byte character that would pass the bound.
    std::string edge(x11::kMaxNameBytes - 1, 'b');
    edge.append({'\xC3', '\xA9'});
    const Case cases[] = {
        {"Hello", true, "Hello", "plain text"},
        {"\xC3\xBC"
         "ber \xE2\x9C\x93",
         true,
         "\xC3\xBC"
         "ber \xE2\x9C\x93",
         "valid UTF-8 kept"},
        {"a\xFF"
         "b",
         true,
         "a\xEF\xBF\xBD"
         "b",
         "an invalid byte becomes U+FFFD"},
        {"a\xC3", true, "a\xEF\xBF\xBD", "a cut sequence at the end"},
        {"\xC0\xAF", true, "\xEF\xBF\xBD\xEF\xBF\xBD", "an overlong form"},
        {"\xED\xA0\x80", true, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "a surrogate"},
        {"\xF4\x90\x80\x80", true, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "past U+10FFFF"},
        {std::string("ab\0cd", 5), true, "ab", "ends at a NUL"},
        {"G\xE4mma", false, "G\xC3\xA4mma", "Latin-1 to UTF-8"},
        {"", true, "", "empty"},
        {longName, true, std::string(x11::kMaxNameBytes, 'a'), "cut to the bound"},
        {edge, true, std::string(x11::kMaxNameBytes - 1, 'b'), "never half a character"},
    };
    for (const Case& c : cases) {
        const auto bytes = Bytes(c.bytes);
        EXPECT_EQ(x11::NameText(bytes.data(), bytes.size(), c.utf8), c.expected) << c.why;
    }
    EXPECT_EQ(x11::NameText(nullptr, 5, true), "");
}

TEST(X11Properties, CardinalsExtentsAndLevels) {
    const uint32_t items[] = {1, 2, 3, 4};
    const auto* raw = reinterpret_cast<const uint8_t*>(items);
    EXPECT_EQ(x11::Cardinals(raw, 16, 32), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(x11::Cardinals(raw, 15, 32), (std::vector<uint32_t>{1, 2, 3})); // partial item
    EXPECT_TRUE(x11::Cardinals(raw, 3, 32).empty());                          // not one whole item
    EXPECT_TRUE(x11::Cardinals(raw, 16, 8).empty());
    EXPECT_TRUE(x11::Cardinals(nullptr, 16, 32).empty());

    const x11::FrameExtents full = x11::FrameExtentsFrom({1, 2, 3, 4});
    EXPECT_EQ(full.left + full.right * 10 + full.top * 100 + full.bottom * 1000, 4321u);
    const x11::FrameExtents shortOne = x11::FrameExtentsFrom({5, 5, 5});
    EXPECT_EQ(shortOne.left + shortOne.right + shortOne.top + shortOne.bottom, 0u);

    constexpr uint32_t kAbove = 10, kBelow = 11;
    struct Case {
        std::vector<uint32_t> states;
        int32_t level;
    };
    const Case cases[] = {
        {{}, tb::kCGNormalWindowLevel},          {{7, kAbove}, tb::kCGFloatingWindowLevel},
        {{kBelow}, tb::kBelowNormalWindowLevel}, {{kBelow, kAbove}, tb::kCGFloatingWindowLevel},
        {{0}, tb::kCGNormalWindowLevel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::LevelFromStates(c.states, kAbove, kBelow), c.level);
    // An atom the server could not name (0) matches nothing.
    EXPECT_EQ(x11::LevelFromStates({0}, 0, kBelow), tb::kCGNormalWindowLevel);
}

TEST(X11DesktopWindows, NoDisplayGivesAnEmptyList) {
    EXPECT_TRUE(ReadX11DesktopWindows(std::string(":4095")).empty());
    EXPECT_TRUE(ReadX11DesktopWindows(nullptr, 0).empty());
    EXPECT_EQ(X11ScreenOf(":3.1"), 1);
    EXPECT_EQ(X11ScreenOf("not a display"), 0);
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Top-level windows made by the test on its own connection, each with a title, this process's
// id and a position the window manager keeps (the user asked for it).
class TestClient {
public:
    explicit TestClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_.get()))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_.get())).data->root;
    }
    bool ok() const { return root_ != 0; }

    xcb_atom_t Atom(const char* name) {
        auto cookie = xcb_intern_atom(c_.get(), 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c_.get(), cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // `utf8Name` goes into _NET_WM_NAME; `latin1Name`, when given, into WM_NAME alone.
    xcb_window_t Make(int x, int y, int w, int h, const std::string& utf8Name, bool decorated,
                      const std::string& latin1Name = {}) {
        const xcb_window_t window = xcb_generate_id(c_.get());
        const uint32_t white = 0xFFFFFF;
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, window, root_, int16_t(x), int16_t(y),
                          uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white);
        if (latin1Name.empty()) {
            Set(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, utf8Name.size(),
                utf8Name.data());
        } else {
            Set(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1Name.size(), latin1Name.data());
        }
        const uint32_t pid = uint32_t(platform::CurrentProcessId());
        Set(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        // WM_NORMAL_HINTS: a position and size the user chose.
        uint32_t hints[18] = {1 | 2, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h)};
        Set(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (!decorated) {
            const xcb_atom_t motif = Atom("_MOTIF_WM_HINTS");
            const uint32_t none[5] = {2, 0, 0, 0, 0}; // decorations given: none
            Set(window, motif, motif, 32, 5, none);
        }
        xcb_map_window(c_.get(), window);
        xcb_flush(c_.get());
        return window;
    }

    // Asks the window manager for a change as a pager would (EWMH client message).
    void Ask(xcb_window_t window, const char* message, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom(message);
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(c_.get(), 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c_.get());
    }
    // Whether the window manager answers requests: it gives an unmapped window the frame
    // extents asked for. A request that comes while it is still starting may go unanswered, and
    // a window mapped then may stay unmanaged, so the question is asked until it answers.
    bool ManagerAnswers() {
        const xcb_window_t probe = xcb_generate_id(c_.get());
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
        const bool answered = test::XDesktop::waitFor([&] {
            auto cookie = xcb_get_property(c_.get(), 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(c_.get(), cookie, nullptr), &std::free);
            if (reply && reply->type == XCB_ATOM_CARDINAL)
                return true;
            Ask(probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
            return false;
        });
        xcb_destroy_window(c_.get(), probe);
        xcb_flush(c_.get());
        return answered;
    }
    void Activate(xcb_window_t window) { Ask(window, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0}); }
    void SetState(xcb_window_t window, const char* state) {
        Ask(window, "_NET_WM_STATE", {1, Atom(state), 0, 2, 0});
    }

    // Stands in for a window manager: the root names a check window that names itself, and
    // lists `clients` bottom to top. Clear takes the root's part away again.
    void PretendManager(const std::vector<xcb_window_t>& clients) {
        const xcb_window_t check = xcb_generate_id(c_.get());
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, check, root_, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t supporting = Atom("_NET_SUPPORTING_WM_CHECK");
        Set(check, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
        Set(root_, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
        Set(root_, Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, clients.size(),
            clients.data());
        xcb_flush(c_.get());
    }
    void ClearPretendedManager() {
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING"})
            xcb_delete_property(c_.get(), root_, Atom(name));
        xcb_flush(c_.get());
    }
    bool Viewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(c_.get(), xcb_get_window_attributes(c_.get(), window),
                                            nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool ManagerRuns() {
        const xcb_atom_t supporting = Atom("_NET_SUPPORTING_WM_CHECK");
        auto cookie = xcb_get_property(c_.get(), 0, root_, supporting, XCB_ATOM_WINDOW, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c_.get(), cookie, nullptr), &std::free);
        return reply && reply->type != XCB_ATOM_NONE;
    }

private:
    void Set(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint8_t format, size_t count,
             const void* data) {
        xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, window, name, type, format,
                            uint32_t(count), data);
    }

    std::unique_ptr<xcb_connection_t, Disconnect> c_;
    xcb_window_t root_ = 0;
};

// Offscreen there is no window manager to ask, and under a bare Xvfb none runs.
using DesktopWindowsBackendTest = QtTestFixture;

TEST_F(DesktopWindowsBackendTest, NothingIsListedWithoutAWindowManager) {
    NewWindow(); // the program's own window is no managed client either
    Pump();
    CZR_WindowList list;
    EXPECT_TRUE(list.Refresh());
    EXPECT_TRUE(list.GetWorkspaceWindows().empty());
    EXPECT_TRUE(list.GetProcesses().empty());
}

// On the display the backend runs on, windows that a window manager's properties name are listed
// on X11 only; offscreen the backend never asks. The test stands in for the manager, so it needs
// a display where none runs.
TEST_F(DesktopWindowsBackendTest, OnX11TheWindowsTheManagerNamesAreListed) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    TestClient client(display);
    if (!client.ok() || client.ManagerRuns())
        GTEST_SKIP() << "no X display, or a window manager runs on it";
    const uint32_t lower = client.Make(20, 30, 200, 100, "Lower", false);
    const uint32_t upper = client.Make(120, 80, 200, 100, "Upper", false);
    client.PretendManager({lower, upper});
    const struct Cleared {
        TestClient& client;
        ~Cleared() { client.ClearPretendedManager(); }
    } cleared{client};
    ASSERT_TRUE(
        test::XDesktop::waitFor([&] { return client.Viewable(lower) && client.Viewable(upper); }));

    CZR_WindowList list;
    EXPECT_TRUE(list.Refresh());
    const tb::Point overlap{100, 150};
    const ZR_WINDOWINFO* found = list.FindWindowAt(&overlap);
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_TRUE(list.GetWorkspaceWindows().empty());
        EXPECT_EQ(found, nullptr);
        return;
    }
    const auto& windows = list.GetWorkspaceWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->name, "Upper");
    EXPECT_EQ(windows[0]->bounds, (ZR_CGRect{120, 80, 200, 100}));
    EXPECT_EQ(windows[1]->name, "Lower");
    EXPECT_EQ(windows[1]->bounds, (ZR_CGRect{20, 30, 200, 100}));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(uint32_t(found->number), upper);
}

std::optional<DesktopWindow> Find(const std::vector<DesktopWindow>& windows, uint32_t number) {
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&](const DesktopWindow& w) { return w.number == number; });
    return it == windows.end() ? std::nullopt : std::optional(*it);
}

// Numbers of the listed windows among `ours`, bottom to top.
std::vector<uint32_t> Stacking(const std::vector<DesktopWindow>& windows,
                               const std::vector<uint32_t>& ours) {
    std::vector<uint32_t> order;
    for (const DesktopWindow& w : windows) {
        if (std::find(ours.begin(), ours.end(), w.number) != ours.end())
            order.push_back(w.number);
    }
    return order;
}

bool Placed(const std::optional<DesktopWindow>& w, float x, float y, float width, float height) {
    return w && w->x == x && w->y == y && w->width == width && w->height == height;
}

// One line of xwininfo's report, as a number ("  Absolute upper-left X:  101").
int Info(const test::XDesktop& desktop, uint32_t window, const std::string& label) {
    std::istringstream lines(desktop.run("xwininfo -id " + std::to_string(window)));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label + ":");
        if (at != std::string::npos)
            return std::atoi(line.c_str() + at + label.size() + 1);
    }
    return -1;
}

// The four frame extents as xprop reports them: left, right, top, bottom.
std::vector<int> Extents(const test::XDesktop& desktop, uint32_t window) {
    const std::string out =
        desktop.run("xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS");
    std::vector<int> values;
    const size_t equals = out.find('=');
    if (equals == std::string::npos)
        return values;
    std::istringstream numbers(out.substr(equals + 1));
    for (std::string item; std::getline(numbers, item, ',');)
        values.push_back(std::atoi(item.c_str()));
    return values;
}

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb with openbox did not start";
        client.emplace(desktop.display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(client->ManagerAnswers());
        const std::string display = desktop.display();
        tb::SetDesktopWindowsService([display] { return ReadX11DesktopWindows(display); });
    }
    void TearDown() override { tb::SetDesktopWindowsService(nullptr); }

    std::vector<DesktopWindow> Read() const { return ReadX11DesktopWindows(desktop.display()); }

    // Waits until the list satisfies the condition; the last list read.
    std::vector<DesktopWindow>
    WaitForList(const std::function<bool(const std::vector<DesktopWindow>&)>& condition) {
        std::vector<DesktopWindow> windows;
        test::XDesktop::waitFor([&] {
            windows = Read();
            return condition(windows);
        });
        return windows;
    }

    test::XDesktop desktop;
    std::optional<TestClient> client;
};

TEST_F(X11DesktopTest, ThreeWindowsAreListedAndTheTopOneIsFoundAtAPoint) {
    const uint32_t a = client->Make(100, 100, 300, 200, "Alpha \xE2\x9C\x93", false);
    const uint32_t b = client->Make(200, 150, 300, 200, "", false, "G\xE4mma");
    const uint32_t c = client->Make(300, 200, 300, 200, "Delta", false);
    const std::vector<uint32_t> ours = {a, b, c};
    // The window manager stacks a window it maps in its own time, after placing it.
    auto windows = WaitForList([&](const auto& list) {
        return Stacking(list, ours) == ours && Placed(Find(list, a), 100, 100, 300, 200) &&
               Placed(Find(list, b), 200, 150, 300, 200) &&
               Placed(Find(list, c), 300, 200, 300, 200);
    });
    ASSERT_EQ(Stacking(windows, ours), ours) << "the last one mapped is on top";

    CZR_WindowList list;
    ASSERT_TRUE(list.Refresh());
    const int self = platform::CurrentProcessId();
    const auto& processes = list.GetProcesses();
    const auto process = std::find_if(processes.begin(), processes.end(), [&](const auto& p) {
        return p->psn.lowLongOfPSN == uint32_t(self);
    });
    ASSERT_NE(process, processes.end());
    const auto& mine = (*process)->windows;
    ASSERT_EQ(mine.size(), 3u);
    struct Expected {
        uint32_t number;
        const char* name;
        ZR_CGRect bounds;
    };
    const Expected expected[] = {{a, "Alpha \xE2\x9C\x93", {100, 100, 300, 200}},
                                 {b, "G\xC3\xA4mma", {200, 150, 300, 200}},
                                 {c, "Delta", {300, 200, 300, 200}}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(uint32_t(mine[i]->number), expected[i].number);
        EXPECT_EQ(mine[i]->name, expected[i].name);
        EXPECT_EQ(mine[i]->bounds, expected[i].bounds);
        EXPECT_EQ(mine[i]->level, tb::kCGNormalWindowLevel);
    }

    struct Probe {
        int16_t h, v;
        uint32_t expected;
    };
    const Probe probes[] = {{350, 250, c}, {250, 160, b}, {110, 110, a}, {399, 299, c}};
    for (const Probe& p : probes) {
        const tb::Point point{p.v, p.h};
        const ZR_WINDOWINFO* found = list.FindWindowAt(&point);
        ASSERT_NE(found, nullptr) << p.h << "," << p.v;
        EXPECT_EQ(uint32_t(found->number), p.expected) << p.h << "," << p.v;
    }

    // Brought to the front, the first one is found where all three overlap.
    client->Activate(a);
    windows = WaitForList([&](const auto& l) { return Stacking(l, ours).back() == a; });
    ASSERT_EQ(Stacking(windows, ours), (std::vector<uint32_t>{b, c, a}));
    ASSERT_TRUE(list.Refresh());
    const tb::Point overlap{250, 350};
    ASSERT_NE(list.FindWindowAt(&overlap), nullptr);
    EXPECT_EQ(uint32_t(list.FindWindowAt(&overlap)->number), a);
}

TEST_F(X11DesktopTest, AboveAndBelowAreLevelsAndHiddenWindowsAreLeftOut) {
    const uint32_t up = client->Make(50, 50, 100, 100, "Up", false);
    const uint32_t down = client->Make(60, 60, 100, 100, "Down", false);
    const uint32_t gone = client->Make(70, 70, 100, 100, "Gone", false);
    const std::vector<uint32_t> ours = {up, down, gone};
    ASSERT_EQ(
        Stacking(WaitForList([&](const auto& l) { return Stacking(l, ours).size() == 3; }), ours)
            .size(),
        3u);

    client->SetState(up, "_NET_WM_STATE_ABOVE");
    client->SetState(down, "_NET_WM_STATE_BELOW");
    client->Ask(gone, "WM_CHANGE_STATE", {3, 0, 0, 0, 0}); // iconic
    const auto windows = WaitForList([&](const auto& l) {
        const auto u = Find(l, up);
        const auto d = Find(l, down);
        return u && d && !Find(l, gone) && u->level == tb::kCGFloatingWindowLevel &&
               d->level == tb::kBelowNormalWindowLevel;
    });
    ASSERT_TRUE(Find(windows, up).has_value());
    EXPECT_EQ(Find(windows, up)->level, tb::kCGFloatingWindowLevel);
    ASSERT_TRUE(Find(windows, down).has_value());
    EXPECT_EQ(Find(windows, down)->level, tb::kBelowNormalWindowLevel);
    EXPECT_FALSE(Find(windows, gone).has_value()) << "an iconified window is not on screen";
    // Kept above the others, it is on top of the window kept below.
    EXPECT_EQ(Stacking(windows, ours), (std::vector<uint32_t>{down, up}));

    // The workspace part holds the normal and lower windows only, and a workspace window at a
    // point wins over any other.
    CZR_WindowList list;
    ASSERT_TRUE(list.Refresh());
    for (const auto& w : list.GetWorkspaceWindows())
        EXPECT_NE(uint32_t(w->number), up);
    const tb::Point inBoth{100, 100};
    ASSERT_NE(list.FindWindowAt(&inBoth), nullptr);
    EXPECT_EQ(uint32_t(list.FindWindowAt(&inBoth)->number), down);
}

TEST_F(X11DesktopTest, ADecoratedWindowsBoundsHoldItsFrame) {
    const uint32_t framed = client->Make(400, 300, 200, 120, "Framed", true);
    const auto windows = WaitForList([&](const auto& l) {
        const auto w = Find(l, framed);
        return w && w->width > 200 && w->height > 120;
    });
    const auto w = Find(windows, framed);
    ASSERT_TRUE(w.has_value());
    const std::vector<int> extents = Extents(desktop, framed);
    ASSERT_EQ(extents.size(), 4u);
    const int left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
    EXPECT_GT(top, 0) << "openbox draws a title bar";
    EXPECT_EQ(w->x, float(Info(desktop, framed, "Absolute upper-left X") - left));
    EXPECT_EQ(w->y, float(Info(desktop, framed, "Absolute upper-left Y") - top));
    EXPECT_EQ(w->width, float(200 + left + right));
    EXPECT_EQ(w->height, float(120 + top + bottom));
    EXPECT_EQ(w->name, "Framed");
}

} // namespace
} // namespace zr::qt
