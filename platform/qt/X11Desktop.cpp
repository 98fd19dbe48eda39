/*
 * Lists the desktop's managed windows through an XCB connection by reading the EWMH properties the
 * window manager keeps. ReadX11DesktopWindows checks the connection, finds the screen's root and
 * interns the atoms it needs in one batch. It then confirms that a manager is running and reads
 * the current desktop and the stacking-ordered client list. Next it sends every client's requests
 * through Ask before reading any reply in Answer, so all clients share one round trip. Answer
 * frees each reply through Take and keeps a client only if it is viewable, not hidden and on the
 * current desktop.
 */
#include "platform/qt/X11Desktop.h"

#include "platform/qt/X11Display.h"
#include "platform/qt/X11Properties.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace zr::qt {

namespace {

// XCB allocates replies, errors and events with malloc, so they are released with free rather than
// delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Every reply is read with its error taken here, so no error reaches another reader of a shared
// connection (Qt's event queue).
template <class T, class Cookie, class Read>
Reply<T> Take(xcb_connection_t* c, Cookie cookie, Read read) {
    // When the read fails, XCB stores the error here instead of putting it on the connection's
    // event queue.
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(read(c, cookie, &error));
    // The error is owned at once so it is freed on every path, including when it stays null.
    Reply<xcb_generic_error_t> dropped(error);
    // A reply that came with an error is discarded, so callers only have to test for null.
    return error ? nullptr : std::move(reply);
}

enum Atom : size_t {
    kClientListStacking,
    kSupportingWmCheck,
    kWmName,
    kUtf8String,
    kWmPid,
    kWmState,
    kStateAbove,
    kStateBelow,
    kStateHidden,
    kFrameExtents,
    kWmDesktop,
    kCurrentDesktop,
    kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {"_NET_CLIENT_LIST_STACKING",
                                                            "_NET_SUPPORTING_WM_CHECK",
                                                            "_NET_WM_NAME",
                                                            "UTF8_STRING",
                                                            "_NET_WM_PID",
                                                            "_NET_WM_STATE",
                                                            "_NET_WM_STATE_ABOVE",
                                                            "_NET_WM_STATE_BELOW",
                                                            "_NET_WM_STATE_HIDDEN",
                                                            "_NET_FRAME_EXTENTS",
                                                            "_NET_WM_DESKTOP",
                                                            "_NET_CURRENT_DESKTOP"};
using Atoms = std::array<xcb_atom_t, kAtomCount>;

// Bounds of what is read of another program's property, in 32-bit units.
constexpr uint32_t kMaxListItems = 1 << 16;
constexpr uint32_t kMaxNameUnits = x11::kMaxNameBytes / 4 + 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

std::optional<Atoms> InternAtoms(xcb_connection_t* c) {
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
    for (size_t i = 0; i < kAtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 1, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    Atoms atoms{};
    bool complete = true;
    for (size_t i = 0; i < kAtomCount; ++i) {
        const auto reply = Take<xcb_intern_atom_reply_t>(c, cookies[i], xcb_intern_atom_reply);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        // Only a missing reply makes the set incomplete. An atom that came back as NONE still
        // counts as answered.
        complete = complete && reply;
    }
    return complete ? std::optional(atoms) : std::nullopt;
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type, uint32_t units) {
    // Nothing is deleted (the 0), the read starts at offset 0, and `units` counts 32-bit units, so
    // it bounds the bytes the server returns.
    return xcb_get_property(c, 0, window, name, type, 0, units);
}

struct Property {
    Reply<xcb_get_property_reply_t> reply;
    const uint8_t* bytes() const {
        return static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    }
    // A negative length from XCB becomes 0, so size() is never taken from a negative int.
    size_t size() const { return size_t(std::max(0, xcb_get_property_value_length(reply.get()))); }
    // A property that is absent on the window comes back with type NONE, and Has() treats it as
    // missing.
    bool Has() const { return reply && reply->type != XCB_ATOM_NONE; }
    std::vector<uint32_t> Items() const {
        // Only format-32 data becomes items; an 8- or 16-bit property gives an empty list.
        return Has() ? x11::Cardinals(bytes(), size(), reply->format) : std::vector<uint32_t>();
    }
    std::optional<uint32_t> First() const {
        const auto items = Items();
        return items.empty() ? std::nullopt : std::optional(items[0]);
    }
};

Property TakeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return {Take<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply)};
}

Property ReadProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                      uint32_t units) {
    return TakeProperty(c, AskProperty(c, window, name, type, units));
}

std::optional<xcb_window_t> RootOf(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // A screen number past the last screen gives no root. A negative number never enters the loop
    // and picks the first screen.
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? std::optional(screens.data->root) : std::nullopt;
}

// A window manager is running when the root names a check window that names itself (a stale
// property of one that quit names a window that is gone).
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    // A root without the check property, or one whose value is not a window, gives nullopt here
    // and means no manager.
    const auto check = ReadProperty(c, root, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1).First();
    if (!check)
        return false;
    const auto self = ReadProperty(c, *check, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1);
    // If the check window is gone, its read fails and gives nullopt, which never equals the
    // engaged `check`.
    return self.First() == check;
}

// The requests for one client, sent together and answered in one pass.
struct ClientQuery {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t netName, name, pid, state, extents, desktop;
};

// The ten requests are only sent here; their replies wait in XCB until Answer takes them.
ClientQuery Ask(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const Atoms& atoms) {
    return {window,
            xcb_get_window_attributes(c, window),
            xcb_get_geometry(c, window),
            xcb_translate_coordinates(c, window, root, 0, 0),
            AskProperty(c, window, atoms[kWmName], atoms[kUtf8String], kMaxNameUnits),
            AskProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, kMaxNameUnits),
            AskProperty(c, window, atoms[kWmPid], XCB_ATOM_CARDINAL, 1),
            AskProperty(c, window, atoms[kWmState], XCB_ATOM_ATOM, 64),
            AskProperty(c, window, atoms[kFrameExtents], XCB_ATOM_CARDINAL, 4),
            AskProperty(c, window, atoms[kWmDesktop], XCB_ATOM_CARDINAL, 1)};
}

std::string NameOf(const Property& netName, const Property& name) {
    // The EWMH UTF-8 title is preferred; the legacy STRING name is decoded as Latin-1 only when
    // the UTF-8 one is absent or not 8-bit.
    if (netName.Has() && netName.reply->format == 8)
        return x11::NameText(netName.bytes(), netName.size(), true);
    if (name.Has() && name.reply->format == 8)
        return x11::NameText(name.bytes(), name.size(), false);
    return {};
}

// Every reply is taken, also those of a window that does not count, so none is left behind.
std::optional<tb::DesktopWindow> Answer(xcb_connection_t* c, const ClientQuery& q,
                                        const Atoms& atoms, std::optional<uint32_t> current) {
    const auto attributes =
        Take<xcb_get_window_attributes_reply_t>(c, q.attributes, xcb_get_window_attributes_reply);
    const auto geometry = Take<xcb_get_geometry_reply_t>(c, q.geometry, xcb_get_geometry_reply);
    const auto origin =
        Take<xcb_translate_coordinates_reply_t>(c, q.origin, xcb_translate_coordinates_reply);
    const Property netName = TakeProperty(c, q.netName);
    const Property name = TakeProperty(c, q.name);
    const Property pid = TakeProperty(c, q.pid);
    const Property state = TakeProperty(c, q.state);
    const Property extents = TakeProperty(c, q.extents);
    const Property desktop = TakeProperty(c, q.desktop);
    // Replies are taken above, before any early return, so a rejected client leaves no unread
    // reply behind. A window that is unmapped or vanished between the list and the query is
    // dropped here.
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const std::vector<uint32_t> states = state.Items();
    if (std::find(states.begin(), states.end(), atoms[kStateHidden]) != states.end())
        return std::nullopt;
    const auto on = desktop.First();
    // A client is dropped only when both desktops are known, they differ, and the client is not
    // marked for all desktops. A missing value on either side keeps the window.
    if (on && current && *on != *current && *on != kAllDesktops)
        return std::nullopt;

    const x11::FrameExtents frame = x11::FrameExtentsFrom(extents.Items());
    tb::DesktopWindow window;
    window.number = q.window;
    // A pid the manager does not give becomes 0. The clamp keeps a value such as 0xFFFFFFFF from
    // turning negative in the int cast.
    window.pid = int(std::min<uint32_t>(pid.First().value_or(0), INT32_MAX));
    window.level = x11::LevelFromStates(states, atoms[kStateAbove], atoms[kStateBelow]);
    // The origin and size are those of the client's own area on the root, so the frame is added
    // round them. For example, origin (100,50), size 400x300 and a frame of left 2, right 2, top
    // 24, bottom 2 give x 98, y 26, width 404 and height 326.
    window.x = float(origin->dst_x) - float(frame.left);
    window.y = float(origin->dst_y) - float(frame.top);
    window.width = float(geometry->width) + float(frame.left) + float(frame.right);
    window.height = float(geometry->height) + float(frame.top) + float(frame.bottom);
    window.name = NameOf(netName, name);
    return window;
}

} // namespace

std::vector<tb::DesktopWindow> ReadX11DesktopWindows(xcb_connection_t* c, int screen) {
    std::vector<tb::DesktopWindow> windows;
    // A null or broken connection gives an empty list, as do a missing root, missing atoms and no
    // running manager below.
    if (!c || xcb_connection_has_error(c))
        return windows;
    const auto root = RootOf(c, screen);
    if (!root)
        return windows;
    const auto atoms = InternAtoms(c);
    if (!atoms || !WindowManagerRuns(c, *root, *atoms))
        return windows;
    // An absent current desktop leaves `current` empty, which turns off the desktop filter in
    // Answer.
    const auto current =
        ReadProperty(c, *root, (*atoms)[kCurrentDesktop], XCB_ATOM_CARDINAL, 1).First();
    const std::vector<uint32_t> clients =
        ReadProperty(c, *root, (*atoms)[kClientListStacking], XCB_ATOM_WINDOW, kMaxListItems)
            .Items();
    std::vector<ClientQuery> queries;
    queries.reserve(clients.size());
    // All queries go out before any is answered, so the number of clients does not multiply the
    // round trips.
    for (const uint32_t client : clients)
        queries.push_back(Ask(c, *root, client, *atoms));
    for (const ClientQuery& query : queries) {
        if (auto window = Answer(c, query, *atoms, current))
            windows.push_back(std::move(*window));
    }
    return windows;
}

int X11ScreenOf(const std::string& display) {
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    // An empty name passes null, which makes XCB parse $DISPLAY instead.
    const int parsed =
        xcb_parse_display(display.empty() ? nullptr : display.c_str(), &host, &number, &screen);
    // XCB allocates the host name and the caller must free it; free of null does nothing when
    // parsing failed.
    std::free(host);
    return parsed ? screen : 0;
}

std::vector<tb::DesktopWindow> ReadX11DesktopWindows(const std::string& display) {
    int screenNumber = 0;
    // A failed connect gives a null connection, which the overload above turns into an empty list.
    // The connection is closed when `c` leaves scope, after the read.
    const X11Connection c = ConnectX11(display, &screenNumber);
    return ReadX11DesktopWindows(c.get(), screenNumber);
}

} // namespace zr::qt
