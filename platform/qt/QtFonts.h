#pragma once

// Qt fonts for the toolbox: the font engine (families of the font database, metrics and glyph
// measures at the size in pixels) and the text renderer (port text drawn into a port's pixels,
// blended over them within the port's clip, and measured). Both make their QFont the same way
// from the toolbox's font description, so drawn text and measured text agree. Installed with the
// backend.

namespace zr::qt {

void InstallQtFonts();
void UninstallQtFonts();

} // namespace zr::qt
