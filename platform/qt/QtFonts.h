#pragma once

// The toolbox's font engine on Qt fonts: families of the font database, metrics and glyph
// measures of QFontMetricsF at the size in pixels. Installed with the backend.

namespace zr::qt {

void InstallQtFontEngine();
void UninstallQtFontEngine();

} // namespace zr::qt
