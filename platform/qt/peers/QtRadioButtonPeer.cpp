#include "platform/qt/peers/QtRadioButtonPeer.h"

#include "platform/qt/peers/QtButtonIcon.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <algorithm>

namespace zr::qt {

QtRadioButtonPeer::QtRadioButtonPeer(tb::ControlRef c, QWidget* parent) : QRadioButton(parent) {
    setAutoExclusive(false);
    // The model decides the new value: put the widget back, then tell the model.
    connect(this, &QAbstractButton::clicked, [c] {
        MirrorControlNow(c);
        tb::input::ClickControl(c);
    });
}

namespace {

// The radio buttons of one parent are one group and one Tab stop: the checked button, or each of
// them while none is checked. Clicks still reach every button.
void UpdateGroupTabStop(QWidget* parent) {
    if (!parent)
        return;
    const QList<QtRadioButtonPeer*> group =
        parent->findChildren<QtRadioButtonPeer*>(Qt::FindDirectChildrenOnly);
    const bool anyChecked = std::any_of(group.begin(), group.end(),
                                        [](QtRadioButtonPeer* b) { return b->isChecked(); });
    for (QtRadioButtonPeer* button : group)
        button->setFocusPolicy(button->isChecked() || !anyChecked ? Qt::StrongFocus
                                                                  : Qt::ClickFocus);
}

} // namespace

void QtRadioButtonPeer::Mirror(tb::ControlRef c) {
    std::string title;
    tb::CopyControlTitle(c, &title);
    setText(QString::fromStdString(title));
    setIcon(ButtonContentIcon(c));
    setChecked(tb::GetControl32BitValue(c) != 0);
    UpdateGroupTabStop(parentWidget());
}

} // namespace zr::qt
