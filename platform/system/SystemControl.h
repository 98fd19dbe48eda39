#pragma once

// Requests that reach beyond the program: restarting, shutting down, sleeping, logging out,
// and the output volume. They go through process-wide backends. None is installed at first,
// so every request fails until the program installs the desktop backends at start-up
// (DesktopSystemControl.h); tests install recording backends instead and never reach the
// machine.

#include <memory>
#include <optional>

namespace zr::platform {

enum class PowerRequest { Restart, ShutDown, Sleep, LogOut };

class PowerBackend {
public:
    virtual ~PowerBackend() = default;
    // True when the system accepted the request.
    virtual bool Request(PowerRequest request) = 0;
};

// Volume scalars from 0 to 1.
struct StereoVolume {
    float left = 0;
    float right = 0;
};

class VolumeBackend {
public:
    virtual ~VolumeBackend() = default;
    // The default output device's two front channels; empty when it cannot be read.
    virtual std::optional<StereoVolume> Get() = 0;
    // Sets both front channels of the default output device in one request.
    virtual bool Set(float volume) = 0;
};

// Installs `backend` in place of the current one (null removes it).
void SetPowerBackend(std::unique_ptr<PowerBackend> backend);
PowerBackend* GetPowerBackend();
void SetVolumeBackend(std::unique_ptr<VolumeBackend> backend);
VolumeBackend* GetVolumeBackend();

} // namespace zr::platform
