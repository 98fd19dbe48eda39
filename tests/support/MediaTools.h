#pragma once

// The ffmpeg and ffprobe programs, for tests that make their own movie and sound files and
// compare what the media layer reads with what these tools decode. They run through runTool
// (ChildProcess.h).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zr::test {

// Runs `ffmpeg -v error -nostdin -y <arguments>`; true when it exits with 0.
bool runFfmpeg(const std::vector<std::string>& arguments);
// What ffmpeg writes to its standard output (for "-f rawvideo -" and the like); empty on failure.
std::string ffmpegOutput(const std::vector<std::string>& arguments);
// A run of ffmpeg that writes to its standard output ("-" last): what it wrote, whatever its
// exit, what it said at `-v error`, and its exit status; kept as ffmpegOutput's answers are, a
// failure too, but a run that could not start or was killed at its limit is asked again.
struct FfmpegRun {
    int status = 0;
    std::string output;
    std::string said;
};
FfmpegRun ffmpegRun(const std::vector<std::string>& arguments);
// What `ffprobe -v error <arguments>` writes to its standard output; empty on failure.
std::string ffprobeOutput(const std::vector<std::string>& arguments);
// The first value of each key in ffprobe's "key=value" lines ("-of default=nw=1").
std::map<std::string, std::string> probeEntries(const std::string& probed);
// ffprobe's "-of default" sections of the format and of the first video and first audio stream,
// each as probeEntries gives them (empty when there is none).
struct ProbedSections {
    std::map<std::string, std::string> format;
    std::map<std::string, std::string> video;
    std::map<std::string, std::string> audio;
};
ProbedSections probeSections(const std::string& probed);
// The mean of the absolute differences of two equally long byte strings (pictures or samples);
// huge when their lengths differ or they are empty.
double meanDifference(const std::string& a, const std::string& b);

} // namespace zr::test
