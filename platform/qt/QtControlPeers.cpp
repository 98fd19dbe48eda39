#include "platform/qt/QtControlPeers.h"

#include "platform/qt/QtMenus.h"
#include "platform/qt/QtWindowPeers.h"
#include "platform/qt/QtWindowWidget.h"
#include "platform/qt/peers/QtControlFont.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/Controls.h"

#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <string>

namespace zr::qt {

namespace {

// A control's help tag; a button without title or help tag (a toolbar's icon) is named by the
// menu item that gives the same command.
QString ToolTipOf(tb::ControlRef c) {
    std::string help = tb::GetControlHelpText(c);
    tb::MenuCommand command = 0;
    std::string title;
    tb::CopyControlTitle(c, &title);
    tb::ControlKind kind = tb::GetControlKind(c);
    bool button = kind == tb::ControlKind::PushButton || kind == tb::ControlKind::RadioButton ||
                  kind == tb::ControlKind::BevelButton;
    if (help.empty() && title.empty() && button &&
        tb::GetControlCommandID(c, &command) == tb::noErr && command)
        help = MenuTextOfCommand(command);
    return QString::fromStdString(help);
}

// Setting a tip tells the widget and the application's filters, changed or not.
void SetToolTip(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

} // namespace

ControlPeers::ControlPeers(const WindowPeers& windows) : windows_(windows) {
    pendingTimer_.setSingleShot(true);
    QObject::connect(&pendingTimer_, &QTimer::timeout, [this] { MirrorPending(); });
}

QWidget* ControlPeers::Widget(tb::ControlRef c) const {
    auto it = controls_.find(c.Id());
    return it == controls_.end() ? nullptr : it->second.data();
}

QWidget* ControlPeers::ParentWidgetOf(tb::ControlRef c, tb::Rect* origin) const {
    *origin = tb::Rect{};
    tb::ControlRef super;
    tb::ControlRef root;
    tb::WindowRef w = tb::GetControlOwner(c);
    tb::GetRootControl(w, &root);
    if (tb::GetSuperControl(c, &super) == tb::noErr && super && super != root) {
        if (QWidget* widget = Widget(super)) {
            tb::GetControlBounds(super, origin);
            return widget;
        }
    }
    WindowWidget* peer = windows_.Peer(w);
    return peer ? peer->content : nullptr;
}

void ControlPeers::Create(tb::ControlRef c) {
    if (Widget(c))
        return;
    tb::Rect origin;
    QWidget* parent = ParentWidgetOf(c, &origin);
    if (!parent)
        return;
    controls_[c.Id()] = MakeControlPeer(c, parent);
    // The model announces a control before its creator has set all of its state (a range,
    // for one): it is mirrored once that is done.
    MirrorLater(c);
}

void ControlPeers::CreateTree(tb::ControlRef parent) {
    tb::UInt16 count = 0;
    tb::CountSubControls(parent, &count);
    for (tb::UInt16 i = 1; i <= count; ++i) {
        tb::ControlRef child;
        if (tb::GetIndexedSubControl(parent, i, &child) != tb::noErr)
            continue;
        Create(child);
        CreateTree(child);
    }
}

void ControlPeers::Dispose(tb::ControlRef c) {
    if (QWidget* widget = Widget(c)) {
        widget->hide();
        widget->deleteLater();
    }
    controls_.erase(c.Id());
}

void ControlPeers::Reparent(tb::ControlRef c) {
    QWidget* widget = Widget(c);
    if (!widget)
        return Create(c);
    tb::Rect origin;
    QWidget* parent = ParentWidgetOf(c, &origin);
    if (parent && widget->parentWidget() != parent)
        widget->setParent(parent);
}

void ControlPeers::Mirror(tb::ControlRef c) {
    QWidget* widget = Widget(c);
    if (!widget || !tb::IsValidControlHandle(c))
        return;
    QSignalBlocker block(widget);
    tb::Rect origin;
    ParentWidgetOf(c, &origin);
    tb::Rect r;
    tb::GetControlBounds(c, &r);
    widget->setGeometry(r.left - origin.left, r.top - origin.top, r.Width(), r.Height());
    widget->setEnabled(tb::IsControlActive(c) && tb::IsControlEnabled(c));
    SetToolTip(widget, ToolTipOf(c));
    if (HasControlFont(c) && widget->parentWidget())
        widget->setFont(ControlFont(c, widget->parentWidget()->font()));
    if (auto* peer = dynamic_cast<QtPeer*>(widget))
        peer->Mirror(c);
    // The control's own visibility: Qt hides the children of a hidden container itself, and
    // shows them again with it.
    widget->setVisible(tb::IsControlLatentlyVisible(c));
    widget->update();
}

void ControlPeers::MirrorLater(tb::ControlRef c) {
    // A list's peer follows the model's changes one by one: an item removed and added again
    // under its id is a new row only to a peer that saw it go.
    if (tb::GetControlKind(c) == tb::ControlKind::DataBrowser)
        return Mirror(c);
    if (!Widget(c) || !pendingIds_.insert(c.Id()).second)
        return;
    pending_.push_back(c.Id());
    if (!pendingTimer_.isActive())
        pendingTimer_.start(0);
}

void ControlPeers::MirrorPending() {
    pendingTimer_.stop();
    std::vector<uint64_t> ids;
    ids.swap(pending_);
    pendingIds_.clear();
    for (uint64_t id : ids)
        Mirror(tb::ControlRef(id));
}

void ControlPeers::RefreshToolTips() {
    for (auto& [id, widget] : controls_) {
        tb::ControlRef c(id);
        if (widget && tb::IsValidControlHandle(c))
            SetToolTip(widget, ToolTipOf(c));
    }
}

} // namespace zr::qt
