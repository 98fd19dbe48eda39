#include "platform/qt/peers/QtEditTextPeer.h"

#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace zr::qt {

QtEditTextPeer::QtEditTextPeer(tb::ControlRef c, QWidget* parent) : QLineEdit(parent), control_(c) {
    setAcceptDrops(false); // a drop would bypass the key filter
    connect(this, &QLineEdit::selectionChanged, [this] { SelectionToModel(); });
    connect(this, &QLineEdit::cursorPositionChanged, [this] { SelectionToModel(); });
}

void QtEditTextPeer::Mirror(tb::ControlRef c) {
    // Setting the same text again would reset a selection the user is dragging.
    QString modelText = QString::fromStdString(tb::GetControlText(c));
    if (text() != modelText)
        setText(modelText);
    bool password = false;
    tb::GetControlData(c, 0, tb::kControlEditTextPasswordTag, &password);
    setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    tb::TextAlignment alignment = tb::TextAlignment::Left;
    tb::GetControlData(c, 0, tb::kControlEditTextTEHandleTag, &alignment);
    setAlignment(alignment == tb::TextAlignment::Center  ? Qt::AlignHCenter
                 : alignment == tb::TextAlignment::Right ? Qt::AlignRight
                                                         : Qt::AlignLeft);
    // The model counts bytes of UTF-8; the widget counts UTF-16 units.
    std::string text = tb::GetControlText(c);
    tb::ControlEditTextSelectionRec sel;
    if (tb::GetControlData(c, 0, tb::kControlEditTextSelectionTag, &sel) == tb::noErr) {
        int start = int(QString::fromStdString(text.substr(0, size_t(sel.selStart))).size());
        int end = int(QString::fromStdString(text.substr(0, size_t(sel.selEnd))).size());
        bool same = hasSelectedText() ? selectionStart() == start && selectionEnd() == end
                                      : start == end && cursorPosition() == start;
        if (!same)
            setSelection(start, end - start);
    }
    tb::ControlRef focus;
    tb::WindowRef owner = tb::GetControlOwner(c);
    if (tb::GetKeyboardFocus(owner, &focus) == tb::noErr && focus == c && !hasFocus() &&
        window()->isActiveWindow())
        setFocus(Qt::TabFocusReason);
}

// Tab and Backtab would move Qt's focus before keyPressEvent: the field's key handlers see them
// first (a field that commits on Tab commits), then the focus goes on along Qt's chain, which
// holds lists, pop-ups, check boxes and buttons as well as fields. A control that is no field
// takes no model focus, so the model's focus is cleared and this field no longer pulls Qt's
// focus back to itself when it mirrors.
bool QtEditTextPeer::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool backwards =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            TakeFocus();
            QPointer<QtEditTextPeer> self(this);
            tb::input::FieldTabKey(control_, backwards, [self, backwards] {
                if (self && self->hasFocus())
                    self->MoveFocusOn(backwards);
            });
            return true;
        }
    }
    return QLineEdit::event(e);
}

// The model's focus leaves first: on the way out the field gives up its selection (all of it
// when Tab brought the focus in), the model is told, and a field the model still focused would
// take Qt's focus back when it mirrors. A field reached next takes the model's focus in its
// focusInEvent.
void QtEditTextPeer::MoveFocusOn(bool backwards) {
    tb::WindowRef owner = tb::GetControlOwner(control_);
    tb::ControlRef focus;
    if (tb::GetKeyboardFocus(owner, &focus) == tb::noErr && focus == control_)
        (void)tb::ClearKeyboardFocus(owner);
    focusNextPrevChild(!backwards);
}

void QtEditTextPeer::keyPressEvent(QKeyEvent* e) {
    TakeFocus();
    if (e->matches(QKeySequence::Paste))
        return Paste();
    if (e->matches(QKeySequence::Cut))
        return Cut();
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll))
        return QLineEdit::keyPressEvent(e); // changes no text
    SendKeyToModel(e);
}

void QtEditTextPeer::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    TakeFocus();
}

void QtEditTextPeer::inputMethodEvent(QInputMethodEvent* e) {
    TakeFocus();
    if (!e->commitString().isEmpty())
        tb::input::PasteText(e->commitString().toStdString());
    e->accept();
}

void QtEditTextPeer::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    bool editable = isEnabled() && echoMode() == QLineEdit::Normal;
    menu.addAction(tr("Cut"), [this] { Cut(); })->setEnabled(editable && hasSelectedText());
    menu.addAction(tr("Copy"), [this] { copy(); })->setEnabled(editable && hasSelectedText());
    menu.addAction(tr("Paste"), [this] { Paste(); })->setEnabled(isEnabled());
    menu.addSeparator();
    menu.addAction(tr("Select All"), [this] { selectAll(); });
    menu.exec(e->globalPos());
}

void QtEditTextPeer::TakeFocus() {
    tb::ControlRef focus;
    tb::WindowRef owner = tb::GetControlOwner(control_);
    if (tb::GetKeyboardFocus(owner, &focus) == tb::noErr && focus == control_)
        return;
    tb::SetKeyboardFocus(owner, control_, tb::kControlFocusNextPart);
}

// Pasted text goes through the key filter like typed text.
void QtEditTextPeer::Paste() {
    QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        tb::input::PasteText(text.toStdString());
}

void QtEditTextPeer::Cut() {
    if (!hasSelectedText() || echoMode() != QLineEdit::Normal)
        return;
    copy();
    tb::input::KeyPress(tb::input::kVK_Delete, 8);
}

void QtEditTextPeer::SelectionToModel() {
    if (!tb::IsValidControlHandle(control_))
        return;
    QString shown = text();
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    auto bytes = [&](int units) { return shown.left(units).toStdString().size(); };
    tb::ControlEditTextSelectionRec sel{tb::SInt16(std::min<size_t>(bytes(start), 0x7FFF)),
                                        tb::SInt16(std::min<size_t>(bytes(end), 0x7FFF))};
    tb::ControlEditTextSelectionRec now;
    if (tb::GetControlData(control_, 0, tb::kControlEditTextSelectionTag, &now) == tb::noErr &&
        now.selStart == sel.selStart && now.selEnd == sel.selEnd)
        return;
    tb::SetControlData(control_, 0, tb::kControlEditTextSelectionTag, sel);
}

} // namespace zr::qt
