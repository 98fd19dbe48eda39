// The areas of the browser table not built yet: their entries keep the generic failure. Each
// definition moves to its area's own file when that area is built.

#include "runtime/ZR_BrowserFuncs.h"

void ZR_FillBrowserStreamFuncs(NPNetscapeFuncs&) {}
void ZR_FillBrowserScriptFuncs(NPNetscapeFuncs&) {}
