/*
 * Turns serial numbers into process ids and hands them to the platform layer. ProcessId reads {0,
 * pid} as that pid and {0, kCurrentProcess} as the running program's own id. It gives 0 for a null
 * pointer, a nonzero high word or a low word above INT32_MAX. The existence check and the
 * bring-to-front call both go through that conversion.
 */
#include "foundation/ZR_Process.h"

#include "platform/system/Processes.h"

#include <cstdint>

namespace {

// The process id a serial number names, 0 for none.
int ProcessId(const ProcessSerialNumber* psn) {
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN > uint32_t(INT32_MAX))
        return 0;
    // A literal low word equal to kCurrentProcess is always read as the program itself, never as
    // that numeric id.
    if (psn->lowLongOfPSN == kCurrentProcess)
        return zr::platform::CurrentProcessId();
    return int(psn->lowLongOfPSN);
}

} // namespace

bool ZR_GetCurrentProcess(ProcessSerialNumber* out) {
    if (!out)
        return false;
    *out = {};
    const int pid = zr::platform::CurrentProcessId();
    if (pid <= 0)
        return false;
    out->lowLongOfPSN = uint32_t(pid);
    return true;
}

bool ZR_SetFrontProcess(const ProcessSerialNumber* psn) {
    const int pid = ProcessId(psn);
    zr::platform::FrontProcessBackend* backend = zr::platform::GetFrontProcessBackend();
    // With no backend installed this fails even for a running process.
    if (!backend || !zr::platform::ProcessIsRunning(pid))
        return false;
    return backend->BringToFront(pid);
}

bool ZR_ProcessExists(const ProcessSerialNumber* psn) {
    return zr::platform::ProcessIsRunning(ProcessId(psn));
}

bool ZR_BringApplicationToFront() {
    ProcessSerialNumber self;
    if (!ZR_GetCurrentProcess(&self))
        return false;
    return ZR_SetFrontProcess(&self);
}
