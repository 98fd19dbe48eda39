#include "platform/files/Launch.h"

#include "platform/files/FileErrors.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// In the grandchild: exec, or report the errno through the pipe.
[[noreturn]] void execOrReport(const std::vector<std::string>& argv, int reportFd) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    setsid();
    execvp(args[0], args.data());
    const int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof(err));
    (void)ignored;
    _exit(127);
}

} // namespace

OSErr ZR_LaunchDetached(const std::vector<std::string>& argv, int* pid) {
    if (argv.empty() || argv[0].empty() || !pid) {
        return paramErr;
    }
    *pid = 0;
    int pidPipe[2];
    int errPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        const int err = errno;
        close(pidPipe[0]);
        close(pidPipe[1]);
        return ZR_OSErrFromErrno(err);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pidPipe[0]);
        close(errPipe[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execOrReport(argv, errPipe[1]);
        }
        ssize_t ignored = write(pidPipe[1], &grandchild, sizeof(grandchild));
        (void)ignored;
        _exit(grandchild > 0 ? 0 : 1);
    }
    close(pidPipe[1]);
    close(errPipe[1]);
    OSErr result = noErr;
    pid_t started = -1;
    int execErr = 0;
    if (child < 0) {
        result = ZR_OSErrFromErrno(errno);
    } else {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!readAll(pidPipe[0], &started, sizeof(started)) || started <= 0) {
            result = memFullErr;
        } else if (readAll(errPipe[0], &execErr, sizeof(execErr))) {
            result = execErr == ENOENT || execErr == EACCES || execErr == ENOEXEC
                         ? fnfErr
                         : ZR_OSErrFromErrno(execErr);
        }
    }
    close(pidPipe[0]);
    close(errPipe[0]);
    if (result == noErr) {
        *pid = started;
    }
    return result;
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
