#pragma once

// The running program and other processes, named by serial number: {0, process id}, with
// {0, kCurrentProcess} standing for the program itself. Bringing a process to the front goes
// through the platform's front-process backend and fails while none is installed.

#include "platform/files/FileTypes.h"

#include <cstdint>

constexpr uint32_t kCurrentProcess = 2;

// The real serial number of the running program; {0, 0} and false when it cannot be had.
[[nodiscard]] bool ZR_GetCurrentProcess(ProcessSerialNumber* out);
[[nodiscard]] bool ZR_SetFrontProcess(const ProcessSerialNumber* psn);
// False for a process that has ended, even before it is reaped.
[[nodiscard]] bool ZR_ProcessExists(const ProcessSerialNumber* psn);
[[nodiscard]] bool ZR_BringApplicationToFront();
