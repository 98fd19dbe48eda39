#include "tests/support/MediaTools.h"

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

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
