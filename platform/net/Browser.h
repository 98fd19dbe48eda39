#pragma once

// Opening a URL in the user's browser: the opener runs by argument list (never through a shell).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

// Hands the URL to the desktop's opener ("xdg-open") without waiting for it. Only http, https,
// ftp and mailto URLs are passed on; a URL that is empty, starts with "-" or holds a control
// character is refused. False when refused or when the opener cannot be started.
[[nodiscard]] bool OpenUrlInBrowser(std::string_view url);

// Test hook: replaces the starting of the opener. The runner gets the argument list and answers
// whether the program was started.
// An empty function restores the real one.
using ProgramRunner = std::function<bool(const std::vector<std::string>& argv)>;
void SetProgramRunnerForTesting(ProgramRunner runner);

} // namespace zr::net
