/*
 * Wraps window server calls that are reached only by name. Each wrapper keeps a function-local
 * static CZR_CarbonFunction for its name, built on the wrapper's first call. On every call it asks
 * that object for a function pointer of the wrapper's own type. When one is found, the arguments
 * go on unchanged and its answer comes back. When none is found, nothing is called, every
 * out-pointer keeps what the caller put in it, and the wrapper answers its missing value.
 */
#include "ui/ZR_WindowServer.h"

#include "ui/ZR_CarbonFunctions.h"

namespace {

// Calls the function looked up once in `function` with the wrapper's own signature; `missing`
// while nobody registered it.
template <typename Wrapper, typename Result, typename... Args>
Result Call(CZR_CarbonFunction& function, Result missing, Args... args) {
    // Wrapper is given explicitly as a function type, so GetAs yields a pointer of exactly the
    // wrapper's signature. Result and Args are deduced from the missing value and the forwarded
    // arguments, and the casts at the call sites keep Result the wrapper's return type.
    const auto call = function.GetAs<Wrapper*>();
    // Arguments are taken by value and passed on as they are, so pointer arguments reach the
    // callee exactly as the caller gave them.
    return call ? call(args...) : missing;
}

} // namespace

void ZR_CGSInitialize() {
    // This wrapper returns nothing, so it skips Call and does nothing when the function is absent.
    static CZR_CarbonFunction function("CGSInitialize");
    if (const auto call = function.GetAs<decltype(&ZR_CGSInitialize)>())
        call();
}

CGSConnectionID ZR_CGSDefaultConnection() {
    // The registry name keeps its leading underscore. When missing, the answer is connection 0.
    static CZR_CarbonFunction function("_CGSDefaultConnection");
    return Call<decltype(ZR_CGSDefaultConnection)>(function, CGSConnectionID(0));
}

ZR_CGError ZR_CGSNewConnection(void* attributes, CGSConnectionID* out) {
    static CZR_CarbonFunction function("CGSNewConnection");
    // When missing, *out is never written and 1000 comes back, so a caller that reads *out without
    // checking the result reads its own value.
    return Call<decltype(ZR_CGSNewConnection)>(function, kZR_CGSMissing, attributes, out);
}

ZR_CGError ZR_CGSReleaseConnection(CGSConnectionID connection) {
    static CZR_CarbonFunction function("CGSReleaseConnection");
    return Call<decltype(ZR_CGSReleaseConnection)>(function, kZR_CGSMissing, connection);
}

ZR_CGError ZR_CGSGetGlobalCursorDataSize(CGSConnectionID connection, int32_t* size) {
    // The size and the data are separate lookups with separate registry entries, so either can be
    // missing while the other is found.
    static CZR_CarbonFunction function("CGSGetGlobalCursorDataSize");
    return Call<decltype(ZR_CGSGetGlobalCursorDataSize)>(function, kZR_CGSMissing, connection,
                                                         size);
}

ZR_CGError ZR_CGSGetGlobalCursorData(CGSConnectionID connection, void* data, int32_t* size,
                                     int32_t* rowBytes, ZR_CGRect* bounds, zr::tb::CGPoint* hotSpot,
                                     int32_t* depth, int32_t* components,
                                     int32_t* bitsPerComponent) {
    static CZR_CarbonFunction function("CGSGetGlobalCursorData");
    // All nine arguments go on in declared order. When missing, every out-pointer from data to
    // bitsPerComponent is left as given.
    return Call<decltype(ZR_CGSGetGlobalCursorData)>(function, kZR_CGSMissing, connection, data,
                                                     size, rowBytes, bounds, hotSpot, depth,
                                                     components, bitsPerComponent);
}

ZR_CGError ZR_CGSGetCurrentCursorLocation(CGSConnectionID connection, zr::tb::CGPoint* where) {
    // where is written only by the registered function.
    static CZR_CarbonFunction function("CGSGetCurrentCursorLocation");
    return Call<decltype(ZR_CGSGetCurrentCursorLocation)>(function, kZR_CGSMissing, connection,
                                                          where);
}

int32_t ZR_CGSCurrentCursorSeed() {
    // The missing answer here is a seed of 0 rather than an error code, so a missing function and
    // a real seed of 0 look the same to the caller.
    static CZR_CarbonFunction function("CGSCurrentCursorSeed");
    return Call<decltype(ZR_CGSCurrentCursorSeed)>(function, int32_t(0));
}

ZR_CGError ZR_CGSGetConnectionIDForPSN(CGSConnectionID connection, const ProcessSerialNumber* psn,
                                       CGSConnectionID* out) {
    static CZR_CarbonFunction function("CGSGetConnectionIDForPSN");
    // psn is passed through as a const pointer and is not read here.
    return Call<decltype(ZR_CGSGetConnectionIDForPSN)>(function, kZR_CGSMissing, connection, psn,
                                                       out);
}

ZR_CGError ZR_CGSGetOnScreenWindowCount(CGSConnectionID connection, CGSConnectionID target,
                                        int32_t* count) {
    static CZR_CarbonFunction function("CGSGetOnScreenWindowCount");
    // The count and the list that follows are separate lookups.
    return Call<decltype(ZR_CGSGetOnScreenWindowCount)>(function, kZR_CGSMissing, connection,
                                                        target, count);
}

ZR_CGError ZR_CGSGetOnScreenWindowList(CGSConnectionID connection, CGSConnectionID target,
                                       int32_t capacity, CGSWindowID* list, int32_t* count) {
    static CZR_CarbonFunction function("CGSGetOnScreenWindowList");
    // capacity is passed on without being checked here, and list and count are written only by the
    // registered function.
    return Call<decltype(ZR_CGSGetOnScreenWindowList)>(function, kZR_CGSMissing, connection, target,
                                                       capacity, list, count);
}

ZR_CGError ZR_CGSGetWorkspace(CGSConnectionID connection, CGSWorkspaceID* workspace) {
    static CZR_CarbonFunction function("CGSGetWorkspace");
    // workspace is written only when the function is found.
    return Call<decltype(ZR_CGSGetWorkspace)>(function, kZR_CGSMissing, connection, workspace);
}

ZR_CGError ZR_CGSGetWindowWorkspace(CGSConnectionID connection, CGSWindowID window,
                                    CGSWorkspaceID* workspace) {
    static CZR_CarbonFunction function("CGSGetWindowWorkspace");
    return Call<decltype(ZR_CGSGetWindowWorkspace)>(function, kZR_CGSMissing, connection, window,
                                                    workspace);
}

ZR_CGError ZR_CGSSetWorkspace(CGSConnectionID connection, CGSWorkspaceID workspace) {
    static CZR_CarbonFunction function("CGSSetWorkspace");
    // This call has no out-pointer, so when missing it changes nothing and answers 1000.
    return Call<decltype(ZR_CGSSetWorkspace)>(function, kZR_CGSMissing, connection, workspace);
}

ZR_CGError ZR_CGSGetWorkspaceWindowCount(CGSConnectionID connection, CGSWorkspaceID workspace,
                                         int32_t* count) {
    static CZR_CarbonFunction function("CGSGetWorkspaceWindowCount");
    // This works the same way as the on-screen count, but keyed by a workspace rather than a
    // connection.
    return Call<decltype(ZR_CGSGetWorkspaceWindowCount)>(function, kZR_CGSMissing, connection,
                                                         workspace, count);
}

ZR_CGError ZR_CGSGetWorkspaceWindowList(CGSConnectionID connection, CGSWorkspaceID workspace,
                                        int32_t capacity, CGSWindowID* list, int32_t* count) {
    static CZR_CarbonFunction function("CGSGetWorkspaceWindowList");
    // capacity, list and count pass through untouched, as in the on-screen list.
    return Call<decltype(ZR_CGSGetWorkspaceWindowList)>(function, kZR_CGSMissing, connection,
                                                        workspace, capacity, list, count);
}

ZR_CGError ZR_CGSOrderWindow(CGSConnectionID connection, CGSWindowID window, int32_t place,
                             CGSWindowID relativeTo) {
    static CZR_CarbonFunction function("CGSOrderWindow");
    // place and relativeTo are passed on without any check of their values.
    return Call<decltype(ZR_CGSOrderWindow)>(function, kZR_CGSMissing, connection, window, place,
                                             relativeTo);
}

ZR_CGError ZR_CGSGetWindowOwner(CGSConnectionID connection, CGSWindowID window,
                                CGSConnectionID* owner) {
    static CZR_CarbonFunction function("CGSGetWindowOwner");
    // owner is written only by the registered function.
    return Call<decltype(ZR_CGSGetWindowOwner)>(function, kZR_CGSMissing, connection, window,
                                                owner);
}

ZR_CGError ZR_CGSGetWindowProperty(CGSConnectionID connection, CGSWindowID window, void* key,
                                   void** value) {
    static CZR_CarbonFunction function("CGSGetWindowProperty");
    // key and value are untyped pointers passed through as given, and *value is written only by
    // the registered function.
    return Call<decltype(ZR_CGSGetWindowProperty)>(function, kZR_CGSMissing, connection, window,
                                                   key, value);
}

ZR_CGError ZR_CGSUncoverWindow(CGSConnectionID connection, CGSWindowID window) {
    static CZR_CarbonFunction function("CGSUncoverWindow");
    return Call<decltype(ZR_CGSUncoverWindow)>(function, kZR_CGSMissing, connection, window);
}

ZR_CGError ZR_CGSGetScreenRectForWindow(CGSConnectionID connection, CGSWindowID window,
                                        ZR_CGRect* out) {
    static CZR_CarbonFunction function("CGSGetScreenRectForWindow");
    // The rectangle is the window server's own float ZR_CGRect, written only by the registered
    // function.
    return Call<decltype(ZR_CGSGetScreenRectForWindow)>(function, kZR_CGSMissing, connection,
                                                        window, out);
}

ZR_CGError ZR_CGSGetWindowLevel(CGSConnectionID connection, CGSWindowID window, int32_t* level) {
    static CZR_CarbonFunction function("CGSGetWindowLevel");
    // level keeps the caller's value when the function is missing.
    return Call<decltype(ZR_CGSGetWindowLevel)>(function, kZR_CGSMissing, connection, window,
                                                level);
}

ZR_CGError ZR_CGSGetWindowType(CGSConnectionID connection, CGSWindowID window) {
    static CZR_CarbonFunction function("CGSGetWindowType");
    // The registered function's result is answered directly; when it is missing, the answer is
    // kZR_CGSMissing.
    return Call<decltype(ZR_CGSGetWindowType)>(function, kZR_CGSMissing, connection, window);
}
