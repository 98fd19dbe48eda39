/*
 * Runs helper programs by argument list through an injected runner to carry power requests and
 * output-volume changes to the machine. Power requests map to one systemctl or loginctl command,
 * run only while the login manager's folder exists. Volume is read and set with pactl first and
 * wpctl second, and their text reports become a left and right scalar where 1.0 is full volume.
 * InstallDesktopSystemControl builds both backends with real runners and installs them beside the
 * eject backend.
 */
#include "platform/system/DesktopSystemControl.h"

#include "platform/system/MediaEject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace zr::platform {
namespace {

using namespace std::chrono_literals;

// The sound servers' raw volume for 100 %.
constexpr double kPulseNormalVolume = 65536.0;

// Strips spaces, tabs, carriage returns and newlines from both ends; text made only of these gives
// an empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text after "Volume:" up to the end of its line.
std::optional<std::string_view> volumeLine(std::string_view report) {
    const auto label = report.find("Volume:");
    if (label == std::string_view::npos) {
        return std::nullopt;
    }
    // 7 is the length of "Volume:", so the view starts right after the colon; only the first
    // "Volume:" in the report is read.
    auto line = report.substr(label + 7);
    return line.substr(0, line.find('\n'));
}

// Parses a number at the start of the trimmed text and ignores what follows, so " 32768 /  50%"
// gives 32768; empty text or a non-numeric start gives nothing.
template <typename Number> std::optional<Number> leadingNumber(std::string_view text) {
    text = trim(text);
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// Accepts only 1 to 64 ASCII letters and digits, so an id with spaces, dashes or option-like text
// never reaches loginctl's argument list.
bool isSessionId(const std::string& id) {
    if (id.empty() || id.size() > 64) {
        return false;
    }
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Fixed notation with four decimals, so 0.4 becomes "0.4000"; if the buffer is too small the text
// is "0".
std::string decimalText(double value) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}

} // namespace

// ---- Power ----

LoginManagerPowerBackend::LoginManagerPowerBackend(std::function<bool()> running, CommandRunner run,
                                                   std::string sessionId)
    : running_(std::move(running)), run_(std::move(run)), sessionId_(std::move(sessionId)) {}

std::vector<std::string> LoginManagerPowerBackend::CommandFor(PowerRequest request,
                                                              const std::string& sessionId) {
    // Never wait for a password prompt: the request is allowed as it stands or refused.
    switch (request) {
    case PowerRequest::Restart:
        return {"systemctl", "--no-ask-password", "reboot"};
    case PowerRequest::ShutDown:
        return {"systemctl", "--no-ask-password", "poweroff"};
    case PowerRequest::Sleep:
        return {"systemctl", "--no-ask-password", "suspend"};
    case PowerRequest::LogOut:
        // An empty or malformed session id, as when XDG_SESSION_ID was unset, makes log-out
        // inexpressible.
        if (!isSessionId(sessionId)) {
            return {};
        }
        return {"loginctl", "--no-ask-password", "terminate-session", sessionId};
    }
    return {};
}

bool LoginManagerPowerBackend::Request(PowerRequest request) {
    const auto command = CommandFor(request, sessionId_);
    // The empty command is tested first, so an inexpressible request never checks for the login
    // manager; a command that does not succeed also answers false.
    if (command.empty() || !running_()) {
        return false;
    }
    return run_(command).Succeeded();
}

// ---- Volume ----

SoundServerVolumeBackend::SoundServerVolumeBackend(ProgramProbe installed, CommandRunner run)
    : installed_(std::move(installed)), run_(std::move(run)) {}

// A pactl report that fails to run or parse falls through to wpctl, whose parsed answer is
// returned even when it is empty.
std::optional<StereoVolume> SoundServerVolumeBackend::Get() {
    if (installed_("pactl")) {
        const auto run = run_({"pactl", "get-sink-volume", "@DEFAULT_SINK@"});
        if (run.Succeeded()) {
            if (auto volume = ParsePulseVolume(run.output)) {
                return volume;
            }
        }
    }
    if (installed_("wpctl")) {
        const auto run = run_({"wpctl", "get-volume", "@DEFAULT_AUDIO_SINK@"});
        if (run.Succeeded()) {
            return ParsePipeWireVolume(run.output);
        }
    }
    return std::nullopt;
}

bool SoundServerVolumeBackend::Set(float volume) {
    // Not-a-number and infinities are refused before any program runs.
    if (!std::isfinite(volume)) {
        return false;
    }
    // A scalar above 1 would amplify; the device's range ends there.
    const double scalar = std::clamp(static_cast<double>(volume), 0.0, 1.0);
    if (installed_("pactl")) {
        // The scalar times 65536, rounded: 0.5 gives "32768", 1.0 gives "65536"; if pactl fails,
        // wpctl gets the same scalar as decimal text.
        const auto raw = std::to_string(std::lround(scalar * kPulseNormalVolume));
        if (run_({"pactl", "set-sink-volume", "@DEFAULT_SINK@", raw}).Succeeded()) {
            return true;
        }
    }
    if (installed_("wpctl")) {
        return run_({"wpctl", "set-volume", "@DEFAULT_AUDIO_SINK@", decimalText(scalar)})
            .Succeeded();
    }
    return false;
}

std::optional<StereoVolume> ParsePulseVolume(std::string_view report) {
    // "Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: ..."
    const auto line = volumeLine(report);
    if (!line) {
        return std::nullopt;
    }
    std::optional<double> left, right, first, second;
    std::string_view rest = *line;
    // Walks the comma-separated channel entries; an entry without a colon is skipped, and one
    // whose number is missing or negative rejects the whole report.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto colon = entry.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto raw = leadingNumber<int64_t>(entry.substr(colon + 1));
        if (!raw || *raw < 0) {
            return std::nullopt;
        }
        const double scalar = static_cast<double>(*raw) / kPulseNormalVolume;
        const auto name = trim(entry.substr(0, colon));
        // The first two channels in report order are kept as fallbacks for reports that do not
        // name front-left and front-right.
        if (!first) {
            first = scalar;
        } else if (!second) {
            second = scalar;
        }
        if (name == "front-left") {
            left = scalar;
        } else if (name == "front-right") {
            right = scalar;
        }
    }
    if (!first) {
        return std::nullopt;
    }
    // For "front-left: 32768 ..., front-right: 16384 ..." this gives 0.5 and 0.25; a lone "mono:
    // 65536 ..." gives 1.0 for both sides, since right falls back to the second channel and then
    // to left.
    const double l = left.value_or(*first);
    const double r = right.value_or(second.value_or(l));
    return StereoVolume{static_cast<float>(l), static_cast<float>(r)};
}

std::optional<StereoVolume> ParsePipeWireVolume(std::string_view report) {
    // "Volume: 0.40" with " [MUTED]" after it when muted.
    const auto line = volumeLine(report);
    if (!line) {
        return std::nullopt;
    }
    const auto value = leadingNumber<double>(*line);
    // Values above 1 are kept as reported, and a trailing " [MUTED]" is ignored, so a muted sink
    // still reports its level.
    if (!value || !std::isfinite(*value) || *value < 0) {
        return std::nullopt;
    }
    const auto scalar = static_cast<float>(*value);
    return StereoVolume{scalar, scalar};
}

// ---- Installation ----

void InstallDesktopSystemControl() {
    // Each runner carries its own timeout: 30 s for power commands, 5 s for volume commands.
    const auto runFor = [](std::chrono::milliseconds timeout) {
        return [timeout](const std::vector<std::string>& argv) {
            // Untranslated reports, so that they can be parsed.
            return RunProgram(argv, timeout, {"LC_ALL=C"});
        };
    };
    // Called at each power request rather than once here, so a login manager that starts or stops
    // later is seen.
    const auto loginManagerRunning = [] {
        struct stat info {};
        // The login manager keeps this folder while it runs.
        return stat("/run/systemd/seats", &info) == 0 && S_ISDIR(info.st_mode);
    };
    // Unset leaves an empty id, which makes LogOut fail while the other requests still work.
    const char* session = std::getenv("XDG_SESSION_ID");
    SetPowerBackend(std::make_unique<LoginManagerPowerBackend>(loginManagerRunning, runFor(30s),
                                                               session ? session : ""));
    SetVolumeBackend(std::make_unique<SoundServerVolumeBackend>(
        [](std::string_view name) { return FindProgram(name).has_value(); }, runFor(5s)));
    SetEjectBackend(MakeDesktopEjectBackend());
}

} // namespace zr::platform
