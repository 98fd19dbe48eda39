#pragma once

// The peers of the model's controls: each a widget from the table of kinds (peers/), a child of
// its container's peer, mirrored with its signals blocked as the model's control changes. What
// every control has (geometry, enabling, help tag, font, visibility) is mirrored here, its kind's
// own state by its peer.

#include "platform/toolbox/Types.h"

#include <QPointer>
#include <QTimer>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QWidget;

namespace zr::qt {

class WindowPeers;

class ControlPeers {
public:
    // The windows' peers hold the root controls' widgets.
    explicit ControlPeers(const WindowPeers& windows);

    QWidget* Widget(tb::ControlRef c) const;
    // Makes and mirrors the control's peer (none while its window has no peer).
    void Create(tb::ControlRef c);
    // Makes the peers of every control below `parent`.
    void CreateTree(tb::ControlRef parent);
    void Dispose(tb::ControlRef c);
    // Moves the control's peer under its container's peer.
    void Reparent(tb::ControlRef c);
    void Mirror(tb::ControlRef c);
    // The model changes a control several times over while it is made or filled: each control is
    // mirrored once for them all, when the event loop next runs or MirrorPending is called (before
    // a window shows, or a peer is handed out).
    void MirrorLater(tb::ControlRef c);
    void MirrorPending();
    // Help tags taken from menu items follow the menus.
    void RefreshToolTips();

private:
    QWidget* ParentWidgetOf(tb::ControlRef c, tb::Rect* origin) const;

    const WindowPeers& windows_;
    std::unordered_map<uint64_t, QPointer<QWidget>> controls_;
    // The controls changed since they were last mirrored, in the order of their first change.
    std::vector<uint64_t> pending_;
    std::unordered_set<uint64_t> pendingIds_;
    QTimer pendingTimer_;
};

} // namespace zr::qt
