/*
 * Builds the browser-side function table that the plug-in receives. ZR_FillBrowserFailures sets
 * the size, the version and every entry to a stateless lambda that answers a failure value.
 * ZR_BrowserFuncs runs that fill first, then the stream fill and the script fill, which replace
 * only the entries they implement. The table is a function-local static, so it is built once, on
 * the first call, and every caller gets the same address for the rest of the program.
 */
#include "runtime/ZR_BrowserFuncs.h"

void ZR_FillBrowserFailures(NPNetscapeFuncs& f) {
    // The plug-in reads size and version to learn which entries the table holds, so both are set
    // before any entry.
    f.size = sizeof(NPNetscapeFuncs);
    f.version = NP_VERSION_MINOR;
    // Captureless lambdas convert to plain function pointers, which is what the C table fields
    // hold. None of these lambdas reads its arguments, so null arguments change nothing.
    f.geturl = [](NPP, const char*, const char*) -> NPError { return NPERR_GENERIC_ERROR; };
    f.posturl = [](NPP, const char*, const char*, uint32_t, const char*, NPBool) -> NPError {
        return NPERR_GENERIC_ERROR;
    };
    f.requestread = [](NPStream*, NPByteRange*) -> NPError { return NPERR_GENERIC_ERROR; };
    f.newstream = [](NPP, NPMIMEType, const char*, NPStream**) -> NPError {
        return NPERR_GENERIC_ERROR;
    };
    // Write answers a byte count rather than an NPError, so its failure is the negative count -1.
    f.write = [](NPP, NPStream*, int32_t, void*) -> int32_t { return -1; };
    f.destroystream = [](NPP, NPStream*, NPReason) -> NPError { return NPERR_GENERIC_ERROR; };
    f.status = [](NPP, const char*) {};
    f.uagent = [](NPP) -> const char* { return nullptr; };
    // With a null allocation, every plug-in request for memory through the host fails; memfree has
    // nothing to release.
    f.memalloc = [](uint32_t) -> void* { return nullptr; };
    f.memfree = [](void*) {};
    f.memflush = [](uint32_t) -> uint32_t { return 0; };
    f.reloadplugins = [](NPBool) {};
    f.getJavaEnv = []() -> void* { return nullptr; };
    f.getJavaPeer = [](NPP) -> void* { return nullptr; };
    f.geturlnotify = [](NPP, const char*, const char*, void*) -> NPError {
        return NPERR_GENERIC_ERROR;
    };
    f.posturlnotify = [](NPP, const char*, const char*, uint32_t, const char*, NPBool,
                         void*) -> NPError { return NPERR_GENERIC_ERROR; };
    f.getvalue = [](NPP, NPNVariable, void*) -> NPError { return NPERR_GENERIC_ERROR; };
    f.setvalue = [](NPP, NPPVariable, void*) -> NPError { return NPERR_GENERIC_ERROR; };
    f.invalidaterect = [](NPP, NPRect*) {};
    f.invalidateregion = [](NPP, NPRegion) {};
    f.forceredraw = [](NPP) {};
    f.getstringidentifier = [](const NPUTF8*) -> NPIdentifier { return nullptr; };
    f.getstringidentifiers = [](const NPUTF8**, int32_t, NPIdentifier*) {};
    f.getintidentifier = [](int32_t) -> NPIdentifier { return nullptr; };
    f.identifierisstring = [](NPIdentifier) { return false; };
    f.utf8fromidentifier = [](NPIdentifier) -> NPUTF8* { return nullptr; };
    f.intfromidentifier = [](NPIdentifier) -> int32_t { return 0; };
    f.createobject = [](NPP, NPClass*) -> NPObject* { return nullptr; };
    // Retain answers null, like the other object entries, so no object leaves the table.
    f.retainobject = [](NPObject*) -> NPObject* { return nullptr; };
    f.releaseobject = [](NPObject*) {};
    f.invoke = [](NPP, NPObject*, NPIdentifier, const NPVariant*, uint32_t, NPVariant*) {
        return false;
    };
    f.invokeDefault = [](NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; };
    f.evaluate = [](NPP, NPObject*, NPString*, NPVariant*) { return false; };
    f.getproperty = [](NPP, NPObject*, NPIdentifier, NPVariant*) { return false; };
    f.setproperty = [](NPP, NPObject*, NPIdentifier, const NPVariant*) { return false; };
    f.removeproperty = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.hasproperty = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.hasmethod = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.releasevariantvalue = [](NPVariant*) {};
    f.setexception = [](NPObject*, const NPUTF8*) {};
}

NPNetscapeFuncs* ZR_BrowserFuncs() {
    // The lambda runs once, under the language's guarantee for static local initialisation, even
    // when the first calls race.
    static NPNetscapeFuncs funcs = [] {
        // Value-initialised, so any field a fill does not name stays zero or null.
        NPNetscapeFuncs f{};
        // Failures must be filled first: running this after the other fills would overwrite the
        // entries they implement.
        ZR_FillBrowserFailures(f);
        ZR_FillBrowserStreamFuncs(f);
        ZR_FillBrowserScriptFuncs(f);
        return f;
    }();
    return &funcs;
}
