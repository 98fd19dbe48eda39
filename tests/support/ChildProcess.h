#pragma once

// Programs under test and the tools tests compare with run as child processes: started with
// extra environment entries or an argument list, awaited with a limit that guards against a
// hang, and killed when they outlive it.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zr::test {

constexpr int kTimedOut = -1000;

// Starts the program with the arguments given and the entries ("NAME=value") added to this
// process's environment; its pid, or -1 when it could not be started.
pid_t spawnProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments = {});

// The exit status (128 + the signal for a killed process) once it ended within the limit;
// kTimedOut when it did not, in which case the process is killed and reaped.
int waitForExit(pid_t pid, std::chrono::seconds limit);

// Runs a tool found on PATH with its arguments (args[0] is its name), its standard input from
// /dev/null, its standard output into `output` (a file; empty: discarded) and its standard
// error into `errors` (a file; empty: the test's own, so that a failing tool says why in the
// log). The exit status as waitForExit gives it, 127 when it could not be run.
int runTool(const std::vector<std::string>& args, const std::filesystem::path& output = {},
            std::chrono::seconds limit = std::chrono::seconds(60),
            const std::filesystem::path& errors = {});

// What the tool writes to its standard output; empty unless it exits with 0.
std::string toolOutput(const std::vector<std::string>& args,
                       std::chrono::seconds limit = std::chrono::seconds(60));

} // namespace zr::test
