#pragma once

// Starting programs for the file layer's "open" and "launch" operations: always with an
// argument list, never through a shell, and detached, so that the started program outlives
// no wait of ours and leaves no zombie.

#include "platform/files/FileTypes.h"

#include <string>
#include <vector>

// Starts argv[0] (an absolute path, or a name looked up in PATH); the new process id goes
// into `pid`. fnfErr when the program cannot be run.
OSErr ZR_LaunchDetached(const std::vector<std::string>& argv, int* pid);
// Asks a process to quit (a termination signal).
OSErr ZR_AskProcessToQuit(int pid);
// The executable file a process runs, "" when unknown.
std::string ZR_ProcessExecutablePath(int pid);
// True for a regular file that this process may execute.
bool ZR_IsExecutableFile(const std::string& path);
