#include "tests/support/MediaTools.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/TestEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include <unistd.h>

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

// What identifies a run of a tool: its arguments, each file it names by its content, and the
// program itself (a new release of the tools answers afresh).
std::string RunKey(const std::vector<std::string>& command) {
    std::string key;
    std::error_code ec;
    const auto program = std::filesystem::path("/usr/bin") / command.front();
    key += std::to_string(std::filesystem::file_size(program, ec)) + ':' +
           std::to_string(std::filesystem::last_write_time(program, ec).time_since_epoch().count());
    for (const std::string& argument : command) {
        key += '\0';
        if (std::filesystem::is_regular_file(argument, ec)) {
            key += "file:" + Md5Hex(readFile(argument));
        } else {
            key += argument;
        }
    }
    return Md5Hex(key);
}

// Written whole under its name, so that another process never reads half of it.
void Keep(const std::filesystem::path& kept, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(kept.parent_path(), ec);
    const auto partial = kept.string() + ".partial-" + std::to_string(::getpid());
    if (writeFile(partial, text)) {
        std::filesystem::rename(partial, kept, ec);
    }
    std::filesystem::remove(partial, ec);
}

// ffprobe and ffmpeg each take about half a second of processor time to start (they load some
// two hundred libraries), most of a movie test's time. What they print about the same bytes is
// kept beside the files made once, so every test program and sanitizer pass asks only once.
std::string CachedOutput(const std::vector<std::string>& command) {
    const auto folder = testCacheRoot() / "tool-output";
    const auto kept = folder / RunKey(command);
    std::error_code ec;
    if (std::filesystem::exists(kept, ec)) {
        return readFile(kept);
    }
    std::string output = toolOutput(command, kLimit);
    if (output.empty()) {
        return output; // a failure is asked again: it may have been the machine's
    }
    Keep(kept, output);
    return output;
}

// A kept run: its status and the length of what it said on the first line, then what it said,
// then its output.
std::string KeptRun(const FfmpegRun& run) {
    return std::to_string(run.status) + ' ' + std::to_string(run.said.size()) + '\n' + run.said +
           run.output;
}

bool ParseKeptRun(const std::string& kept, FfmpegRun* run) {
    const auto line = kept.find('\n');
    std::istringstream head(kept.substr(0, line));
    size_t said = 0;
    if (line == std::string::npos || !(head >> run->status >> said) ||
        kept.size() - line - 1 < said) {
        return false;
    }
    run->said = kept.substr(line + 1, said);
    run->output = kept.substr(line + 1 + said);
    return true;
}

} // namespace

FfmpegRun ffmpegRun(const std::vector<std::string>& arguments) {
    const std::vector<std::string> args = command("ffmpeg", arguments);
    const auto folder = testCacheRoot() / "tool-output";
    const auto kept = folder / (RunKey(args) + "-run");
    FfmpegRun run;
    std::error_code ec;
    if (std::filesystem::exists(kept, ec) && ParseKeptRun(readFile(kept), &run)) {
        return run;
    }
    const TempDir dir("ffmpeg-run");
    run.status = runTool(args, dir.path() / "out", kLimit, dir.path() / "said");
    run.output = readFile(dir.path() / "out");
    run.said = readFile(dir.path() / "said");
    if (run.status == 127 || run.status == kTimedOut || run.status >= 128) {
        return run;
    }
    Keep(kept, KeptRun(run));
    return run;
}

bool runFfmpeg(const std::vector<std::string>& arguments) {
    return runTool(command("ffmpeg", arguments), {}, kLimit) == 0;
}

std::string ffmpegOutput(const std::vector<std::string>& arguments) {
    // Only what goes to standard output is kept: a run that also writes a file must run.
    if (arguments.empty() || arguments.back() != "-") {
        return toolOutput(command("ffmpeg", arguments), kLimit);
    }
    return CachedOutput(command("ffmpeg", arguments));
}

std::string ffprobeOutput(const std::vector<std::string>& arguments) {
    return CachedOutput(command("ffprobe", arguments));
}

std::map<std::string, std::string> probeEntries(const std::string& probed) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(probed);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            entries.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return entries;
}

ProbedSections probeSections(const std::string& probed) {
    std::istringstream lines(probed);
    ProbedSections sections;
    std::string section;
    int depth = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[/")) {
            if (--depth > 0) {
                continue;
            }
            auto entries = probeEntries(section);
            const std::string type = entries.count("codec_type") ? entries.at("codec_type") : "";
            if (line == "[/FORMAT]") {
                sections.format = std::move(entries);
            } else if (type == "video" && sections.video.empty()) {
                sections.video = std::move(entries);
            } else if (type == "audio" && sections.audio.empty()) {
                sections.audio = std::move(entries);
            }
            section.clear();
        } else if (line.starts_with("[")) {
            ++depth;
        } else {
            section += line + '\n';
        }
    }
    return sections;
}

double meanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) {
        return 1e9;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    }
    return sum / double(a.size());
}

} // namespace zr::test
