#include "tests/support/MediaTools.h"

#include "tests/support/ChildProcess.h"

namespace zr::test {

namespace {

// Only guards against a hang: the tests' own files take seconds.
constexpr std::chrono::seconds kLimit(600);

std::vector<std::string> command(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {program, "-v", "error"};
    if (program == "ffmpeg") {
        args.insert(args.end(), {"-nostdin", "-y"});
    }
    args.insert(args.end(), arguments.begin(), arguments.end());
    return args;
}

} // namespace

bool runFfmpeg(const std::vector<std::string>& arguments) {
    return runTool(command("ffmpeg", arguments), {}, kLimit) == 0;
}

std::string ffmpegOutput(const std::vector<std::string>& arguments) {
    return toolOutput(command("ffmpeg", arguments), kLimit);
}

std::string ffprobeOutput(const std::vector<std::string>& arguments) {
    return toolOutput(command("ffprobe", arguments), kLimit);
}

} // namespace zr::test
