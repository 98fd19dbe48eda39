#pragma once

// The browser-side function table handed to the plug-in at NP_Initialize. It is built once: every
// entry first answers a generic failure (NPERR_GENERIC_ERROR, false, null or 0, and does
// nothing else), then each area of the host fills in the entries it implements, in its own file.

#include "platform/npapi/NPAPI.h"

// Size sizeof(NPNetscapeFuncs), version 14, all 40 entries set.
NPNetscapeFuncs* ZR_BrowserFuncs();

// The table with every entry answering the generic failure (what ZR_BrowserFuncs starts from).
void ZR_FillBrowserFailures(NPNetscapeFuncs& funcs);
// URL loads, streams, memory, status, user agent, values and invalidation.
void ZR_FillBrowserStreamFuncs(NPNetscapeFuncs& funcs);
// Identifiers, scriptable objects, variants and script evaluation.
void ZR_FillBrowserScriptFuncs(NPNetscapeFuncs& funcs);
