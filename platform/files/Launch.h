#pragma once

// Starting programs for the file layer's "open" and "launch" operations: always with an
// argument list, never through a shell, and detached, so that the started program outlives
// no wait of ours and leaves no zombie.

#include "platform/files/FileTypes.h"

#include <string>
#include <vector>

// Starts argv[0] (a path, or a name looked up in PATH) with this process's environment; the
// new process id goes into `pid`. fnfErr when the program cannot be run.
[[nodiscard]] OSErr ZR_LaunchDetached(const std::vector<std::string>& argv, int* pid);
// Asks a process to quit (a termination signal).
[[nodiscard]] OSErr ZR_AskProcessToQuit(int pid);
// The executable file a process runs, "" when unknown.
std::string ZR_ProcessExecutablePath(int pid);
// True for a regular file that this process may execute.
bool ZR_IsExecutableFile(const std::string& path);

// When a process started, in clock ticks after boot (from /proc): with its id it names one
// process, also after the id is used again. 0 when no such process runs or it cannot be told.
UInt64 ZR_ProcessStartTime(int pid);
struct ZR_ProcessIdentity {
    int pid;
    UInt64 startTime;
};
ZR_ProcessIdentity ZR_CurrentProcessIdentity();
