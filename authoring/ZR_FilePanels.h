#pragma once

// What the program's file panels share: the project filter and the folder they start in.

#include "foundation/ZR_Path.h"

#include <string>

class CZR_FileFilterList;

// "Vintrel project" (the project file type, "vntl"), then All Files.
void ZR_AddProjectFilters(CZR_FileFilterList& filters);
// The folder of `recentFile` while it still exists, else the Documents folder, else empty (the
// panel's own choice).
std::string ZR_PanelStartFolder(const CZR_Path* recentFile);
