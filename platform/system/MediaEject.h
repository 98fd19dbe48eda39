#pragma once

// The media eject key: the system opens or closes the optical drive's tray. It goes through a
// process-wide backend; none is installed at first, so tests never reach a drive, and the
// programs' start-up installs the desktop one with the other system-control backends.

#include <memory>

namespace zr::platform {

class EjectBackend {
public:
    virtual ~EjectBackend() = default;
    // Presses the eject key once; true when the request was handed on.
    virtual bool PressEjectKey() = 0;
};

void SetEjectBackend(std::unique_ptr<EjectBackend> backend);
EjectBackend* GetEjectBackend();
// False without a backend.
bool PressEjectKey();
// The desktop backend: the eject tool in its tray-toggling mode, run by argument list.
std::unique_ptr<EjectBackend> MakeDesktopEjectBackend();

} // namespace zr::platform
