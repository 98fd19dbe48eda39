#include "platform/files/Launch.h"

#include "platform/files/FileErrors.h"
#include "platform/files/FileHandles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zr::files::UniqueFd;

namespace {

// Reads exactly `size` bytes unless the writer closed the pipe first.
bool readAll(int fd, void* buffer, size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The program a name stands for: a name with a "/" as it is, any other the first executable
// file of that name in PATH (as a shell looks it up); "" when there is none.
std::string programPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (ZR_IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

// What the forked processes need, made before the fork: after it only async-signal-safe calls
// run, and allocating is not one of them.
struct ExecPlan {
    std::string program;
    std::vector<char*> argv;
    char** environment;
};

// In the grandchild: exec, or report the errno through the pipe.
[[noreturn]] void execOrReport(const ExecPlan& plan, int reportFd) {
    setsid();
    execve(plan.program.c_str(), plan.argv.data(), plan.environment);
    const int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof(err));
    (void)ignored;
    _exit(127);
}

OSErr openPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return noErr;
}

} // namespace

OSErr ZR_LaunchDetached(const std::vector<std::string>& argv, int* pid) {
    if (argv.empty() || argv[0].empty() || !pid) {
        return paramErr;
    }
    *pid = 0;
    ExecPlan plan{programPath(argv[0]), {}, environ};
    if (plan.program.empty()) {
        return fnfErr;
    }
    for (const auto& a : argv) {
        plan.argv.push_back(const_cast<char*>(a.c_str()));
    }
    plan.argv.push_back(nullptr);
    UniqueFd pidRead, pidWrite, errRead, errWrite;
    OSErr result = openPipe(pidRead, pidWrite);
    if (result == noErr) {
        result = openPipe(errRead, errWrite);
    }
    if (result != noErr) {
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execOrReport(plan, errWrite.get());
        }
        ssize_t ignored = write(pidWrite.get(), &grandchild, sizeof(grandchild));
        (void)ignored;
        _exit(grandchild > 0 ? 0 : 1);
    }
    if (child < 0) {
        return ZR_OSErrFromErrno(errno);
    }
    pidWrite.reset();
    errWrite.reset();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t started = -1;
    if (!readAll(pidRead.get(), &started, sizeof(started)) || started <= 0) {
        return memFullErr;
    }
    int execErr = 0;
    if (readAll(errRead.get(), &execErr, sizeof(execErr))) {
        return execErr == ENOENT || execErr == EACCES || execErr == ENOEXEC
                   ? fnfErr
                   : ZR_OSErrFromErrno(execErr);
    }
    *pid = started;
    return noErr;
}

OSErr ZR_AskProcessToQuit(int pid) {
    if (pid <= 0) {
        return paramErr;
    }
    return kill(pid, SIGTERM) == 0 ? noErr : ZR_OSErrFromErrno(errno);
}

std::string ZR_ProcessExecutablePath(int pid) {
    if (pid <= 0) {
        return {};
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(link.c_str(), target.data(), target.size());
    if (n <= 0) {
        return {};
    }
    target.resize(static_cast<size_t>(n));
    return target;
}

bool ZR_IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

UInt64 ZR_ProcessStartTime(int pid) {
    if (pid <= 0) {
        return 0;
    }
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    char text[1024];
    const ssize_t n = fd.valid() ? read(fd.get(), text, sizeof(text) - 1) : -1;
    if (n <= 0) {
        return 0;
    }
    text[n] = '\0';
    // The command name in parentheses may hold spaces; the fields after it are plain numbers,
    // the start time the twentieth of them.
    const char* field = std::strrchr(text, ')');
    for (int i = 0; field && i < 20; ++i) {
        field = std::strchr(field + 1, ' ');
    }
    return field ? std::strtoull(field + 1, nullptr, 10) : 0;
}

ZR_ProcessIdentity ZR_CurrentProcessIdentity() {
    const int pid = static_cast<int>(getpid());
    return {pid, ZR_ProcessStartTime(pid)};
}
