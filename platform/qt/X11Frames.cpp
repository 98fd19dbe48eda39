#include "platform/qt/X11Frames.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>

namespace zr::qt {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit items of a property, at most `units` of them.
std::vector<uint32_t> Items(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                            xcb_atom_t type, uint32_t units) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, units), nullptr));
    // A failed read and an absent property both give an empty list.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return x11::Cardinals(bytes, size_t(std::max(0, length)), reply->format);
}

bool ManagerTakesRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    constexpr uint32_t kMaxSupported = 1024;
    const std::vector<uint32_t> supported =
        Items(c, root, InternAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, kMaxSupported);
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// ICCCM's WM_NORMAL_HINTS with a minimum and a maximum size: a window of one size only.
void HoldSize(xcb_connection_t* c, xcb_window_t window, uint32_t width, uint32_t height) {
    constexpr uint32_t kMinSize = 1 << 4;
    constexpr uint32_t kMaxSize = 1 << 5;
    std::array<uint32_t, 18> hints{};
    hints[0] = kMinSize | kMaxSize;
    // In ICCCM's size-hints layout, slots 5 and 6 hold the minimum width and height and slots 7
    // and 8 hold the maximum. Setting both to the same size makes the window fixed, so the manager
    // frames it as a window that cannot be resized.
    hints[5] = hints[7] = width;
    hints[6] = hints[8] = height;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.data());
}

void SendRequest(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t request) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = request;
    // EWMH requests are client messages sent to the root with these masks, which is where the
    // manager listens. The target window goes in `window`.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // The flush sends the request now; the wait that follows only reads events and would not send
    // it.
    xcb_flush(c);
}

// Waits, bounded, for the property to be set on the window.
bool WaitForProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                     std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const Reply<xcb_generic_event_t> event(raw);
            // The high bit marks events that came through SendEvent, so it is masked off before
            // comparing the type. Errors that arrive as events do not match and are dropped.
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
            // Property changes on other windows or other atoms are consumed and ignored.
            if (notify->window == window && notify->atom == name)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c))
            return false;
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        (void)poll(&ready, 1, int(left.count()) + 1);
    }
}

} // namespace

std::optional<x11::FrameExtents> AskX11FrameExtents(xcb_connection_t* c, int screen, bool resizable,
                                                    std::chrono::milliseconds limit) {
    if (!c || xcb_connection_has_error(c))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // As in the desktop reader, a screen number past the last screen ends the request, and a
    // negative one picks the first screen.
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return std::nullopt;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t request = InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = InternAtom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !ManagerTakesRequests(c, root, request))
        return std::nullopt;

    // A window that is never mapped stands for the one to come; the manager reads its hints.
    constexpr uint16_t kSide = 100;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, kSide, kSide, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    if (!resizable)
        HoldSize(c, window, kSide, kSide);
    SendRequest(c, root, window, request);
    std::optional<x11::FrameExtents> frame;
    if (WaitForProperty(c, window, extents, limit)) {
        // The property is read again rather than taken from the event, because the event carries
        // no value.
        const std::vector<uint32_t> items = Items(c, window, extents, XCB_ATOM_CARDINAL, 4);
        // Another program's answer: a frame wider than any drawn is no answer.
        constexpr uint32_t kWidest = 256;
        // A short reply, or any side over kWidest, leaves `frame` empty, so the caller gets
        // nullopt just as it would on a timeout.
        if (items.size() == 4 &&
            std::all_of(items.begin(), items.end(), [](uint32_t item) { return item <= kWidest; }))
            frame = x11::FrameExtentsFrom(items);
    }
    xcb_destroy_window(c, window);
    // The flush sends the destroy now; nothing else reads from this connection to send it later.
    xcb_flush(c);
    return frame;
}

} // namespace zr::qt
