#include "platform/qt/QtInput.h"

#include "platform/qt/QtBackend.h"
#include "platform/qt/QtWindowWidget.h"
#include "platform/qt/peers/QtPeer.h"
#include "platform/toolbox/Input.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zr::qt {

// Keys for the model: every key the peers do not take for themselves.
void SendKeyToModel(QKeyEvent* e) {
    char16_t text = e->text().isEmpty() ? 0 : char16_t(e->text().at(0).unicode());
    // With Ctrl held X11 gives the key a control character as its text ("\x0e" for N); a menu
    // key is matched by the character on the key.
    bool control = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (control && e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde) {
        text = char16_t(e->key());
        if (text >= u'A' && text <= u'Z' && !(e->modifiers() & Qt::ShiftModifier))
            text = char16_t(text + (u'a' - u'A'));
    }
    MacKey key = MacKeyFromQt(e->key(), text);
    if (key.keyCode == 0xFFFF && key.charCode == 0)
        return;
    tb::input::KeyPress(key.keyCode == 0xFFFF ? 0 : key.keyCode, key.charCode,
                        MacModifiersFromQt(uint32_t(e->modifiers())));
}

bool QuitFilter::eventFilter(QObject* watched, QEvent* e) {
    if (watched != QCoreApplication::instance() || e->type() != QEvent::Quit)
        return false;
    e->setAccepted(tb::input::QuitRequest());
    return true;
}

bool InputWindowFilter::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::MouseButtonPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* top = widget ? dynamic_cast<WindowWidget*>(widget->window()) : nullptr;
    if (top && top->isActiveWindow())
        top->ClaimModelActivation();
    return false;
}

} // namespace zr::qt
