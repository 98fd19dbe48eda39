#pragma once

// Theme cursors, the busy cursor, cursors from the bundle's resource file "main.rsrc", and the
// pointer on screen (hidden, shown, moved).

#include "platform/toolbox/Pointer.h"
#include "platform/toolbox/Resources.h"

[[nodiscard]] bool ZR_SetArrowCursor();
[[nodiscard]] bool ZR_SetWatchCursor();
[[nodiscard]] bool ZR_SetIBeamCursor();

// The watch cursor while it lives, the arrow afterwards.
class CZR_WaitCursor {
public:
    CZR_WaitCursor();
    ~CZR_WaitCursor();
    CZR_WaitCursor(const CZR_WaitCursor&) = delete;
    CZR_WaitCursor& operator=(const CZR_WaitCursor&) = delete;
};

class CZR_Cursor {
public:
    CZR_Cursor() = default;
    ~CZR_Cursor() { (void)Release(); }
    CZR_Cursor(const CZR_Cursor&) = delete;
    CZR_Cursor& operator=(const CZR_Cursor&) = delete;

    // The cursor of the id from "main.rsrc" (kept open), or from a file opened before it; the
    // current resource file is the same afterwards. A cursor held already is released first.
    [[nodiscard]] bool Load(short id);
    // False when none is held.
    [[nodiscard]] bool Release();

    zr::tb::CursHandle cursor = nullptr;
};

[[nodiscard]] bool ZR_ShowMouseCursor();
[[nodiscard]] bool ZR_HideMouseCursor();
// Global coordinates.
zr::tb::CGError ZR_SetMousePosition(int x, int y);
zr::tb::CGError ZR_SetMousePositionPt(const zr::tb::Point* where);
