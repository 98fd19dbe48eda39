#pragma once

// Opening a URL in the user's browser and probing whether the network is reachable: both run a
// program by argument list (never through a shell).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

// Hands the URL to the desktop's opener ("xdg-open") without waiting for it. Only http, https,
// ftp and mailto URLs are passed on; a URL that is empty, starts with "-" or holds a control
// character is refused. False when refused or when the opener cannot be started.
[[nodiscard]] bool OpenUrlInBrowser(std::string_view url);

// True when `host` answers ping: four echo requests, giving up after `deadlineSeconds` (ping's
// Linux deadline option). A host that is empty, starts with "-" or holds a space or a control
// character is refused.
[[nodiscard]] bool PingHost(std::string_view host, int deadlineSeconds = 5);

// Test hook: replaces the starting of programs for both calls above. The runner gets the
// argument list and answers whether the program was started (the opener) or succeeded (ping).
// An empty function restores the real one.
using ProgramRunner = std::function<bool(const std::vector<std::string>& argv)>;
void SetProgramRunnerForTesting(ProgramRunner runner);

} // namespace zr::net
