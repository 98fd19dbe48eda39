/*
 * Makes the test movies and sounds with ffmpeg from fixed recipes and reads back what ffprobe
 * reports about them. The making happens once, inside Made(), keyed by a hash of every recipe;
 * MovieFiles and MoviePath go through it, so whichever is called first makes the files before any
 * path is handed out. ScratchPath uses a separate folder owned by this process for a test's own
 * outputs. The remaining helpers find packets in a file, zero chosen MJPEG frames in place, and
 * run an export whose progress callback fires a caller's action exactly once.
 */
#include "MovieFiles.h"

#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <utility>

namespace zr::media_test {

namespace {

// Pairs what a made file must report with the ffmpeg arguments that make it; Made appends the
// output path.
struct Recipe {
    MovieFile file;
    std::vector<std::string> arguments; // inputs and encoders, before the output path
};

// An ffmpeg lavfi test-pattern input: ("96x64", 10, 1) gives
// "testsrc=size=96x64:rate=10:duration=1".
std::vector<std::string> Pattern(const char* size, int rate, double seconds) {
    std::ostringstream source;
    source << "testsrc=size=" << size << ":rate=" << rate << ":duration=" << seconds;
    return {"-f", "lavfi", "-i", source.str()};
}

// An ffmpeg lavfi input of a 440 Hz sine at the given sample rate and length.
std::vector<std::string> Tone(int rate, double seconds) {
    std::ostringstream source;
    source << "sine=frequency=440:sample_rate=" << rate << ":duration=" << seconds;
    return {"-f", "lavfi", "-i", source.str()};
}

// Joined is used to concatenate several argument lists into one.
constexpr auto& Join = zr::test::Joined<std::string>;

// Built once, on the first call. Its order sets the order of MovieFiles, and its handlers and
// format codes are what the movie tests expect each file to report.
const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {{"h264_aac.mp4", {"vide", "soun"}, "mp4a", "avc1"},
         Join({Pattern("160x120", 25, 2),
               Tone(44100, 2),
               {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}})},
        {{"mjpeg_pcm.avi", {"vide", "soun"}, "sowt", "jpeg"},
         Join({Pattern("96x64", 10, 1),
               Tone(22050, 1),
               {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ac", "2"}})},
        {{"mjpeg_mp3.mov", {"vide", "soun"}, ".mp3", "jpeg"},
         Join({Pattern("64x48", 15, 1), Tone(44100, 1), {"-c:v", "mjpeg", "-c:a", "libmp3lame"}})},
        {{"video_only.mkv", {"vide"}, nullptr, "avc1"},
         Join({Pattern("80x60", 30, 1), {"-c:v", "libx264", "-pix_fmt", "yuv420p"}})},
        {{"tone.wav", {"soun"}, "sowt", nullptr}, Join({Tone(8000, 1.5), {"-c:a", "pcm_s16le"}})},
        {{"tone.aiff", {"soun"}, "twos", nullptr}, Join({Tone(11025, 1), {"-c:a", "pcm_s16be"}})},
        {{"tone.mp3", {"soun"}, ".mp3", nullptr}, Join({Tone(44100, 1), {"-c:a", "libmp3lame"}})},
        {{"mpeg1.mpg", {"MPEG"}, nullptr, nullptr},
         Join({Pattern("352x240", 25, 1), {"-c:v", "mpeg1video", "-f", "mpeg"}})},
    };
    return recipes;
}

// A key that changes with the recipes, so an edited recipe makes the files again.
std::string RecipesKey() {
    // The key must change whenever any file name or argument changes, so that edited recipes make
    // the files again.
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto add = [&](const std::string& text) {
        // Each string is hashed with a trailing null, so ("ab", "c") and ("a", "bc") give
        // different keys.
        for (const char c : text + '\0') {
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        }
    };
    for (const auto& recipe : Recipes()) {
        add(recipe.file.name);
        for (const auto& argument : recipe.arguments) {
            add(argument);
        }
    }
    return std::to_string(hash);
}

// The files take a process start of ffmpeg each: made once per build folder, not per test.
const test::MadeFiles& Made() {
    // Static, so madeEach runs once per process; each file is named by its recipe's name, and the
    // maker runs ffmpeg with the output path appended to the recipe's arguments.
    static const test::MadeFiles made = test::madeEach(
        "movie-files", RecipesKey(), Recipes(),
        [](const auto& recipe) { return std::string(recipe.file.name); },
        [](const std::filesystem::path& folder, const auto& recipe) {
            auto arguments = recipe.arguments;
            arguments.push_back((folder / recipe.file.name).string());
            return test::runFfmpeg(arguments);
        });
    return made;
}

// The test's own outputs.
test::TempDir& Folder() {
    // Made on first use and kept until the process ends; the static bool's initializer creates the
    // scratch subfolder exactly once.
    static test::TempDir folder("movie-files");
    static const bool scratch = std::filesystem::create_directories(folder.path() / "scratch");
    (void)scratch;
    return folder;
}

std::string FilePath(const std::string& name) {
    return (Made().folder / name).string();
}

} // namespace

const std::vector<MovieFile>& MovieFiles() {
    static const std::vector<MovieFile> files = [] {
        // Made() runs before the list is built, so once any caller holds the list, the files
        // exist.
        Made();
        std::vector<MovieFile> all;
        for (const auto& recipe : Recipes()) {
            all.push_back(recipe.file);
        }
        return all;
    }();
    return files;
}

std::string MoviePath(const std::string& name) {
    MovieFiles();
    return FilePath(name);
}

std::string ScratchPath(const std::string& name) {
    return (Folder().path() / "scratch" / name).string();
}

std::string MadeOnceFile(const std::string& name, const std::vector<std::string>& recipe,
                         const std::string& source,
                         const std::function<bool(const std::string& path)>& make) {
    // The key mixes the test source's text with each recipe part, each after a null, so editing
    // either changes the MD5 and makes the file again.
    std::string how = test::readFile(std::string(ZR_SOURCE_DIR) + "/tests/media/" + source);
    for (const std::string& part : recipe) {
        how += '\0' + part;
    }
    const test::MadeFiles made = test::madeEach(
        name, test::Md5Hex(how), std::vector<std::string>{name},
        [](const std::string& file) { return file; },
        [&](const std::filesystem::path& folder, const std::string& file) {
            return make((folder / file).string());
        });
    // An empty string when madeEach names no file, i.e. the file could not be made.
    return made.names.empty() ? std::string() : (made.folder / name).string();
}

// "audio" and "video" select "a:0" and "v:0" by their first letter; "nw=1" drops the section
// wrappers, so only key=value lines are parsed.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& type) {
    std::vector<std::string> arguments = {"-of", "default=nw=1"};
    if (type == "format") {
        arguments.insert(arguments.end(), {"-show_entries", "format"});
    } else {
        arguments.insert(arguments.end(),
                         {"-select_streams", type.substr(0, 1) + ":0", "-show_entries", "stream"});
    }
    arguments.push_back(path);
    return test::probeEntries(test::ffprobeOutput(arguments));
}

size_t ProbedSoundBytes(const std::string& path) {
    const auto audio = Probe(path, "audio");
    // at() throws if ffprobe printed no duration or sample_rate or channels entry.
    if (audio.at("duration") == "N/A") {
        return std::string::npos;
    }
    const double seconds = std::atof(audio.at("duration").c_str());
    const double rate = std::atof(audio.at("sample_rate").c_str());
    // Example: 1.5 s at 8000 Hz gives 12000 samples, times 2 bytes, times 1 channel is 24000
    // bytes.
    return size_t(std::llround(seconds * rate)) * 2 * std::stoul(audio.at("channels"));
}

std::vector<std::pair<long, long>> PacketPlaces(const std::string& path, const char* stream) {
    std::istringstream packets(
        test::ffprobeOutput({"-select_streams", stream, "-show_entries", "packet=pos,size", "-of",
                             "default=nw=1", path}));
    std::vector<std::pair<long, long>> where;
    long size = 0;
    // Each pos line is paired with the size line read before it; a pos met before any size gets 0.
    for (std::string line; std::getline(packets, line);) {
        if (line.rfind("size=", 0) == 0) {
            size = std::stol(line.substr(5));
        } else if (line.rfind("pos=", 0) == 0) {
            where.emplace_back(std::stol(line.substr(4)), size);
        }
    }
    return where;
}

std::pair<int64_t, int64_t> LastPacket(const std::string& path) {
    const std::string listed =
        test::ffprobeOutput({"-of", "csv=p=0", "-show_entries", "packet=pos,size", path});
    // Stays -1 and 0 when no line parses as a packet.
    int64_t pos = -1;
    int64_t size = 0;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        // "size,pos": lines of side data or without a place are no packet's.
        char* end = nullptr;
        const int64_t bytes = std::strtoll(line.c_str(), &end, 10);
        if (end == line.c_str() || *end != ',') {
            continue;
        }
        const char* from = end + 1;
        const int64_t at = std::strtoll(from, &end, 10);
        // Keeps the packet at the largest position, so packets listed out of file order still give
        // the one nearest the end.
        if (end != from && at > pos) {
            pos = at;
            size = bytes;
        }
    }
    return {pos, size};
}

std::string DamagedMovie(const std::string& name, int seconds, size_t damaged) {
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i",
                                 "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds),
                                 "-c:v", "mjpeg", path}));
    const std::vector<std::pair<long, long>> where = PacketPlaces(path, "v");
    // Expects one packet per frame at 10 frames a second: 3 seconds gives 30.
    EXPECT_EQ(size_t(seconds) * 10, where.size());
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Index 15 is the 16th frame; min stops at the last packet when `damaged` reaches past it.
    for (size_t i = 15; i < std::min(where.size(), 15 + damaged); ++i) {
        file.seekp(where[i].first);
        const std::string zeros(size_t(where[i].second), '\0');
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    return path;
}

media::ExportStatus ExportWithStrike(const std::string& path, const std::string& out,
                                     const std::function<void()>& strike) {
    // Removes any earlier output so a leftover file cannot stand in for this export's result.
    std::filesystem::remove(out);
    media::MovieExportOptions options;
    options.soundChannels = 1;
    bool struck = false;
    return media::ExportMovie(path, out, options, false, [&](double) {
        // std::exchange sets struck and returns its old value, so strike runs on the first
        // progress report only; every report returns true.
        if (!std::exchange(struck, true)) {
            strike();
        }
        return true;
    });
}

} // namespace zr::media_test
