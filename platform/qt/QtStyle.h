#pragma once

// The application's style: the one Qt chose, but the overflow button's icon of the menu bars (and
// of tool bars) is read when it is first drawn or measured rather than when the bar is made. Qt
// reads that icon by asking every image plug-in whether it reads the file, which loads them all
// (JPEG's library with them), and most bars never overflow.

namespace zr::qt {

// Wraps the application's style once; again a no-op.
void InstallQtStyle();

} // namespace zr::qt
