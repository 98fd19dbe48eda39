/*
 * Starts child processes and waits for them under a time limit. spawnProgram forks and execs a
 * program directly, with extra environment entries set only in the child. runTool uses
 * posix_spawnp with redirected standard streams, and toolOutput captures runTool's output in a
 * temporary file. Both spawning paths end in waitForExit, which polls instead of blocking so that
 * a hung child can be killed and reaped once the limit passes.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/TestEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zr::test {

pid_t spawnProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments) {
    const std::string path = program.string();
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // When fork fails, pid is -1 and is returned as it is; the parent gets the child's pid here.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The entries are added in the child only, so this process's own environment stays unchanged.
    for (const std::string& entry : environment) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; 127 is also the status runTool gives for a program it could
    // not start.
    _exit(127);
}

int waitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // WNOHANG returns at once, so the loop checks every 20 ms: a 60 s limit gives about 3000
        // checks.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // This blocking wait after SIGKILL reaps the child so that no zombie is left.
    waitpid(pid, nullptr, 0);
    return kTimedOut;
}

namespace {

// Destroys the file actions on every return path of runTool.
struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

} // namespace

int runTool(const std::vector<std::string>& args, const std::filesystem::path& output,
            std::chrono::seconds limit, const std::filesystem::path& errors) {
    if (args.empty()) {
        return 127;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const std::string out = output.empty() ? std::string("/dev/null") : output.string();
    SpawnActions spawn;
    // With no errors path, descriptor 2 is inherited from this process.
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!errors.empty()) {
        posix_spawn_file_actions_addopen(&spawn.actions, 2, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = -1;
    // Searches PATH for argv[0] and passes this process's environment on unchanged.
    if (posix_spawnp(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ) != 0) {
        return 127;
    }
    return waitForExit(pid, limit);
}

std::string toolOutput(const std::vector<std::string>& args, std::chrono::seconds limit) {
    const TempDir dir("tool-output");
    const auto file = dir.path() / "out";
    // The output of a run that failed or timed out is dropped, not returned in part.
    return runTool(args, file, limit) == 0 ? readFile(file) : std::string();
}

} // namespace zr::test
