#include "platform/qt/QtPointer.h"

#include "platform/toolbox/Pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace zr::qt {

void InstallQtPointer() {
    tb::SetPointerWarper([](tb::Point global) {
        // Wayland does not let a client move the pointer; setPos would silently do nothing.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return false;
        QCursor::setPos(global.h, global.v);
        return true;
    });
}

void UninstallQtPointer() {
    tb::SetPointerWarper(nullptr);
}

} // namespace zr::qt
