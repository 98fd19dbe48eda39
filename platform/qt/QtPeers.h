#pragma once

// The Qt side of the backend, for the backend's own sources and its tests: the peer widgets of
// model objects. Nothing above platform/ includes this header.

#include "platform/toolbox/Types.h"

#include <QImage>

class QWidget;

namespace zr::qt {

// The top-level widget of a window (null when the window has no peer).
QWidget* WindowPeer(tb::WindowRef w);
// The widget that shows the window's content (its port, its controls).
QWidget* ContentPeer(tb::WindowRef w);
// The widget of a control (null for none; the root control's is the content widget).
QWidget* ControlPeer(tb::ControlRef c);
// The window's port as an image the size of its content.
QImage PortImage(tb::WindowRef w);

} // namespace zr::qt
