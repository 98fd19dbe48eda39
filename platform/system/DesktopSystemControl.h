#pragma once

// The backends that reach the real machine: power requests through the login manager
// (systemd-logind, by way of its command-line clients) and the output volume through the
// sound server (PulseAudio or PipeWire clients). Both run their programs with argument lists,
// never through a shell. Only the programs' start-up installs them.

#include "platform/system/Spawn.h"
#include "platform/system/SystemControl.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

// Runs one helper program and reports how it went.
using CommandRunner = std::function<ProgramRun(const std::vector<std::string>& argv)>;
// Tells whether a helper program is installed.
using ProgramProbe = std::function<bool(std::string_view name)>;

class LoginManagerPowerBackend : public PowerBackend {
public:
    // `running` tells whether the login manager is there; `sessionId` names the session to end
    // on log-out (empty when unknown: log-out then fails).
    LoginManagerPowerBackend(std::function<bool()> running, CommandRunner run,
                             std::string sessionId);
    bool Request(PowerRequest request) override;

    // The command line for `request`; empty when it cannot be expressed.
    static std::vector<std::string> CommandFor(PowerRequest request, const std::string& sessionId);

private:
    std::function<bool()> running_;
    CommandRunner run_;
    std::string sessionId_;
};

class SoundServerVolumeBackend : public VolumeBackend {
public:
    SoundServerVolumeBackend(ProgramProbe installed, CommandRunner run);
    std::optional<StereoVolume> Get() override;
    bool Set(float volume) override;

private:
    ProgramProbe installed_;
    CommandRunner run_;
};

// The volume reports of the two sound-server clients.
std::optional<StereoVolume> ParsePulseVolume(std::string_view report);
std::optional<StereoVolume> ParsePipeWireVolume(std::string_view report);

// Installs the power, output-volume and eject backends over the real machine. Called once by each
// program at start.
void InstallDesktopSystemControl();

} // namespace zr::platform
