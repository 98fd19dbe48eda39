#pragma once

// Calls of the window server that were never part of the linked system, reached by name through
// the late-bound function registry (ZR_CarbonFunctions.h). Each wrapper passes its arguments on
// unchanged; while nobody registered its function it does nothing and answers kZR_CGSMissing,
// or the value its comment gives. No desktop here provides them: the window list asks the
// platform instead.

#include "platform/files/FileTypes.h"
#include "platform/toolbox/Pointer.h"

#include <cstdint>

using CGSConnectionID = int32_t;
using CGSWindowID = int32_t;
using CGSWorkspaceID = int32_t;
using ZR_CGError = int32_t;

// The window server's rectangle, in 32-bit floats and screen coordinates.
struct ZR_CGRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const ZR_CGRect&, const ZR_CGRect&) = default;
};

// The window server's error when a call is missing.
constexpr ZR_CGError kZR_CGSMissing = 1000;

void ZR_CGSInitialize();                   // nothing
CGSConnectionID ZR_CGSDefaultConnection(); // 0
ZR_CGError ZR_CGSNewConnection(void* attributes, CGSConnectionID* out);
ZR_CGError ZR_CGSReleaseConnection(CGSConnectionID connection);
ZR_CGError ZR_CGSGetGlobalCursorDataSize(CGSConnectionID connection, int32_t* size);
ZR_CGError ZR_CGSGetGlobalCursorData(CGSConnectionID connection, void* data, int32_t* size,
                                     int32_t* rowBytes, ZR_CGRect* bounds, zr::tb::CGPoint* hotSpot,
                                     int32_t* depth, int32_t* components,
                                     int32_t* bitsPerComponent);
ZR_CGError ZR_CGSGetCurrentCursorLocation(CGSConnectionID connection, zr::tb::CGPoint* where);
int32_t ZR_CGSCurrentCursorSeed(); // 0
ZR_CGError ZR_CGSGetConnectionIDForPSN(CGSConnectionID connection, const ProcessSerialNumber* psn,
                                       CGSConnectionID* out);
ZR_CGError ZR_CGSGetOnScreenWindowCount(CGSConnectionID connection, CGSConnectionID target,
                                        int32_t* count);
ZR_CGError ZR_CGSGetOnScreenWindowList(CGSConnectionID connection, CGSConnectionID target,
                                       int32_t capacity, CGSWindowID* list, int32_t* count);
ZR_CGError ZR_CGSGetWorkspace(CGSConnectionID connection, CGSWorkspaceID* workspace);
ZR_CGError ZR_CGSGetWindowWorkspace(CGSConnectionID connection, CGSWindowID window,
                                    CGSWorkspaceID* workspace);
ZR_CGError ZR_CGSSetWorkspace(CGSConnectionID connection, CGSWorkspaceID workspace);
ZR_CGError ZR_CGSGetWorkspaceWindowCount(CGSConnectionID connection, CGSWorkspaceID workspace,
                                         int32_t* count);
ZR_CGError ZR_CGSGetWorkspaceWindowList(CGSConnectionID connection, CGSWorkspaceID workspace,
                                        int32_t capacity, CGSWindowID* list, int32_t* count);
ZR_CGError ZR_CGSOrderWindow(CGSConnectionID connection, CGSWindowID window, int32_t place,
                             CGSWindowID relativeTo);
ZR_CGError ZR_CGSGetWindowOwner(CGSConnectionID connection, CGSWindowID window,
                                CGSConnectionID* owner);
ZR_CGError ZR_CGSGetWindowProperty(CGSConnectionID connection, CGSWindowID window, void* key,
                                   void** value);
ZR_CGError ZR_CGSUncoverWindow(CGSConnectionID connection, CGSWindowID window);
ZR_CGError ZR_CGSGetScreenRectForWindow(CGSConnectionID connection, CGSWindowID window,
                                        ZR_CGRect* out);
ZR_CGError ZR_CGSGetWindowLevel(CGSConnectionID connection, CGSWindowID window, int32_t* level);
ZR_CGError ZR_CGSGetWindowType(CGSConnectionID connection, CGSWindowID window);
