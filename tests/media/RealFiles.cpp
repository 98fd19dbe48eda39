#include "RealFiles.h"

#include "platform/media/WriterOverstatement.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

namespace zr::media_test {

namespace fs = std::filesystem;

fs::path realFilesFolder() {
    std::error_code ec;
    const fs::path folder = ZR_MEDIA_CORPUS;
    return fs::is_regular_file(folder / "manifest.tsv", ec) ? folder : fs::path();
}

namespace {

int64_t Count(const std::string& field) {
    return field == "-" || field.empty() ? 0 : std::stoll(field);
}

std::vector<RealFile> ReadManifest() {
    std::vector<RealFile> files;
    const fs::path folder = realFilesFolder();
    if (folder.empty()) {
        return files;
    }
    std::istringstream lines(test::readFile(folder / "manifest.tsv"));
    std::string line;
    std::getline(lines, line); // the column names
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        if (fields.size() < 11) {
            continue;
        }
        RealFile file;
        file.name = fields[0];
        file.container = fields[5];
        file.audio = fields[6];
        file.video = fields[7];
        file.sampleFrames = Count(fields[8]);
        file.pictures = Count(fields[9]);
        file.quiet = fields[10] == "yes";
        files.push_back(std::move(file));
    }
    return files;
}

uint32_t Big32(const std::string& b, size_t at) {
    return at + 4 > b.size() ? 0
                             : uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                                   uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

uint32_t Little32(const std::string& b, size_t at) {
    return at + 4 > b.size()
               ? 0
               : uint32_t(uint8_t(b[at + 3])) << 24 | uint32_t(uint8_t(b[at + 2])) << 16 |
                     uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at]));
}

// Whether the bytes at `at` are `tag`.
bool Is(const std::string& b, size_t at, std::string_view tag) {
    return at <= b.size() && b.compare(at, tag.size(), tag) == 0;
}

// Past an ID3v2 tag, where a tagged file's own header starts.
size_t PastId3(const std::string& head) {
    if (head.size() < 10 || !Is(head, 0, "ID3")) {
        return 0;
    }
    size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        size = size << 7 | (uint8_t(head[size_t(i)]) & 0x7F);
    }
    return 10 + size + (uint8_t(head[5]) & 0x10 ? 10 : 0);
}

// A WAV file's form and data sizes, unless a writer streaming left them 0 or all ones; an RF64
// file's are in its ds64 chunk.
bool WavStates(const std::string& head) {
    if (Is(head, 0, "RF64")) {
        return true;
    }
    const uint32_t form = Little32(head, 4);
    if (form == 0 || form == 0xFFFFFFFF) {
        return false;
    }
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t size = Little32(head, at + 4);
        if (Is(head, at, "data")) {
            return size != 0 && size != 0xFFFFFFFF;
        }
        at += 8 + size + (size & 1);
    }
    return true;
}

// A CAF file's data chunk size, unless -1 (a writer still writing).
bool CafStates(const std::string& head) {
    for (size_t at = 8; at + 12 <= head.size();) {
        const uint64_t size = uint64_t(Big32(head, at + 4)) << 32 | Big32(head, at + 8);
        if (Is(head, at, "data")) {
            return size != UINT64_MAX;
        }
        if (size > head.size()) {
            break;
        }
        at += 12 + size_t(size);
    }
    return true;
}

// An AU file's data size, unless all ones.
bool AuStates(const std::string& head) {
    return Big32(head, 8) != 0xFFFFFFFF;
}

// A Matroska segment's size, unless unknown (all its value bits set: a live recording).
bool MatroskaStates(const std::string& head) {
    const char segment[] = {0x18, 0x53, char(0x80), 0x67};
    const size_t at = head.find(std::string(segment, 4));
    if (at == std::string::npos || at + 4 >= head.size()) {
        return false;
    }
    const uint8_t first = uint8_t(head[at + 4]);
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) {
        ++length;
    }
    if (length > 8 || at + 4 + size_t(length) > head.size()) {
        return false;
    }
    uint64_t value = first & (0xFF >> length);
    uint64_t allOnes = 0xFF >> length;
    for (int i = 1; i < length; ++i) {
        value = value << 8 | uint8_t(head[at + 4 + size_t(i)]);
        allOnes = allOnes << 8 | 0xFF;
    }
    return value != allOnes;
}

// A FLAC stream's total samples (its STREAMINFO), unless 0.
bool FlacStates(const std::string& head) {
    const size_t at = PastId3(head);
    if (!Is(head, at, "fLaC") || at + 8 + 18 > head.size()) {
        return false;
    }
    const size_t info = at + 8;
    const uint64_t total = uint64_t(uint8_t(head[info + 13]) & 0x0F) << 32 | Big32(head, info + 14);
    return total != 0;
}

// An MP3 file's frame count in a Xing, Info or VBRI frame at its start.
bool Mp3States(const std::string& head) {
    const size_t at = PastId3(head);
    const std::string frame = head.substr(std::min(at, head.size()), 200);
    return frame.find("Xing") != std::string::npos || frame.find("Info") != std::string::npos ||
           frame.find("VBRI") != std::string::npos;
}

// A WavPack file's total samples (each block's header), unless all ones.
bool WavPackStates(const std::string& head) {
    return Is(head, 0, "wvpk") && Little32(head, 12) != 0xFFFFFFFF;
}

enum class Stated { Always, ByHeader, Never };

// Whether each format states its length, by ffprobe's name of it. A format not listed states
// none: its last packet is its end (transport and program streams, raw streams, ADTS, IVF, whose
// frame count writers leave unset, GIF, FLV, whose length is only in optional metadata).
struct FormatFacts {
    const char* container;
    Stated stated;
    bool (*byHeader)(const std::string& head);
    // The frames a sample or frame count the engine holds the sound to may over-state by
    // (OverstatedFrames); 0: it counts none.
    int64_t overstatedFrames = 0;
};
// Of a codec whose frames are all of one length (MP3), and of one whose frames vary in length, by
// the engine's allowance.
constexpr int64_t kFramesOfOneLength = media::kWriterOverstatement.frames;
constexpr int64_t kOneFrame = 1;
constexpr FormatFacts kFormats[] = {
    {"wav", Stated::ByHeader, WavStates, kFramesOfOneLength},
    // The form size and the sample frames of COMM.
    {"aiff", Stated::Always, nullptr, kFramesOfOneLength},
    {"caf", Stated::ByHeader, CafStates},
    {"au", Stated::ByHeader, AuStates},
    {"avi", Stated::Always, nullptr}, // the RIFF form's size
    {"matroska,webm", Stated::ByHeader, MatroskaStates},
    {"mov,mp4,m4a,3gp,3g2,mj2", Stated::Always, nullptr}, // every sample's place and size
    {"flac", Stated::ByHeader, FlacStates, kFramesOfOneLength},
    {"mp3", Stated::ByHeader, Mp3States, kFramesOfOneLength},
    {"ogg", Stated::Always, nullptr}, // every page's length, the last page's mark
    {"wv", Stated::ByHeader, WavPackStates, kOneFrame},
    {"ape", Stated::Always, nullptr, kOneFrame},        // its frame count
    {"tta", Stated::Always, nullptr},                   // its sample count
    {"mpc", Stated::Always, nullptr},                   // its frame or sample count
    {"dsf", Stated::Always, nullptr, kOneFrame},        // its sample count
    {"nistsphere", Stated::Always, nullptr, kOneFrame}, // its sample count
    {"asf", Stated::Always, nullptr},                   // its data object's size
    {"rm", Stated::Always, nullptr},                    // its data chunk's size
};

} // namespace

const std::vector<RealFile>& realFiles() {
    static const std::vector<RealFile> files = ReadManifest();
    return files;
}

bool StatesLength(const RealFile& file, const std::string& head) {
    for (const FormatFacts& format : kFormats) {
        if (file.container == format.container) {
            return format.stated == Stated::Always ||
                   (format.stated == Stated::ByHeader && format.byHeader(head));
        }
    }
    return false;
}

int64_t OverstatedFrames(const RealFile& file) {
    const auto found =
        std::find_if(std::begin(kFormats), std::end(kFormats),
                     [&file](const FormatFacts& f) { return file.container == f.container; });
    return found != std::end(kFormats) ? found->overstatedFrames : 0;
}

FfmpegCounts FfmpegDecodes(const std::string& path, const std::vector<std::string>& maps) {
    if (maps.empty()) {
        return {}; // ffmpeg would choose streams of its own
    }
    std::vector<std::string> arguments = {"-i", path};
    for (const std::string& map : maps) {
        arguments.insert(arguments.end(), {"-map", map});
    }
    arguments.insert(arguments.end(), {"-f", "framemd5", "-"});
    const test::FfmpegRun run = test::ffmpegRun(arguments);
    std::istringstream lines(run.output);
    std::vector<bool> sound; // by the output's stream number
    FfmpegCounts counts;
    counts.finished = run.status == 0;
    for (std::string line; std::getline(lines, line);) {
        int stream = -1;
        char kind[16] = {};
        int rate = 0;
        if (std::sscanf(line.c_str(), "#sample_rate %d: %d", &stream, &rate) == 2) {
            counts.soundRate = counts.soundRate > 0 ? counts.soundRate : rate;
            continue;
        }
        if (std::sscanf(line.c_str(), "#media_type %d: %15s", &stream, kind) == 2 && stream >= 0) {
            sound.resize(std::max(sound.size(), size_t(stream) + 1));
            sound[size_t(stream)] = std::strcmp(kind, "audio") == 0;
            continue;
        }
        long long dts = 0, pts = 0, duration = 0;
        if (line.starts_with("#") ||
            std::sscanf(line.c_str(), "%d, %lld, %lld, %lld", &stream, &dts, &pts, &duration) !=
                4 ||
            stream < 0 || size_t(stream) >= sound.size()) {
            continue;
        }
        // A sound line's duration counts its sample frames (the time base is one a sample).
        if (sound[size_t(stream)]) {
            counts.sampleFrames += duration;
            counts.longestSoundFrame = std::max<int64_t>(counts.longestSoundFrame, duration);
        } else {
            ++counts.pictures;
        }
    }
    return counts;
}

std::vector<int16_t> FfmpegSamples(const std::string& path, int sound) {
    const std::string bytes =
        test::ffmpegRun({"-i", path, "-map", "0:" + std::to_string(sound), "-f", "s16le", "-"})
            .output;
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace zr::media_test
