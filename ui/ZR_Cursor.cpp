/*
 * Sets theme cursors, keeps the busy cursor for a scope, loads a cursor from the bundle's resource
 * file, and shows, hides or moves the screen pointer.
 */
#include "ui/ZR_Cursor.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/Windows.h"

namespace tb = zr::tb;

bool ZR_SetArrowCursor() {
    return tb::SetThemeCursor(tb::kThemeArrowCursor) == tb::noErr;
}

bool ZR_SetWatchCursor() {
    return tb::SetThemeCursor(tb::kThemeWatchCursor) == tb::noErr;
}

bool ZR_SetIBeamCursor() {
    return tb::SetThemeCursor(tb::kThemeIBeamCursor) == tb::noErr;
}

CZR_WaitCursor::CZR_WaitCursor() {
    (void)ZR_SetWatchCursor();
}

CZR_WaitCursor::~CZR_WaitCursor() {
    (void)ZR_SetArrowCursor();
}

bool CZR_Cursor::Load(short id) {
    (void)Release();
    // Opening a resource file makes it current, so the previous one is restored on every path
    // before returning.
    const tb::ResFileRefNum saved = tb::CurResFile();
    CZR_Path file;
    if (ZR_GetBundleResourcePath(file, "main.rsrc")) {
        // If the file does not open, GetCursor is not called and cursor stays null from Release,
        // so Load fails.
        if (tb::OpenResFile(file.c_str(), tb::fsRdPerm) != -1)
            cursor = tb::GetCursor(id);
    }
    tb::UseResFile(saved);
    return cursor != nullptr;
}

bool CZR_Cursor::Release() {
    if (!cursor)
        return false;
    tb::ReleaseResource(cursor);
    cursor = nullptr;
    // ResError reports on the last resource call, so it must be read right after ReleaseResource.
    return tb::ResError() == tb::noErr;
}

bool ZR_ShowMouseCursor() {
    return tb::CGDisplayShowCursor(tb::CGMainDisplayID()) == tb::kCGErrorSuccess;
}

bool ZR_HideMouseCursor() {
    return tb::CGDisplayHideCursor(tb::CGMainDisplayID()) == tb::kCGErrorSuccess;
}

tb::CGError ZR_SetMousePosition(int x, int y) {
    return tb::CGWarpMouseCursorPosition(tb::CGPoint{double(x), double(y)});
}

tb::CGError ZR_SetMousePositionPt(const tb::Point* where) {
    if (!where)
        return tb::kCGErrorIllegalArgument;
    return ZR_SetMousePosition(where->h, where->v);
}
