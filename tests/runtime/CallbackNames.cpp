/*
 * Lists twelve callback names and registers each with the identifier registry; the function-local
 * static runs the loop on the first call only, so later calls register nothing further.
 */
#include "tests/runtime/CallbackNames.h"

#include "runtime/ZR_Identifiers.h"

const char* const kRuntimeCallbackNames[12] = {
    "menuCommand",      "addWindowForm",    "setThisWindowForm", "onMenuCommand",
    "onWindowResize",   "onWindowPosition", "onWindowClose",     "onWindowActivate",
    "onWindowMinimize", "onWindowMaximize", "onWindowRestore",   "apiInitFinished",
};

void RegisterRuntimeCallbackNames() {
    static const bool registered = [] {
        for (const char* name : kRuntimeCallbackNames) {
            ZR_RegisterCallbackName(name);
        }
        return true;
    }();
    (void)registered;
}
