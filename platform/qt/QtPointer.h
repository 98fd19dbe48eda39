#pragma once

// The real pointer for the toolbox's pointer calls: moving it where the platform lets programs
// do so (not under Wayland). Hiding is shown by the backend's cursor (CursorChanged).

namespace zr::qt {

void InstallQtPointer();
void UninstallQtPointer();

} // namespace zr::qt
