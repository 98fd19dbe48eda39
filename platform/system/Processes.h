#pragma once

// Processes of this machine, named by process id. Bringing a process to the front reaches
// beyond the program, so it goes through a process-wide backend: none is installed at first,
// so the request fails; tests install a recording backend and never touch other programs.

#include <memory>
#include <string>

namespace zr::platform {

int CurrentProcessId();

// True for a process that is running; a process that has ended but not yet been reaped, and
// ids that name no single process (0 and below), answer false.
bool ProcessIsRunning(int pid);

// The process's command name as the kernel keeps it (at most 15 bytes); "" when it cannot be
// read.
std::string ProcessName(int pid);

class FrontProcessBackend {
public:
    virtual ~FrontProcessBackend() = default;
    // True when the process's windows were brought in front of every other program's.
    virtual bool BringToFront(int pid) = 0;
};

// Installs `backend` in place of the current one (null removes it).
void SetFrontProcessBackend(std::unique_ptr<FrontProcessBackend> backend);
FrontProcessBackend* GetFrontProcessBackend();

} // namespace zr::platform
