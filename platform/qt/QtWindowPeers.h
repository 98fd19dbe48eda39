#pragma once

// The peers of the model's windows: made, mirrored (class, title, geometry, shape, visibility)
// and removed as the model's windows change. The menu bar inside a peer is QtMenus.h's.

#include "platform/toolbox/Types.h"

#include <QPointer>
#include <map>
#include <vector>

namespace zr::qt {

class WindowWidget;

// Whether a window of the class and attributes has a title bar from the window manager.
bool HasTitleBar(tb::WindowClass cls, tb::WindowAttributes attributes);
// The primary screen's geometry (a 1024 by 768 screen when Qt has none).
tb::Rect PrimaryScreenBounds();

class WindowPeers {
public:
    WindowPeers() = default;
    WindowPeers(const WindowPeers&) = delete;
    WindowPeers& operator=(const WindowPeers&) = delete;
    ~WindowPeers();

    WindowWidget* Peer(tb::WindowRef w) const;
    std::vector<WindowWidget*> All() const;
    // Makes and mirrors the window's peer; null when it has one already.
    WindowWidget* Create(tb::WindowRef w);
    void Dispose(tb::WindowRef w);
    void Mirror(tb::WindowRef w);
    // The program made the window active: the desktop is asked to give it the keyboard too.
    void Activate(tb::WindowRef w);

private:
    std::map<uint64_t, QPointer<WindowWidget>> windows_;
};

} // namespace zr::qt
