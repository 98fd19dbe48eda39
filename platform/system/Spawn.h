#pragma once

// Running helper programs: always by spawning the program with an argument list, never
// through a shell, so no argument is ever interpreted as a command.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // the exit status when the program ended by itself, else -1
    std::string output;

    bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs argv[0] (looked up in PATH when it holds no "/") with the given arguments. Its input is
// empty, its error output is dropped and up to 64 KB of its output are kept. `environment`
// entries ("NAME=value") replace or add to the inherited variables. A program still running
// after `timeout` is killed.
ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const std::vector<std::string>& environment = {});

// The full path of an executable named `name` in PATH.
std::optional<std::string> FindProgram(std::string_view name);

} // namespace zr::platform
