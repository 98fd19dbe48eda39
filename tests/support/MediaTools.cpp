#include "tests/support/MediaTools.h"

#include "tests/support/TestEnvironment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zr::test {

namespace {

// Runs the program with stdin from /dev/null and stdout into `output` (or /dev/null).
bool run(const std::string& program, std::vector<std::string> arguments,
         const std::filesystem::path& output) {
    arguments.insert(arguments.begin(), {program, "-v", "error"});
    if (program == "ffmpeg") {
        arguments.insert(arguments.begin() + 3, {"-nostdin", "-y"});
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = output.empty() ? std::string("/dev/null") : output.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int started =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string captured(const std::string& program, const std::vector<std::string>& arguments) {
    TempDir dir("tool-output");
    const auto file = dir.path() / "out";
    return run(program, arguments, file) ? readFile(file) : std::string();
}

} // namespace

bool runFfmpeg(const std::vector<std::string>& arguments) {
    return run("ffmpeg", arguments, {});
}

std::string ffmpegOutput(const std::vector<std::string>& arguments) {
    return captured("ffmpeg", arguments);
}

std::string ffprobeOutput(const std::vector<std::string>& arguments) {
    return captured("ffprobe", arguments);
}

} // namespace zr::test
