/*
 * Runs an external program without a shell and collects its standard output, with a deadline.
 * RunProgram builds the argument and environment arrays, opens a pipe, and prepares spawn settings
 * that route the child's output into that pipe. It then spawns the child with posix_spawnp and
 * hands the pipe's read end to superviseChild. That loop alternates between checking whether the
 * child has exited and draining the pipe until the child ends or is killed. FindProgram separately
 * searches PATH for an executable file.
 */
#include "platform/system/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zr::platform {
namespace {

// Output beyond this many bytes is still read from the pipe but dropped.
constexpr size_t kMaxOutput = 64 * 1024;
using Clock = std::chrono::steady_clock;

class Pipe {
public:
    Pipe() {
        // O_CLOEXEC keeps both ends out of the child except where the spawn actions dup2 the write
        // end onto descriptor 1, since dup2 clears the flag on the new descriptor.
        if (pipe2(fds_, O_CLOEXEC) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Only the read end is checked; a failed pipe2 sets both ends to -1 together.
    bool valid() const { return fds_[0] >= 0; }
    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void closeRead() { closeFd(fds_[0]); }
    void closeWrite() { closeFd(fds_[1]); }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int fds_[2];
};

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child gets /dev/null as input and error output, the pipe as output, no descriptors from
    // 3 up, an empty signal mask and default handling for every signal, so nothing blocked or
    // ignored in this process carries over. Any failing step makes the whole setup fail.
    bool prepare(int outputFd) {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        return posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, outputFd, 1) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0 &&
               posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
               posix_spawnattr_setflags(&attributes_,
                                        POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view inherited(*entry);
        // The name keeps its '=', so an extra "LANG=C" replaces an inherited "LANG=..." but not
        // "LANGUAGE=...", whose prefix "LANGUAGE=" differs.
        const auto name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const auto& own : extra) {
            replaced = replaced || std::string_view(own).substr(0, name.size()) == name;
        }
        if (!replaced) {
            merged.emplace_back(inherited);
        }
    }
    // Extra entries come last, after every inherited variable they did not replace.
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers point into texts, which must outlive the result and not be resized; the trailing
// null ends the array as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads what is there; false at end of file or on error.
bool readAvailable(int fd, std::string& output) {
    char buffer[4096];
    ssize_t got;
    do {
        got = read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return false;
    }
    // Reading goes on past the limit so the child never blocks on a full pipe; room is 0 once
    // output holds kMaxOutput bytes.
    const size_t room = kMaxOutput - std::min(kMaxOutput, output.size());
    output.append(buffer, std::min(room, static_cast<size_t>(got)));
    return true;
}

bool waitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    // poll also reports a hung-up pipe, which readAvailable then sees as end of file.
    return poll(&entry, 1, milliseconds) > 0;
}

// Collects the output and the exit status until the program ends or the deadline passes.
void superviseChild(pid_t pid, Pipe& out, Clock::time_point deadline, ProgramRun& run) {
    bool outputOpen = true;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Whatever is already in the pipe still belongs to the answer.
            while (outputOpen && waitReadable(out.readEnd(), 0)) {
                outputOpen = readAvailable(out.readEnd(), run.output);
            }
            // A child killed by a signal leaves exitCode at -1.
            if (WIFEXITED(status)) {
                run.exitCode = WEXITSTATUS(status);
            }
            return;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            // After SIGKILL the child is reaped with a blocking wait, retried on EINTR, so it is
            // not left as a zombie.
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.timedOut = true;
            return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Waits are capped at 20 ms so the child's exit is noticed promptly even while the pipe
        // stays quiet; e.g. 7 ms left gives a 7 ms slice.
        const int slice = static_cast<int>(std::min<long long>(left, 20));
        if (outputOpen && waitReadable(out.readEnd(), slice)) {
            outputOpen = readAvailable(out.readEnd(), run.output);
        } else if (!outputOpen) {
            // Once the pipe has hit end of file, this only sleeps for the slice before the next
            // status check.
            poll(nullptr, 0, slice);
        }
    }
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const std::vector<std::string>& environment) {
    ProgramRun run;
    if (argv.empty() || argv.front().empty()) {
        return run;
    }
    Pipe out;
    SpawnSetup setup;
    if (!out.valid() || !setup.prepare(out.writeEnd())) {
        return run;
    }
    // posix_spawnp needs non-const char pointers, so the arguments are copied into strings it may
    // point into.
    auto arguments = argv;
    auto variables = mergedEnvironment(environment);
    auto argumentPointers = pointers(arguments);
    auto variablePointers = pointers(variables);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argumentPointers[0], setup.actions(), setup.attributes(),
                     argumentPointers.data(), variablePointers.data()) != 0) {
        return run;
    }
    run.started = true;
    // Closing the parent's write end lets the read end reach end of file once the child closes its
    // output.
    out.closeWrite();
    superviseChild(pid, out, Clock::now() + timeout, run);
    return run;
}

std::optional<std::string> FindProgram(std::string_view name) {
    // Names containing '/' are refused, so the result always comes from a PATH folder.
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    const char* searchPath = std::getenv("PATH");
    // An unset or empty PATH falls back to "/usr/bin:/bin".
    std::string_view folders = searchPath && *searchPath ? searchPath : "/usr/bin:/bin";
    while (true) {
        const auto end = folders.find(':');
        const auto folder = folders.substr(0, end);
        // Empty entries are skipped; for "/opt/bin::/usr/bin" only /opt/bin and /usr/bin are
        // tried.
        if (!folder.empty()) {
            std::string candidate(folder);
            candidate += '/';
            candidate += name;
            struct stat info {};
            // The candidate must be a regular file that this process may execute.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        folders.remove_prefix(end + 1);
    }
}

} // namespace zr::platform
