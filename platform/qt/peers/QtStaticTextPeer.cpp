#include "platform/qt/peers/QtStaticTextPeer.h"

#include "platform/qt/QtPeers.h"
#include "platform/qt/peers/QtControlFont.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/QuickDraw.h"

namespace zr::qt {

namespace {

// The field the text labels: its marked letter gives that field the keyboard. The field's peer
// may come after the label's; the label is mirrored again once both are made.
QWidget* LabelledField(tb::ControlRef c) {
    tb::ControlID id;
    tb::ControlRef field;
    if (tb::GetControlData(c, tb::kControlEntireControl, tb::kControlStaticTextLabelForTag, &id) !=
            tb::noErr ||
        tb::GetControlByID(tb::GetControlOwner(c), id, &field) != tb::noErr)
        return nullptr;
    return ControlPeer(field);
}

} // namespace

QtStaticTextPeer::QtStaticTextPeer(tb::ControlRef, QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void QtStaticTextPeer::Mirror(tb::ControlRef c) {
    const QString shownText = QString::fromStdString(tb::GetControlText(c));
    const bool newText = shownText != text();
    setText(shownText);
    setBuddy(LabelledField(c));
    tb::ControlFontStyleRec style;
    tb::GetControlFontStyle(c, &style);
    setFont(ControlFont(c, parentWidget() ? parentWidget()->font() : font()));
    QPalette colors = palette();
    if (style.flags & tb::kControlUseForeColorMask)
        colors.setColor(QPalette::WindowText,
                        QColor(style.foreColor.red >> 8, style.foreColor.green >> 8,
                               style.foreColor.blue >> 8));
    else
        colors = parentWidget() ? parentWidget()->palette() : QPalette();
    setPalette(colors);
    // A linked text (underlined in a colour of its own) shows the hand over it.
    bool link = (style.flags & tb::kControlUseForeColorMask) &&
                (style.flags & tb::kControlUseFaceMask) && (style.style & tb::underline);
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A status shown while the program works without returning to the loop (a build) is drawn at
    // once: a later paint would come only when the work is over.
    if (newText && isVisible())
        repaint();
}

} // namespace zr::qt
