#pragma once

// The application's help: a help document beside the application, opened with the desktop's
// opener. There is no help-book viewer here, so the fallback to the bundle's help book answers
// false.

#include "foundation/ZR_Path.h"

// Remembers the help document; true when it exists (false: a help book would be needed).
[[nodiscard]] bool ZR_RegisterHelp(const CZR_Path& helpFile);
// Opens the remembered document (page and anchor belong to the help book and are not used for a
// document); false when it is gone or cannot be opened.
[[nodiscard]] bool ZR_ShowHelp(const char* page, const char* anchor);
