#pragma once

// The browser-side function table handed to the plug-in at NP_Initialize. It is built once: every
// entry first answers a generic failure (NPERR_GENERIC_ERROR, false, null or 0, and does
// nothing else), then each area of the host fills in the entries it implements, in its own file.

#include "platform/npapi/NPAPI.h"

#include <type_traits>

// Size sizeof(NPNetscapeFuncs), version 14, all 40 entries set.
NPNetscapeFuncs* ZR_BrowserFuncs();

// The table with every entry answering the generic failure (what ZR_BrowserFuncs starts from).
void ZR_FillBrowserFailures(NPNetscapeFuncs& funcs);
// URL loads, streams, memory, status, user agent, values and invalidation.
void ZR_FillBrowserStreamFuncs(NPNetscapeFuncs& funcs);
// Identifiers, scriptable objects, variants and script evaluation.
void ZR_FillBrowserScriptFuncs(NPNetscapeFuncs& funcs);

// The generic failure as an NPError: the enumerator's own type has no name, so it would make a
// different guarded entry in every file.
inline constexpr NPError kZR_NPGenericError = NPERR_GENERIC_ERROR;

// A table entry that no exception leaves, since the plug-in calling it is C code: an exception
// (memory running out) answers the entry's failure value instead.
template <auto Entry, auto Failure = 0> struct ZR_GuardedEntry;
template <typename R, typename... A, R (*Entry)(A...), auto Failure>
struct ZR_GuardedEntry<Entry, Failure> {
    static R Call(A... args) noexcept {
        try {
            return Entry(args...);
        } catch (...) {
            if constexpr (!std::is_void_v<R>) {
                return R(Failure);
            }
        }
    }
};
