#pragma once

// The toolbox's text renderer on Qt: text drawn into a port's pixels (blended over them, within
// the port's clip) and measured with the Qt font that matches the port's font, size and face.

namespace zr::qt {

void InstallQtTextRenderer();
void UninstallQtTextRenderer();

} // namespace zr::qt
