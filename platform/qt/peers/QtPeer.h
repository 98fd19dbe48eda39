#pragma once

// The peer of one control kind: a widget that mirrors its model control and reports what the user
// does to it as model input. Each kind is a small class in this folder (Qt<Kind>Peer), made
// through the one-line-per-kind table in QtPeerTable.cpp. The presenter mirrors what every
// control has (geometry, enabling, visibility); a peer mirrors only its kind's own state.

#include "platform/toolbox/Types.h"

class QKeyEvent;
class QWidget;

namespace zr::qt {

class QtPeer {
public:
    virtual ~QtPeer() = default;
    // Mirrors the kind's own state (title, value, text, items); called with the widget's
    // signals blocked, so mirroring never comes back as input.
    virtual void Mirror(tb::ControlRef c) = 0;
};

// Makes the peer widget of the control's kind: a plain pane for kinds without a peer class.
QWidget* MakeControlPeer(tb::ControlRef c, QWidget* parent);

// Mirrors the whole control again now: a peer whose widget changed itself on a click puts it back
// before it tells the model, which then decides the new state.
void MirrorControlNow(tb::ControlRef c);

// A key the peer does not take itself, as model input.
void SendKeyToModel(QKeyEvent* e);

} // namespace zr::qt
