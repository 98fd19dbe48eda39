/*
 * Hooks the toolbox's pointer calls up to Qt. Install registers a warper that says whether it
 * moved the pointer; Uninstall clears it. ModelCursor::Show turns the model's theme cursor into
 * Qt's application override cursor.
 */
#include "platform/qt/QtPointer.h"

#include "platform/toolbox/Pointer.h"
#include "platform/toolbox/Windows.h"

#include <QCursor>
#include <QGuiApplication>

namespace zr::qt {

void InstallQtPointer() {
    // Returning false tells the toolbox the pointer stayed put.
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

void ModelCursor::Show() {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (tb::GetThemeCursor()) {
    case tb::kThemeIBeamCursor:
        shape = Qt::IBeamCursor;
        break;
    case tb::kThemeWatchCursor:
        shape = Qt::WaitCursor;
        break;
    case tb::kThemeCopyArrowCursor:
        shape = Qt::DragCopyCursor;
        break;
    case tb::kThemeAliasArrowCursor:
        shape = Qt::DragLinkCursor;
        break;
    case tb::kThemeResizeLeftRightCursor:
        shape = Qt::SplitHCursor;
        break;
    case tb::kThemeResizeUpDownCursor:
        shape = Qt::SplitVCursor;
        break;
    default:
        break;
    }
    // A hidden pointer overrides any theme cursor.
    if (tb::IsPointerHidden())
        shape = Qt::BlankCursor;
    // Qt stacks override cursors; popping this object's previous one first keeps at most one
    // pushed however often Show runs.
    if (overridden_)
        QGuiApplication::restoreOverrideCursor();
    // The arrow needs no override, so none is pushed for it.
    overridden_ = shape != Qt::ArrowCursor;
    if (overridden_)
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

} // namespace zr::qt
