// Files as the world makes them (sound written while streaming, containers written to a pipe, bytes
// after the end, tags after an MP3's frames, chained Ogg, M2TS, a variable frame rate, edit lists)
// open, play, give their sound and export whole with every picture, against ffprobe's and ffmpeg's
// counts; files cut before they were opened (at 50, 90 and 99 % of their bytes, and in their last
// frame) are cut for every reader only where the file proves it (content short of what its header
// states by more than writers over-state, an index past its end): each gives what is there, exactly
// the sample frames ffmpeg decodes from the bytes there, and says why the rest could not be read. A
// file that proves nothing is read whole.

#include "MovieFiles.h"
#include "RealFiles.h"
#include "TakingDevice.h"

#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "platform/media/StillImage.h"
#include "tests/support/CaseName.h"
#include "tests/support/FailingReads.h"
#include "tests/support/Joined.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;
using media::ExportStatus;

std::vector<std::string> Source(const std::string& graph) {
    return {"-f", "lavfi", "-i", graph};
}

using zr::test::Joined;

const std::vector<std::string> kPictures = Source("testsrc=size=64x48:rate=25:duration=2");

std::vector<std::string> Tone(int rate, double seconds) {
    return Source("sine=frequency=440:sample_rate=" + std::to_string(rate) +
                  ":duration=" + std::to_string(seconds));
}

// How a file is made: ffmpeg's arguments up to its output, which is a file named like the
// recipe or, when `piped`, its standard output (a writer that cannot go back to fill in sizes);
// then bytes changed or added.
struct Recipe {
    const char* name;
    std::vector<std::string> arguments;
    bool piped = false;
    // Applied to the file's bytes after it is written.
    void (*edit)(std::string& bytes) = nullptr;
    // A second pass of ffmpeg over the file made, the arguments between its input and output.
    std::vector<std::string> then = {};
    // Of a format no tool here writes: the file of the real files taken instead (RealFiles.h).
    const char* realFile = nullptr;
};

// Whether the recipe takes a real file and the real files are not there (a failure where
// CI=true): the case is skipped.
bool WithoutRealFile(const Recipe& recipe) {
    if (!recipe.realFile || !realFilesFolder().empty()) {
        return false;
    }
    const char* ci = std::getenv("CI");
    EXPECT_FALSE(ci && std::string(ci) == "true") << "the media corpus is not there";
    return true;
}

void PrintTo(const Recipe& r, std::ostream* out) {
    *out << r.name;
}

void PutLittle32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
    }
}

// The place of a RIFF chunk's size field, or npos.
size_t ChunkSizeAt(const std::string& bytes, const std::string& tag) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8 |
                              uint8_t(bytes[at + 6]) << 16 | uint32_t(uint8_t(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, tag) == 0) {
            return at + 4;
        }
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

uint32_t Little32(const std::string& bytes, size_t at) {
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

void DataSizeZero(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "data");
    if (at != std::string::npos) {
        PutLittle32(bytes, at, 0);
    }
}

// The data chunk's size stated `extra` bytes longer than the data there.
template <uint32_t extra> void DataSizePlus(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "data");
    if (at != std::string::npos) {
        PutLittle32(bytes, at, Little32(bytes, at) + extra);
    }
}

// The data size a streaming writer leaves (0 or all ones), the `fact` chunk's count kept.
template <uint32_t size> void DataSizeStreamed(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "data");
    if (at != std::string::npos && ChunkSizeAt(bytes, "fact") != std::string::npos) {
        PutLittle32(bytes, at, size);
    }
}

uint64_t Big(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    }
    return value;
}

void PutBig(std::string& bytes, size_t at, int count, uint64_t value) {
    for (int i = count - 1; i >= 0; --i, value >>= 8) {
        bytes[at + size_t(i)] = char(uint8_t(value));
    }
}

// The body of an AIFF's chunk, or npos.
size_t AiffChunkAt(const std::string& bytes, const std::string& tag) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint64_t size = Big(bytes, at + 4, 4);
        if (bytes.compare(at, 4, tag) == 0) {
            return at + 8;
        }
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

// An AIFF's frame count stated `extra` frames more, or doubled when `extra` is 0.
template <uint32_t extra> void AiffFramesPlus(std::string& bytes) {
    const size_t at = AiffChunkAt(bytes, "COMM");
    if (at != std::string::npos) {
        const uint64_t frames = Big(bytes, at + 2, 4);
        PutBig(bytes, at + 2, 4, frames + (extra > 0 ? extra : frames));
    }
}

// A WAV's `fact` sample count stated `extra` samples more, or doubled when `extra` is 0.
template <uint32_t extra> void FactPlus(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "fact");
    if (at != std::string::npos) {
        const uint32_t samples = Little32(bytes, at + 4);
        PutLittle32(bytes, at + 4, samples + (extra > 0 ? extra : samples));
    }
}

// An AIFF with sound after its SSND chunk as its size states: the chunk's last 4,096 bytes again.
void SoundAfterSsnd(std::string& bytes) {
    bytes += bytes.substr(bytes.size() - 4096);
}

// Raw GSM frames (33 bytes, 160 samples each at 8 kHz) made an AIFF-C as a sound editor writes
// one, with one stray byte after its SSND chunk.
void GsmAifcWithStrayByte(std::string& bytes) {
    const std::string frames = bytes.substr(0, bytes.size() / 33 * 33);
    std::string comm = "COMM";
    comm.append(4, '\0');
    comm.append({'\0', '\1'});                             // one channel
    comm.append(4, '\0');                                  // GSM frames, below
    comm.append({'\0', '\x10'});                           // 16 bits
    comm.append({'\x40', '\x0B', '\xFA'}).append(7, '\0'); // 8,000 Hz
    comm += "GSM \x03GSM";
    PutBig(comm, 4, 4, comm.size() - 8);
    PutBig(comm, 10, 4, frames.size() / 33);
    std::string ssnd = "SSND";
    ssnd.append(12, '\0');
    ssnd += frames;
    PutBig(ssnd, 4, 4, ssnd.size() - 8);
    std::string form = "FORM";
    form.append(4, '\0');
    form += "AIFCFVER";
    form.append({'\0', '\0', '\0', '\4', '\xA2', '\x80', '\x51', '\x40'});
    form += comm + ssnd;
    PutBig(form, 4, 4, form.size() - 8);
    bytes = form + '\x5A';
}

// An AIFF whose sound data's offset points past the end of the file.
void SoundDataPastEnd(std::string& bytes) {
    const size_t at = AiffChunkAt(bytes, "SSND");
    if (at != std::string::npos) {
        PutBig(bytes, at, 4, bytes.size());
    }
}

// A CAF's data chunk stated 100 bytes longer.
void CafDataPlus100(std::string& bytes) {
    const size_t at = bytes.find("data", 8);
    if (at != std::string::npos) {
        PutBig(bytes, at + 4, 8, Big(bytes, at + 4, 8) + 100);
    }
}

// A FLAC's total sample count (the low 32 of its 36 bits) stated 4,096 samples longer.
void FlacTotalPlus4096(std::string& bytes) {
    constexpr size_t kTotalLow = 8 + 14;
    PutBig(bytes, kTotalLow, 4, Big(bytes, kTotalLow, 4) + 4096);
}

// An MP3's Xing or Info frame count stated `extra` frames more.
template <uint32_t extra> void XingFramesPlus(std::string& bytes) {
    size_t at = bytes.find("Xing");
    at = at == std::string::npos ? bytes.find("Info") : at;
    if (at != std::string::npos && (Big(bytes, at + 4, 4) & 1)) {
        PutBig(bytes, at + 8, 4, Big(bytes, at + 8, 4) + extra);
    }
}

// A Matroska segment (its size written in eight bytes) stated `extra` bytes longer.
template <uint64_t extra> void SegmentPlus(std::string& bytes) {
    const size_t at = bytes.find("\x18\x53\x80\x67");
    if (at != std::string::npos && uint8_t(bytes[at + 4]) == 0x01) {
        PutBig(bytes, at + 5, 7, Big(bytes, at + 5, 7) + extra);
    }
}

void FourKibOfZeros(std::string& bytes) {
    bytes.append(4096, '\0');
}

void HundredZeros(std::string& bytes) {
    bytes.append(100, '\0');
}

// A plain 128-byte ID3v1 tag after the last frame.
void Id3v1After(std::string& bytes) {
    std::string tag = "TAG";
    tag += std::string("A title").append(23, '\0');
    tag.resize(128, '\0');
    bytes += tag;
}

// An APEv2 tag after the last frame, its header and footer around one item, as a volume tool
// writes its gains.
void ApeV2After(std::string& bytes) {
    const std::string item = "MP3GAIN_MINMAX";
    const std::string value = "080,190";
    std::string items(8, '\0');
    PutLittle32(items, 0, uint32_t(value.size()));
    items += item + '\0' + value;
    const auto part = [&items](bool header) {
        std::string p = "APETAGEX";
        p.resize(32, '\0');
        PutLittle32(p, 8, 2000);
        PutLittle32(p, 12, uint32_t(items.size() + 32));
        PutLittle32(p, 16, 1);
        PutLittle32(p, 20, 0x80000000u | (header ? 0x20000000u : 0));
        return p;
    };
    bytes += part(true) + items + part(false);
}

// A LIST chunk after the data chunk, as many writers close a file.
void ListAfterData(std::string& bytes) {
    std::string list = "LIST";
    list.append(4, '\0');
    list += "INFOISFT";
    list.append(4, '\0');
    list += std::string("Writer 1.0").append(2, '\0');
    PutLittle32(list, 4, uint32_t(list.size() - 8));
    PutLittle32(list, 16, uint32_t(list.size() - 20));
    bytes += list;
}

// The data size a streaming writer leaves (0 or all ones), then a LIST chunk after the data.
template <uint32_t size> void DataSizeStreamedThenList(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "data");
    if (at != std::string::npos) {
        PutLittle32(bytes, at, size);
        ListAfterData(bytes);
    }
}

// A second Ogg link after the first, as `cat a.ogg b.oga` joins them: another tone, half a second
// long, of the same channels at `rate`.
template <int rate> void SecondLink(std::string& bytes) {
    bytes += test::ffmpegOutput(
        Joined({Source("sine=frequency=660:sample_rate=" + std::to_string(rate) + ":duration=0.5"),
                {"-c:a", "libvorbis", "-f", "ogg", "-"}}));
}

// Raw 16-bit big-endian mono samples at 22,050 Hz made a NIST SPHERE file: its header of 1,024
// bytes, fields in text, counts the samples.
void NistHeaderBefore(std::string& bytes) {
    std::string header = "NIST_1A\n   1024\nchannel_count -i 1\nsample_coding -s3 pcm\n"
                         "sample_count -i " +
                         std::to_string(bytes.size() / 2) +
                         "\nsample_rate -i 22050\nsample_n_bytes -i 2\n"
                         "sample_byte_format -s2 10\nsample_sig_bits -i 16\nend_head\n";
    header.resize(1024, ' ');
    bytes = header + bytes.substr(0, bytes.size() / 2 * 2);
}

// Bytes taken for a mono DSF's one-bit samples (2,822,400 a second): its three chunks' headers
// before them, in blocks of 4,096 bytes, the last padded with zeros as its writers pad it.
void DsfChunksAround(std::string& bytes) {
    constexpr size_t kBlock = 4096;
    const uint64_t samples = uint64_t(bytes.size()) * 8;
    bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, '\0');
    std::string head = "DSD ";
    head.append(24, '\0');
    head += "fmt ";
    head.append(48, '\0');
    head += "data";
    head.append(8, '\0');
    const auto little = [&head](size_t at, int count, uint64_t value) {
        for (int i = 0; i < count; ++i, value >>= 8) {
            head[at + size_t(i)] = char(uint8_t(value));
        }
    };
    little(4, 8, 28);
    little(12, 8, head.size() + bytes.size()); // the file's size; no tags
    little(32, 8, 52);
    little(40, 4, 1);       // version
    little(48, 4, 1);       // mono
    little(52, 4, 1);       // one channel
    little(56, 4, 2822400); // its rate
    little(60, 4, 1);       // bits a sample
    little(64, 8, samples);
    little(72, 4, kBlock);
    little(84, 8, 12 + bytes.size());
    bytes = head + bytes;
}

// Ten stray bytes after an Ogg file's first page, as some writers leave them.
void StrayBytesAfterFirstPage(std::string& bytes) {
    if (bytes.size() < 27 || bytes.compare(0, 4, "OggS") != 0) {
        return;
    }
    const size_t segments = uint8_t(bytes[26]);
    size_t end = 27 + segments;
    for (size_t i = 0; i < segments && 27 + i < bytes.size(); ++i) {
        end += uint8_t(bytes[27 + i]);
    }
    bytes.insert(std::min(end, bytes.size()), 10, 'Z');
}

// The bytes ffmpeg makes by the recipe, edited, or the real file it names; empty when it could
// not make them.
std::string MadeBytes(const Recipe& recipe, const std::string& path) {
    if (recipe.realFile) {
        return test::readFile((realFilesFolder() / "files" / recipe.realFile).string());
    }
    std::vector<std::string> arguments = recipe.arguments;
    std::string bytes;
    if (recipe.piped) {
        arguments.push_back("-");
        bytes = test::ffmpegOutput(arguments);
    } else {
        const std::string extension = fs::path(recipe.name).extension().string();
        const std::string made = path + ".made" + extension;
        const std::string passed = path + ".passed" + extension;
        arguments.push_back(made);
        std::vector<std::string> second = {"-i", made};
        second.insert(second.end(), recipe.then.begin(), recipe.then.end());
        second.push_back(passed);
        if (test::runFfmpeg(arguments) && (recipe.then.empty() || test::runFfmpeg(second))) {
            bytes = test::readFile(recipe.then.empty() ? made : passed);
        }
        fs::remove(made);
        fs::remove(passed);
    }
    if (!bytes.empty() && recipe.edit) {
        recipe.edit(bytes);
    }
    return bytes;
}

// Made once per build folder for every program and pass; empty when ffmpeg could not make it.
std::string Made(const Recipe& recipe) {
    std::vector<std::string> how = recipe.arguments;
    how.push_back(recipe.piped ? "piped" : "written");
    how.push_back(recipe.realFile ? recipe.realFile : "");
    how.insert(how.end(), recipe.then.begin(), recipe.then.end());
    return MadeOnceFile(std::string("stated-") + recipe.name, how, "StatedLengthsTest.cpp",
                        [&recipe](const std::string& path) {
                            const std::string bytes = MadeBytes(recipe, path);
                            return !bytes.empty() && test::writeFile(path, bytes);
                        });
}

// How far a movie's length may be from where ffprobe finds its last packet ends: a picture at 25
// a second, as a picture's or a sound packet's last moment is counted or not.
constexpr double kPacketsEndTolerance = 0.04;

// The file's pictures and sound as ffprobe counts and ffmpeg decodes them.
struct Counted {
    int64_t pictures = 0;
    double picturesSeconds = 0; // the picture stream's duration; 0: none stated
    int soundRate = 0;
    int soundChannels = 0;
    int64_t soundFrames = 0; // at soundRate, mono
    double soundStated = 0;  // the sound stream's own duration in seconds; 0: none
};

Counted Count(const std::string& path) {
    Counted counted;
    // One run for both streams: each run of ffprobe costs more to start than to count these.
    const auto probed = test::probeSections(test::ffprobeOutput(
        {"-of", "default", "-count_frames", "-show_entries",
         "stream=codec_type,nb_read_frames,duration,sample_rate,channels", path}));
    const auto& video = probed.video;
    if (video.count("nb_read_frames") && video.at("nb_read_frames") != "N/A") {
        counted.pictures = std::stoll(video.at("nb_read_frames"));
    }
    if (video.count("duration") && video.at("duration") != "N/A") {
        counted.picturesSeconds = std::stod(video.at("duration"));
    }
    const auto& sound = probed.audio;
    if (sound.count("sample_rate")) {
        counted.soundRate = std::stoi(sound.at("sample_rate"));
        counted.soundChannels = std::stoi(sound.at("channels"));
        if (sound.count("duration") && sound.at("duration") != "N/A") {
            counted.soundStated = std::stod(sound.at("duration"));
        }
        counted.soundFrames =
            int64_t(test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ac", "1", "-ar",
                                        std::to_string(counted.soundRate), "-"})
                        .size()) /
            2;
    }
    return counted;
}

class StatedLengths : public TakingDeviceTest {
protected:
    // The movie's sound read whole at its own rate, mono: whether ReadSound said it was all
    // there, and how many sample frames it gave.
    static bool ReadAllSound(media::AvMovie& av, int rate, int64_t* frames) {
        std::vector<int16_t> samples;
        const bool ok = av.ReadSound(0, int64_t(rate) * 60, rate, 1, &samples);
        *frames = int64_t(samples.size());
        return ok;
    }

    // A sound file lasts as long as its sound, give or take a coded frame's padding, or as long
    // as its header states, where it states any.
    static void ExpectLastsAsItsSound(const media::Movie& movie, const Counted& want) {
        const double seconds = double(movie.duration) / movie.timeScale;
        const double decoded = double(want.soundFrames) / want.soundRate;
        EXPECT_TRUE(std::abs(seconds - decoded) < 0.05 ||
                    (want.soundStated > 0 && std::abs(seconds - want.soundStated) < 0.05))
            << "duration " << seconds << " s, decoded " << decoded << " s, stated "
            << want.soundStated << " s";
    }

    // Exported with the source's pictures at `rate` (0: the source's own) and its sound mono.
    ExportStatus Export(const std::string& path, const std::string& out, double rate = 0) {
        media::MovieExportOptions options;
        options.frameRate = rate;
        options.soundChannels = 1;
        options.codec = media::ExportVideoCodec::Mjpeg;
        fs::remove(out);
        return media::ExportMovie(path, out, options, false, nullptr);
    }

    test::TempDir folder{"stated-lengths"};
};

// An intact file: `slots` output pictures an export at `rate` (0: the source's) makes (0: one for
// each picture), lasting `seconds` (0: not checked).
struct WholeCase {
    Recipe recipe;
    int64_t slots = 0;
    double rate = 0;
    double seconds = 0;
};

void PrintTo(const WholeCase& c, std::ostream* out) {
    *out << c.recipe.name;
}

const WholeCase kWholeCases[] = {
    // Sound written while streaming: the data size is the unknown marker, or 0.
    {{"ima-streamed.wav", Joined({Tone(22050, 2.3), {"-c:a", "adpcm_ima_wav", "-f", "wav"}}),
      true}},
    {{"gsm-streamed.wav", Joined({Tone(8000, 2.3), {"-c:a", "libgsm_ms", "-f", "wav"}}), true}},
    {{"mp3-streamed.wav", Joined({Tone(22050, 2.3), {"-c:a", "libmp3lame", "-f", "wav"}}), true}},
    {{"ima-size-zero.wav", Joined({Tone(22050, 2.3), {"-c:a", "adpcm_ima_wav", "-f", "wav"}}), true,
      DataSizeZero}},
    {{"pcm-size-zero.wav", Joined({Tone(22050, 2.3), {"-c:a", "pcm_s16le", "-f", "wav"}}), true,
      DataSizeZero}},
    // A CAF data chunk of -1, as a streaming writer leaves it (the movies: PipedFiles).
    {{"streamed.caf", Joined({Tone(22050, 2.1), {"-c:a", "pcm_s16le", "-f", "caf"}}), true}},
    // FLV states no length of its whole: the key frames' places its metadata lists are a hint.
    {{"keyframe-index.flv", Joined({kPictures,
                                    Tone(22050, 2),
                                    {"-c:v", "flv1", "-g", "5", "-c:a", "pcm_s16le", "-flvflags",
                                     "add_keyframe_index"}})}},
    // Bytes after the end.
    {{"zeros-after.ts",
      Joined({Source("testsrc=size=64x48:rate=25:duration=5.36"),
              {"-c:v", "mpeg2video", "-q:v", "2"}}),
      false, FourKibOfZeros}},
    {{"zeros-after.flac", Joined({Tone(44100, 2.1), {"-c:a", "flac"}}), false, FourKibOfZeros}},
    {{"zeros-after.mkv",
      Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}}), false,
      FourKibOfZeros}},
    // Headers that state a little more than a whole file holds, as writers round or over-count:
    // a data size a byte, two, a 24-bit block or 100 bytes long, a FLAC's total a block long, an
    // MP3's frame count 3 or 10 frames long, a Matroska segment 5 or 100 bytes long.
    {{"plus-1.wav", Joined({Tone(44100, 1.5), {"-ac", "2", "-c:a", "pcm_s16le"}}), false,
      DataSizePlus<1>}},
    {{"plus-2.wav", Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16le"}}), false, DataSizePlus<2>}},
    {{"plus-100.wav", Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16le"}}), false, DataSizePlus<100>}},
    {{"plus-block-24.wav", Joined({Tone(22050, 1.5), {"-ac", "2", "-c:a", "pcm_s24le"}}), false,
      DataSizePlus<6>}},
    {{"plus-1-8bit.wav", Joined({Tone(8000, 1.5), {"-c:a", "pcm_u8"}}), false, DataSizePlus<1>}},
    {{"plus-100.caf", Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16le"}}), false, CafDataPlus100}},
    {{"plus-block.flac", Joined({Tone(44100, 1.5), {"-c:a", "flac"}}), false, FlacTotalPlus4096}},
    {{"plus-3-frames.mp3", Joined({Tone(44100, 1.5), {"-c:a", "libmp3lame"}}), false,
      XingFramesPlus<3>}},
    {{"plus-10-frames.mp3", Joined({Tone(44100, 1.5), {"-c:a", "libmp3lame", "-q:a", "4"}}), false,
      XingFramesPlus<10>}},
    {{"plus-10-frames-mpeg2.mp3", Joined({Tone(16000, 1.5), {"-c:a", "libmp3lame"}}), false,
      XingFramesPlus<10>}},
    {{"plus-5.mkv", Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}}),
      false, SegmentPlus<5>}},
    {{"plus-100.mkv", Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}}),
      false, SegmentPlus<100>}},
    // MP3s at the MPEG-2 and 2.5 rates with the encoder's tag: the decoder trims its delay and
    // padding, most of two frames.
    {{"mpeg2-22050.mp3", Joined({Tone(22050, 1.5), {"-c:a", "libmp3lame"}})}},
    {{"mpeg2-24000.mp3", Joined({Tone(24000, 1.5), {"-c:a", "libmp3lame"}})}},
    {{"mpeg2-16000.mp3", Joined({Tone(16000, 1.5), {"-c:a", "libmp3lame"}})}},
    {{"mpeg25-11025.mp3", Joined({Tone(11025, 1.5), {"-c:a", "libmp3lame"}})}},
    {{"mpeg25-12000.mp3", Joined({Tone(12000, 1.5), {"-c:a", "libmp3lame"}})}},
    {{"mpeg25-8000.mp3", Joined({Tone(8000, 1.5), {"-c:a", "libmp3lame"}})}},
    // Written while streaming, the sample count of the `fact` chunk kept.
    {{"ima-streamed-fact.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizeStreamed<0xFFFFFFFFu>}},
    {{"ima-size-zero-fact.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizeStreamed<0>}},
    {{"gsm-streamed-fact.wav", Joined({Tone(8000, 1.5), {"-c:a", "libgsm_ms"}}), false,
      DataSizeStreamed<0xFFFFFFFFu>}},
    // Sample counts a little over what decodes: a WAV's `fact` count, an AIFF's frame count.
    {{"fact-plus-100.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      FactPlus<100>}},
    // Microsoft ADPCM, its `fact` count as its writer leaves it.
    {{"ms-adpcm.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ms"}})}},
    {{"frames-plus-1.aiff", Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16be"}}), false,
      AiffFramesPlus<1>}},
    // Ogg links joined end to end, at one rate and at two.
    {{"chained.ogg", Joined({Tone(44100, 2), {"-c:a", "libvorbis"}}), false, SecondLink<44100>}},
    {{"chained-two-rates.ogg", Joined({Tone(44100, 1), {"-c:a", "libvorbis"}}), false,
      SecondLink<22050>}},
    // 31 pictures at 29.97 a second in a BD transport stream.
    {{"thirty-one.m2ts", Joined({Source("testsrc=size=64x48:rate=30000/1001,trim=end_frame=31"),
                                 Tone(48000, 1.03),
                                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                  "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}})}},
    // A variable frame rate whose next to last picture lasts over a second: its 50 pictures,
    // each at its time, for 3.04 s.
    {{"long-last.mkv", Joined({kPictures,
                               {"-vf", "settb=1/1000,setpts='if(eq(N,49),3000,N*40)'", "-fps_mode",
                                "passthrough", "-enc_time_base", "1/1000", "-c:v", "mjpeg"}})},
     0,
     0,
     3.04},
    // A last picture that lasts a fraction of a frame, as recorders that stop at once leave it.
    {{"short-last.mp4",
      Joined({kPictures, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}}),
      false,
      nullptr,
      {"-c", "copy", "-bsf:v", "setts=duration=if(eq(N\\,49)\\,DURATION/8\\,DURATION)"}},
     50,
     25},
    // B-frames and AAC priming: edit lists at the start of both tracks.
    // Bytes after an MP3's last frame, its Xing or Info header counting its frames: an ID3v1 tag,
    // an APEv2 tag, zeros.
    {{"xing-id3v1.mp3", Joined({Tone(44100, 2.1), {"-c:a", "libmp3lame"}}), false, Id3v1After}},
    {{"xing-apev2.mp3", Joined({Tone(44100, 2.1), {"-c:a", "libmp3lame"}}), false, ApeV2After}},
    {{"xing-zeros.mp3", Joined({Tone(44100, 2.1), {"-c:a", "libmp3lame"}}), false, HundredZeros}},
    {{"mpeg2-xing-id3v1.mp3", Joined({Tone(22050, 1.5), {"-c:a", "libmp3lame"}}), false,
      Id3v1After}},
    // An MP3 without a Xing or VBRI header states no length: cut anywhere, it ends with the frame
    // the cut runs through.
    {{"no-xing.mp3", Joined({Tone(44100, 2.1), {"-c:a", "libmp3lame", "-write_xing", "0"}})}},
    // Sound after an AIFF's SSND chunk as its size states; a stray byte after a GSM AIFF-C's.
    {{"sound-after-ssnd.aiff", Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16be"}}), false,
      SoundAfterSsnd}},
    {{"gsm-stray-byte.aifc", Joined({Tone(8000, 1.5), {"-c:a", "libgsm", "-f", "gsm"}}), false,
      GsmAifcWithStrayByte}},
    // IMA ADPCM written while streaming, its data size 0 or all ones, a LIST chunk after the data.
    {{"ima-size-zero-list.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizeStreamedThenList<0>}},
    {{"ima-all-ones-list.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizeStreamedThenList<0xFFFFFFFFu>}},
    // ADPCM in blocks of 1,024 bytes whose data size states up to a block and 256 bytes more.
    {{"ima-plus-1.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizePlus<1>}},
    {{"ima-plus-700.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizePlus<700>}},
    {{"ima-plus-1280.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
      DataSizePlus<1280>}},
    {{"ms-adpcm-plus-1.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ms"}}), false,
      DataSizePlus<1>}},
    {{"ms-adpcm-plus-1280.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ms"}}), false,
      DataSizePlus<1280>}},
    {{"edit-lists.mp4", Joined({kPictures,
                                Tone(44100, 2),
                                {"-c:v", "libx264", "-preset", "medium", "-bf", "2", "-pix_fmt",
                                 "yuv420p", "-c:a", "aac"}})}},
    // Shorten states no length, nor do its packets, which no parser splits into frames: it lasts
    // as long as its sound decodes.
    {{.name = "2sec-silence.shn", .realFile = "taglib__2sec-silence.shn"}},
};

class WholeFiles : public StatedLengths, public ::testing::WithParamInterface<WholeCase> {
protected:
    // The file opens, gives its sound, plays to its end and exports whole, as ffmpeg counts it
    // (`want`). `endsAt`: where its playing ends in seconds (< 0: not checked).
    void ExpectWhole(const WholeCase& c, const std::string& path, const Counted& want,
                     double endsAt = -1);
};

TEST_P(WholeFiles, OpenPlayGiveTheirSoundAndExportWhole) {
    const WholeCase& c = GetParam();
    if (WithoutRealFile(c.recipe)) {
        GTEST_SKIP() << "the media corpus is not there";
    }
    const std::string path = Made(c.recipe);
    ASSERT_FALSE(path.empty());
    const Counted want = Count(path);
    ASSERT_TRUE(want.pictures > 0 || want.soundFrames > 0);
    ExpectWhole(c, path, want);
}

void WholeFiles::ExpectWhole(const WholeCase& c, const std::string& path, const Counted& want,
                             double endsAt) {
    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    // No file here holds six seconds: a placeholder a streaming writer left is no length.
    EXPECT_LT(double(movie->duration) / movie->timeScale, 6.0) << "duration";
    if (want.pictures == 0) {
        ExpectLastsAsItsSound(*movie, want);
    }
    if (want.soundFrames > 0) {
        int64_t frames = 0;
        EXPECT_TRUE(ReadAllSound(*movie->av, want.soundRate, &frames)) << "ReadSound";
        EXPECT_EQ(want.soundFrames, frames) << "ReadSound";
    }
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    if (endsAt >= 0) {
        EXPECT_NEAR(endsAt, double(movie->time) / movie->timeScale, kPacketsEndTolerance)
            << "played until";
    }
    if (want.soundFrames > 0) {
        EXPECT_NEAR(double(want.soundFrames) / want.soundRate,
                    double(device.Frames()) / device.format.rate, 0.002)
            << "played";
    }
    movie.reset();

    const std::string out = (folder.path() / "export.mov").string();
    ASSERT_EQ(ExportStatus::Done, Export(path, out, c.rate));
    const Counted exported = Count(out);
    if (want.pictures > 0) {
        EXPECT_EQ(c.slots > 0 ? c.slots : want.pictures, exported.pictures) << "exported pictures";
    }
    if (c.seconds > 0) {
        EXPECT_NEAR(c.seconds, exported.picturesSeconds, 0.02) << "exported pictures' length";
    }
    // The export ends the sound where the file states it ends, where ffmpeg decodes AAC's
    // padding past it.
    if (want.soundFrames > 0) {
        const double seconds = double(exported.soundFrames) / exported.soundRate;
        const double decoded = double(want.soundFrames) / want.soundRate;
        EXPECT_TRUE(std::abs(seconds - decoded) < 0.002 ||
                    std::abs(seconds - want.soundStated) < 0.002)
            << "exported sound " << seconds << " s, decoded " << decoded << " s, stated "
            << want.soundStated << " s";
    }
}

// Where the file's last packet ends in seconds, as ffprobe reads its packets: the length of a
// file that states none, as for ffmpeg; 0 when it holds none.
double PacketsEnd(const std::string& path) {
    std::istringstream lines(test::ffprobeOutput(
        {"-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", path}));
    double end = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.compare(0, 3, "N/A") == 0) {
            continue;
        }
        const std::string lasts = line.substr(comma + 1);
        end = std::max(end,
                       std::stod(line) + (lasts.compare(0, 3, "N/A") == 0 ? 0 : std::stod(lasts)));
    }
    return end;
}

// Containers written to a pipe, whose writer could not go back to state their length: a RealMedia
// file's duration of 0 (its streams' an hour), a fragmented MP4 with an empty 'moov', an FLV's
// metadata, a live Matroska segment, a Matroska segment of unknown size, an AVI's RIFF form of
// all ones, an ASF broadcast's data object of no packet.
const WholeCase kPipedCases[] = {
    {{"streamed.rm",
      Joined({kPictures, Tone(44100, 2), {"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}}), true}},
    {{"piped-fragmented.mp4",
      Joined(
          {kPictures,
           Tone(44100, 2),
           {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov", "-f", "mp4"}}),
      true}},
    {{"streamed.flv",
      Joined({kPictures, Tone(44100, 2), {"-c:v", "flv1", "-c:a", "libmp3lame", "-f", "flv"}}),
      true}},
    {{"live.mkv",
      Joined({kPictures,
              Tone(16000, 2),
              {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-live", "1", "-f", "matroska"}}),
      true}},
    {{"streamed.mkv",
      Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-f", "matroska"}}),
      true}},
    {{"streamed.avi", Joined({kPictures, {"-c:v", "mjpeg", "-f", "avi"}}), true}},
    {{"streamed.asf",
      Joined({kPictures, Tone(22050, 2), {"-c:v", "msmpeg4v3", "-c:a", "wmav2", "-f", "asf"}}),
      true}},
};

class PipedFiles : public WholeFiles {};

// Each opens as long as its packets last, which bounds its playing, then reads, plays to that
// end and exports whole.
TEST_P(PipedFiles, LastAsLongAsTheirPacketsAndPlayToTheirEnd) {
    const WholeCase& c = GetParam();
    const std::string path = Made(c.recipe);
    ASSERT_FALSE(path.empty());
    const Counted want = Count(path);
    ASSERT_TRUE(want.pictures > 0 || want.soundFrames > 0);
    const double end = PacketsEnd(path);
    ASSERT_GT(end, 1.0);

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    ASSERT_NEAR(end, double(movie->duration) / movie->timeScale, kPacketsEndTolerance)
        << "duration";
    movie.reset();
    ExpectWhole(c, path, want, end);
}

INSTANTIATE_TEST_SUITE_P(Containers, PipedFiles, ::testing::ValuesIn(kPipedCases),
                         [](const ::testing::TestParamInfo<WholeCase>& info) {
                             return test::CaseName(info.index, info.param.recipe.name);
                         });

// Formats whose header states their length, each cut before it is opened.
const Recipe kStated[] = {
    {"tone.flac", Joined({Tone(44100, 2.1), {"-c:a", "flac"}})},
    {"xing.mp3", Joined({Tone(44100, 2.1), {"-c:a", "libmp3lame"}})},
    {"pcm.wav", Joined({Tone(22050, 2.1), {"-c:a", "pcm_s16le"}})},
    {"ima.wav", Joined({Tone(22050, 2.1), {"-c:a", "adpcm_ima_wav"}})},
    {"pcm.aiff", Joined({Tone(22050, 2.1), {"-c:a", "pcm_s16be"}})},
    {"pcm.caf", Joined({Tone(22050, 2.1), {"-c:a", "pcm_s16le"}})},
    {"pcm.au", Joined({Tone(22050, 2.1), {"-c:a", "pcm_s16be"}})},
    {"movie.mkv", Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}})},
    {"movie.webm",
     Joined({kPictures,
             Tone(48000, 2),
             {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libopus"}})},
    {"movie.avi", Joined({kPictures, Tone(16000, 2), {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}})},
    // As common writers make AVIs: MPEG-4 pictures, MP3 sound, an idx1 index at the end.
    {"mpeg4-mp3.avi", Joined({kPictures, Tone(44100, 2), {"-c:v", "mpeg4", "-c:a", "libmp3lame"}})},
    // A compressed AIFF: IMA ADPCM in blocks of 34 bytes a channel.
    {"ima4.aiff", Joined({Tone(22050, 2.1), {"-c:a", "adpcm_ima_qt"}})},
    // A NIST SPHERE file's sample count.
    {"pcm.nist", Joined({Tone(22050, 2.1), {"-f", "s16be"}}), true, NistHeaderBefore},
    // A WavPack's sample count.
    {"tone.wv", Joined({Tone(44100, 2.1), {"-c:a", "wavpack"}})},
    // H.264 with B-frames: cut before the index at its end, it is sought by one its demuxer
    // scans, landing where no key frame follows before the cut.
    {"one-key.avi", {}, false, nullptr, {}, "androidx__avi_sample-with-large-length.avi"},
    // An APE's frame count and its last frame's samples.
    {"tone.ape", {}, false, nullptr, {}, "taglib__mac-399.ape"},
    // A DSF's sample count.
    {"dsd.dsf", Joined({Tone(352800, 0.3), {"-f", "u8"}}), true, DsfChunksAround},
    // An ASF file's data object's size.
    {"movie.asf", Joined({kPictures, Tone(22050, 2), {"-c:v", "msmpeg4v3", "-c:a", "wmav2"}})},
    {"tone.wma", Joined({Tone(44100, 2.1), {"-c:a", "wmav2"}})},
    // A RealMedia file's data chunk's size.
    {"movie.rm", Joined({kPictures, Tone(44100, 2), {"-c:v", "rv10", "-c:a", "ac3"}})},
    // Stray bytes between its pages, which its readers pass over to the next page.
    {"stray-bytes.ogg", Joined({Tone(44100, 2.1), {"-c:a", "libvorbis"}}), false,
     StrayBytesAfterFirstPage},
    // Movie fragments, as live recorders write them: each a 'moof' describing the samples of
    // the 'mdat' after it, a fragment every ten pictures.
    {"fragmented.mp4",
     Joined({kPictures,
             Tone(44100, 2),
             {"-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", "-c:a",
              "aac", "-movflags", "frag_keyframe+empty_moov"}})},
};

// The shapes above, and each format that states its length, intact.
std::vector<WholeCase> WholeCases() {
    std::vector<WholeCase> cases(std::begin(kWholeCases), std::end(kWholeCases));
    for (const Recipe& recipe : kStated) {
        cases.push_back({recipe});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, WholeFiles, ::testing::ValuesIn(WholeCases()),
                         [](const ::testing::TestParamInfo<WholeCase>& info) {
                             return test::CaseName(info.index, info.param.recipe.name);
                         });

// Where a file is cut: at a share of its bytes, or inside its last packet.
struct Cut {
    int percent; // 0: in the last packet
};

struct CutCase {
    Recipe recipe;
    Cut cut;
};

std::string CutName(const CutCase& c) {
    return std::string(c.recipe.name) + (c.cut.percent > 0 ? "_at_" + std::to_string(c.cut.percent)
                                                           : std::string("_last_frame"));
}

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << CutName(c);
}

constexpr Cut kCuts[] = {{50}, {90}, {99}, {0}};

std::vector<CutCase> CutCases() {
    std::vector<CutCase> cases;
    for (const Recipe& recipe : kStated) {
        for (const Cut cut : kCuts) {
            // ffprobe tells no place of an APE's packets; the real one's 99 % cut falls in its
            // last frame.
            if (cut.percent > 0 || !recipe.realFile) {
                cases.push_back({recipe, cut});
            }
        }
    }
    return cases;
}

// The intact shapes above, each cut the same ways, but files written while streaming: they state
// no length, and one cut at a packet's edge is a whole file.
std::vector<CutCase> ShapeCutCases() {
    std::vector<CutCase> cases;
    for (const WholeCase& c : kWholeCases) {
        const std::string name = c.recipe.name;
        // A WAV written while streaming that kept its `fact` count states its length in samples.
        const bool counted = name.ends_with("-fact.wav");
        if ((name.find("streamed") != std::string::npos && !counted) ||
            (name.find("size-zero") != std::string::npos && !counted) ||
            name.find("all-ones") != std::string::npos) {
            continue;
        }
        for (const Cut cut : kCuts) {
            cases.push_back({c.recipe, cut});
        }
    }
    return cases;
}

// The cuts that prove nothing: every reader gives what the bytes there decode to, whole. A file
// that states no length ends with its last packet (transport streams); one whose header states
// its length lost no more than writers over-state (MP3: 12 frames, besides the frames a header
// over-counts; a FLAC: a block; sound in blocks: a block and 256 bytes; what is left of the file
// past a last frame, in time at its rate), wherever the cut falls. An Ogg file that ends inside a
// page whose header is there is cut: no writer over-states a page's length.
const char* const kCutsReadWhole[] = {
    "xing.mp3_at_90",
    "xing.mp3_at_99",
    "xing.mp3_last_frame",
    "tone.flac_last_frame",
    "ima.wav_at_99",
    "ima4.aiff_last_frame",
    "movie.webm_last_frame",
    "mpeg4-mp3.avi_at_99",
    "one-key.avi_at_99",
    "zeros-after.ts_at_90",
    "zeros-after.ts_at_99",
    "zeros-after.ts_last_frame",
    "zeros-after.flac_last_frame",
    "thirty-one.m2ts_at_90",
    "thirty-one.m2ts_at_99",
    "thirty-one.m2ts_last_frame",
    "plus-1-8bit.wav_at_99",
    "plus-3-frames.mp3_at_90",
    "plus-3-frames.mp3_at_99",
    "plus-3-frames.mp3_last_frame",
    "plus-10-frames.mp3_at_99",
    "plus-10-frames.mp3_last_frame",
    "plus-10-frames-mpeg2.mp3_at_99",
    "plus-10-frames-mpeg2.mp3_last_frame",
    "fact-plus-100.wav_at_99",
    "fact-plus-100.wav_last_frame",
    "ms-adpcm.wav_at_99",
    "ms-adpcm.wav_last_frame",
    "ima-streamed-fact.wav_at_99",
    "ima-streamed-fact.wav_last_frame",
    "ima-size-zero-fact.wav_at_99",
    "ima-size-zero-fact.wav_last_frame",
    "gsm-streamed-fact.wav_at_99",
    "gsm-streamed-fact.wav_last_frame",
    "chained.ogg_last_frame",
    "chained-two-rates.ogg_last_frame",
    "stray-bytes.ogg_last_frame",
    "sound-after-ssnd.aiff_at_99",
    "ima-plus-1.wav_at_99",
    "ima-plus-1.wav_last_frame",
    "ima-plus-700.wav_at_99",
    "ima-plus-700.wav_last_frame",
    "ms-adpcm-plus-1.wav_at_99",
    "ms-adpcm-plus-1.wav_last_frame",
    "gsm-stray-byte.aifc_at_90",
    "gsm-stray-byte.aifc_at_99",
    "gsm-stray-byte.aifc_last_frame",
    // A WavPack's last block, as long as the longest its decoder gives.
    "tone.wv_at_99",
    "tone.wv_last_frame",
    // An APE's last 4,608 samples, the most its decoder gives at once.
    "tone.ape_at_99",
    // A DSF's last block.
    "dsd.dsf_at_99",
    "dsd.dsf_last_frame",
    // A RealMedia file's last packet, within an AC-3 block and 256 bytes.
    "movie.rm_at_99",
    "movie.rm_last_frame",
};

bool ReadsWhole(const CutCase& c) {
    const std::string name = CutName(c);
    // A transport stream, an FLV, Shorten or an MP3 without a frame count cut anywhere; MP3s'
    // frames lost in their last tenth (a tenth of 1.5 s at MPEG-2 and 2.5 rates, of 2.1 s of
    // MPEG-1, is less than 12 of their frames), tags after them or not.
    if (name.starts_with("zeros-after.ts") || name.starts_with("thirty-one.m2ts") ||
        name.starts_with("no-xing.mp3") || name.starts_with("keyframe-index.flv") ||
        name.starts_with("2sec-silence.shn") ||
        ((name.starts_with("mpeg2-") || name.starts_with("mpeg25-") || name.starts_with("xing-")) &&
         c.cut.percent != 50)) {
        return true;
    }
    return std::any_of(std::begin(kCutsReadWhole), std::end(kCutsReadWhole),
                       [&name](const char* whole) { return name == whole; });
}

// Why every reader of a cut file says it could not be read on: an MP4 or AVI whose index lists
// what was cut (an APE's seek table too), any other file short of what its header states; and an
// AVI cut past the packets its index lists, in the index it ends with.
std::string CutReason(const CutCase& c) {
    const std::string name = CutName(c);
    if (name == "mpeg4-mp3.avi_at_90" || name == "mpeg4-mp3.avi_last_frame") {
        return "short of what its header states";
    }
    return name.find(".mp4_") != std::string::npos || name.find(".avi_") != std::string::npos ||
                   name.find(".ape_") != std::string::npos
               ? "index past the end"
               : "short of what its header states";
}

class CutFiles : public StatedLengths {
protected:
    // The cut file at `path`, which proves nothing, read whole by every reader.
    void CheckWhole(const std::string& path, const Counted& there) {
        auto movie = media::NewMovieFromFile(path);
        ASSERT_TRUE(movie && movie->av) << "does not open";
        if (there.pictures == 0) {
            ExpectLastsAsItsSound(*movie, there);
        } else {
            // Its last picture shows at its end.
            media::StillImage frame;
            EXPECT_TRUE(movie->av->FrameAt(std::max<int64_t>(movie->av->DurationMicros() - 1000, 0),
                                           &frame))
                << "no frame at the end";
        }
        if (there.soundFrames > 0) {
            int64_t frames = 0;
            EXPECT_TRUE(ReadAllSound(*movie->av, there.soundRate, &frames)) << "ReadSound";
            EXPECT_EQ(there.soundFrames, frames) << "ReadSound";
            EXPECT_STREQ("ended", media::LastMovieReadingEnd());
        }
        ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        movie.reset();
        const std::string out = (folder.path() / "export.mov").string();
        ASSERT_EQ(ExportStatus::Done, Export(path, out));
        EXPECT_STREQ("ended", media::LastMovieReadingEnd());
        // The export ends the sound where the file states it ends, as for a whole file (at the
        // rate it exports, no higher than a sound device's).
        if (there.soundFrames > 0) {
            const Counted exported = Count(out);
            const double seconds = double(exported.soundFrames) / exported.soundRate;
            const double decoded = double(there.soundFrames) / there.soundRate;
            EXPECT_TRUE(std::abs(seconds - decoded) < 0.002 ||
                        std::abs(seconds - there.soundStated) < 0.002)
                << "exported sound " << seconds << " s, decoded " << decoded << " s, stated "
                << there.soundStated << " s";
        }
    }

    // The pictures of a cut file whose whole lasted `wholeMicros`: one before the cut (in its first
    // quarter) is given; none at the whole file's end, past the cut, even where the cut file
    // measures short of it.
    static void CheckCutFrames(const std::string& path, int64_t wholeMicros) {
        const auto av = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(av);
        media::StillImage frame;
        EXPECT_TRUE(av->FrameAt(wholeMicros / 4, &frame)) << "no frame before the cut";
        EXPECT_FALSE(av->FrameAt(wholeMicros - 1000, &frame)) << "a frame past the cut";
    }

    // The cut file at `path`, of which ffmpeg decodes `there`, opened as `movie`: the sound read
    // (of sound at `rate`, where the file had any) gives what is there and fails, and playing
    // ends as the file could not be read on, for `reason`.
    void CheckCutReaders(media::Movie& movie, const Counted& there, int rate,
                         const std::string& reason) {
        if (rate > 0) {
            int64_t frames = 0;
            EXPECT_FALSE(ReadAllSound(*movie.av, rate, &frames)) << "ReadSound";
            EXPECT_GT(frames, 0) << "what is there is given";
            EXPECT_LE(frames, there.soundFrames + there.soundRate / 10);
            EXPECT_EQ(reason, media::LastMovieReadingEnd());
        }
        ASSERT_TRUE(PlayToEnd(movie)) << "stood at " << movie.time;
        EXPECT_EQ(media::MovieStop::FileUnreadable, movie.playStop);
    }
};

class CutBeforeOpen : public CutFiles, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutBeforeOpen, EveryReaderSaysItIsCutOnlyWhereTheFileProvesIt) {
    const CutCase& c = GetParam();
    if (WithoutRealFile(c.recipe)) {
        GTEST_SKIP() << "the media corpus is not there";
    }
    const std::string intact = Made(c.recipe);
    ASSERT_FALSE(intact.empty());
    const Counted whole = Count(intact);
    const std::string bytes = test::readFile(intact);
    // Cut in what the file holds, not in zeros after it: a file cut there is whole.
    const size_t content = bytes.size() - (c.recipe.edit == FourKibOfZeros ? 4096 : 0);
    size_t keep = content * size_t(c.cut.percent) / 100;
    if (c.cut.percent == 0) {
        const auto [pos, size] = LastPacket(intact);
        ASSERT_GT(pos, 0);
        // A parser may take the zeros for part of the last frame.
        keep = size_t(pos) + (std::min(size_t(pos + size), content) - size_t(pos)) / 2;
    }
    const std::string path = (folder.path() / c.recipe.name).string();
    ASSERT_TRUE(test::writeFile(path, bytes.substr(0, keep)));
    // ffmpeg decodes less of the cut file, or as much where its decoder fills in a cut last
    // frame (MP3).
    const Counted there = Count(path);
    ASSERT_TRUE(there.pictures <= whole.pictures && there.soundFrames <= whole.soundFrames);
    if (ReadsWhole(c)) {
        CheckWhole(path, there);
        return;
    }

    // A file cut before the index it ends with (an MP4's moov) is no movie at all.
    auto movie = media::NewMovieFromFile(path);
    const bool opens = movie && movie->av;
    if (opens && whole.pictures > 0 && movie->av->VideoTrack()) {
        const auto wholeMovie = media::AvMovie::OpenFile(intact);
        ASSERT_TRUE(wholeMovie);
        CheckCutFrames(path, wholeMovie->DurationMicros());
    }
    if (opens) {
        CheckCutReaders(*movie, there, whole.soundFrames > 0 ? whole.soundRate : 0, CutReason(c));
    }
    movie.reset();
    const std::string out = (folder.path() / "export.mov").string();
    EXPECT_EQ(opens ? ExportStatus::ReadFailed : ExportStatus::SourceUnreadable, Export(path, out));
    EXPECT_FALSE(fs::exists(out));
    if (opens) {
        EXPECT_EQ(CutReason(c), media::LastMovieReadingEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CutBeforeOpen, ::testing::ValuesIn(CutCases()),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             return test::CaseName(info.index, CutName(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Shapes, CutBeforeOpen, ::testing::ValuesIn(ShapeCutCases()),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             return test::CaseName(info.index, CutName(info.param));
                         });

// An MP4 cut inside its boxes: a movie fragment's header ('moof'), before the data it describes,
// a track's description in the movie's box ('moov', written after the sound and pictures), or the
// tags after the tracks. A file that ends inside what describes samples, or whose samples' places
// run past its end, is cut for every reader, each giving what is there; one that lost only tags
// is whole.
const Recipe kMovieLast = {"movie-last.mp4", Joined({kPictures,
                                                     Tone(44100, 2),
                                                     {"-c:v", "libx264", "-preset", "ultrafast",
                                                      "-pix_fmt", "yuv420p", "-c:a", "aac"}})};

struct BoxCut {
    const char* name;
    const Recipe& recipe;
    // The last top-level box of this type, or the last of that box's ("moof/traf").
    const char* box;
    int64_t into;       // bytes from its start kept
    const char* reason; // why every reader fails; null: the file reads whole
};

void PrintTo(const BoxCut& c, std::ostream* out) {
    *out << c.recipe.name << " cut " << c.name;
}

const BoxCut kBoxCuts[] = {
    // In the last fragment's first track, before any sample is listed (ffmpeg reads what is
    // before it without a word): only its size tells.
    {"in_a_fragment_header", kStated[std::size(kStated) - 1], "moof/mfhd", 24,
     "short of what its header states"},
    // In its last track: the first track's samples are listed past the end.
    {"in_a_fragment_header_last_track", kStated[std::size(kStated) - 1], "moof/traf", 8,
     "index past the end"},
    {"before_a_fragment_data", kStated[std::size(kStated) - 1], "mdat", 0, "index past the end"},
    // The sound's track: its description is lost, the pictures are all there.
    {"in_a_track_description", kMovieLast, "moov/trak", 100, "short of what its header states"},
    {"in_the_tags_after_the_tracks", kMovieLast, "moov/udta", 12, nullptr},
};

// Where the box `path` names starts in `bytes`; npos for none.
size_t FindBox(const std::string& bytes, const std::string& path) {
    const size_t slash = path.find('/');
    size_t found = std::string::npos;
    size_t foundEnd = 0;
    const auto walk = [&](size_t at, size_t end, const std::string& type) {
        found = std::string::npos;
        while (at + 8 <= end) {
            const auto size = size_t(Big(bytes, at, 4));
            if (size < 8) {
                return;
            }
            if (bytes.compare(at + 4, 4, type) == 0) {
                found = at;
                foundEnd = at + size;
            }
            at += size;
        }
    };
    walk(0, bytes.size(), path.substr(0, slash));
    if (slash != std::string::npos && found != std::string::npos) {
        walk(found + 8, foundEnd, path.substr(slash + 1));
    }
    return found;
}

class CutInsideBoxes : public CutFiles, public ::testing::WithParamInterface<BoxCut> {};

TEST_P(CutInsideBoxes, EveryReaderSaysItIsCutWhereWhatDescribesSamplesIsLost) {
    const BoxCut& c = GetParam();
    const std::string intact = Made(c.recipe);
    ASSERT_FALSE(intact.empty());
    const std::string bytes = test::readFile(intact);
    const size_t at = FindBox(bytes, c.box);
    ASSERT_NE(std::string::npos, at) << "no " << c.box;
    const size_t keep = at + size_t(c.into);
    ASSERT_LT(keep, bytes.size());
    const std::string path = (folder.path() / c.recipe.name).string();
    ASSERT_TRUE(test::writeFile(path, bytes.substr(0, keep)));
    const Counted there = Count(path);
    if (!c.reason) {
        CheckWhole(path, there);
        return;
    }

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    CheckCutReaders(*movie, there, movie->av->SoundTrack() ? there.soundRate : 0, c.reason);
    movie.reset();
    const std::string out = (folder.path() / "export.mov").string();
    EXPECT_EQ(ExportStatus::ReadFailed, Export(path, out));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_STREQ(c.reason, media::LastMovieReadingEnd());
}

INSTANTIATE_TEST_SUITE_P(Boxes, CutInsideBoxes, ::testing::ValuesIn(kBoxCuts),
                         [](const ::testing::TestParamInfo<BoxCut>& info) {
                             return test::CaseName(info.index, info.param.name);
                         });

// A transport stream states no length of its whole: cut at a packet's edge anywhere, or inside a
// packet, as a recording that stopped leaves it (inside a PES packet whose length it states too),
// its last packet is its end. Every reader gives what ffmpeg decodes of the bytes there, whole.
struct RecordingCut {
    int percent;      // of its bytes kept, at a packet's edge
    int64_t past = 0; // bytes of the next packet kept
};

void PrintTo(const RecordingCut& c, std::ostream* out) {
    *out << "recording.ts cut at " << c.percent << " % and " << c.past << " bytes";
}

std::vector<RecordingCut> RecordingCuts() {
    std::vector<RecordingCut> cuts;
    for (int percent = 50; percent <= 98; percent += 3) {
        cuts.push_back({percent});
    }
    cuts.push_back({75, 100});
    cuts.push_back({90, 7});
    return cuts;
}

class EndsWithItsLastPacket : public StatedLengths,
                              public ::testing::WithParamInterface<RecordingCut> {};

TEST_P(EndsWithItsLastPacket, EveryReaderGivesWhatIsThereWhole) {
    const Recipe recording = {
        "recording.ts",
        Joined({Source("testsrc=size=64x48:rate=25:duration=3"),
                Tone(48000, 3),
                {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-f", "mpegts"}})};
    const RecordingCut& c = GetParam();
    const std::string bytes = test::readFile(Made(recording));
    ASSERT_FALSE(bytes.empty());
    constexpr size_t kPacket = 188;
    const size_t keep = bytes.size() * size_t(c.percent) / 100 / kPacket * kPacket + size_t(c.past);
    const std::string path = (folder.path() / "recording.ts").string();
    ASSERT_TRUE(test::writeFile(path, bytes.substr(0, keep)));
    const Counted there = Count(path);
    ASSERT_GT(there.soundFrames, 0);

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    int64_t frames = 0;
    EXPECT_TRUE(ReadAllSound(*movie->av, there.soundRate, &frames)) << "ReadSound";
    EXPECT_EQ(there.soundFrames, frames) << "ReadSound";
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_NEAR(double(there.soundFrames) / there.soundRate,
                double(device.Frames()) / device.format.rate, 0.002)
        << "played";
    movie.reset();
    const std::string out = (folder.path() / "export.mov").string();
    ASSERT_EQ(ExportStatus::Done, Export(path, out));
    const Counted exported = Count(out);
    EXPECT_EQ(there.pictures, exported.pictures) << "exported pictures";
    EXPECT_NEAR(double(there.soundFrames) / there.soundRate,
                double(exported.soundFrames) / exported.soundRate, 0.002)
        << "exported sound";
}

INSTANTIATE_TEST_SUITE_P(Recordings, EndsWithItsLastPacket, ::testing::ValuesIn(RecordingCuts()),
                         test::CaseNamer{});

// A 16-bit mono WAV of 2,240 frames whose data chunk states 100,000 bytes.
void DataSize100000(std::string& bytes) {
    const size_t at = ChunkSizeAt(bytes, "data");
    if (at != std::string::npos) {
        PutLittle32(bytes, at, 100000);
    }
}

// A sound file and the bytes of it kept (0: all): every reader gives exactly the sample frames
// ffmpeg decodes from those bytes; whole or not, as its header states.
struct ExactCase {
    Recipe recipe;
    int64_t cutBy = 0; // bytes taken off its end
    int percent = 100; // of its bytes kept, then
    bool whole = false;
};

void PrintTo(const ExactCase& c, std::ostream* out) {
    *out << c.recipe.name << " cut by " << c.cutBy << " to " << c.percent << " %";
}

const Recipe kPcmPlus1Long = {
    "plus-1-long.wav",
    Joined({Source("sine=frequency=440:sample_rate=44100:duration=13,atrim=end_sample=541184"),
            {"-ac", "2", "-c:a", "pcm_s16le"}}),
    false, DataSizePlus<1>};
const Recipe kIma = {"ima-exact.wav", Joined({Tone(22050, 2.1), {"-c:a", "adpcm_ima_wav"}})};
const Recipe kPcm100000 = {
    "states-100000.wav",
    Joined({Source("sine=frequency=440:sample_rate=22050:duration=1,atrim=end_sample=2240"),
            {"-c:a", "pcm_s16le"}}),
    false, DataSize100000};
const Recipe kEightBit = {"eight-bit.wav", Joined({Tone(8000, 1.5), {"-c:a", "pcm_u8"}})};
// `fact` counts over the sound there: IMA ADPCM in blocks of 2,041 samples, GSM in frames of 320.
const Recipe kFactDoubled = {
    "fact-doubled.wav", Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false, FactPlus<0>};
const Recipe kFactPlusBlock = {"fact-plus-block.wav",
                               Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
                               FactPlus<2041>};
const Recipe kFactPlus3Blocks = {"fact-plus-3-blocks.wav",
                                 Joined({Tone(22050, 1.5), {"-c:a", "adpcm_ima_wav"}}), false,
                                 FactPlus<3 * 2041>};
const Recipe kGsmFactPlusFrame = {"gsm-fact-plus-frame.wav",
                                  Joined({Tone(8000, 1.5), {"-c:a", "libgsm_ms"}}), false,
                                  FactPlus<320>};
const Recipe kGsmFactPlus5Frames = {"gsm-fact-plus-5-frames.wav",
                                    Joined({Tone(8000, 1.5), {"-c:a", "libgsm_ms"}}), false,
                                    FactPlus<5 * 320>};
const Recipe kFramesDoubled = {"frames-doubled.aiff",
                               Joined({Tone(22050, 1.5), {"-c:a", "pcm_s16be"}}), false,
                               AiffFramesPlus<0>};

const ExactCase kExactCases[] = {
    // 541,184 stereo frames, the data size a byte long: the last packet holds an odd byte.
    {kPcmPlus1Long, 0, 100, true},
    // IMA ADPCM cut at block edges and inside blocks: the cut block's samples are there too. A
    // cut that loses no more than a block and 256 bytes proves nothing.
    {kIma, 0, 50},
    {kIma, 0, 90},
    {kIma, 0, 99, true},
    {kIma, 1, 100, true},
    {kIma, 200, 100, true},
    {kPcm100000},
    // A byte lost at a sample's edge is within what writers over-state: it reads as whole.
    {kEightBit, 1, 100, true},
    {kEightBit, 0, 50},
    // Every byte there, but half the samples the header counts.
    {kFramesDoubled},
    {kFactDoubled},
    // A `fact` count over by up to a block or frame, as writers round it, is whole; by more, the
    // sound it counts is not all there.
    {kFactPlusBlock, 0, 100, true},
    {kFactPlus3Blocks},
    {kGsmFactPlusFrame, 0, 100, true},
    {kGsmFactPlus5Frames},
};

class ExactFrames : public StatedLengths, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactFrames, EveryReaderGivesWhatTheBytesDecodeTo) {
    const ExactCase& c = GetParam();
    const std::string made = Made(c.recipe);
    ASSERT_FALSE(made.empty());
    std::string bytes = test::readFile(made);
    bytes.resize(bytes.size() * size_t(c.percent) / 100 - size_t(c.cutBy));
    const std::string path = (folder.path() / c.recipe.name).string();
    ASSERT_TRUE(test::writeFile(path, bytes));
    const Counted there = Count(path);
    ASSERT_GT(there.soundFrames, 0);

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av) << "does not open";
    int64_t frames = 0;
    EXPECT_EQ(c.whole, ReadAllSound(*movie->av, there.soundRate, &frames)) << "ReadSound";
    EXPECT_EQ(there.soundFrames, frames) << "ReadSound";
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(c.whole ? media::MovieStop::None : media::MovieStop::FileUnreadable, movie->playStop);
    movie.reset();
    const std::string out = (folder.path() / "export.mov").string();
    if (!c.whole) {
        EXPECT_EQ(ExportStatus::ReadFailed, Export(path, out));
        return;
    }
    ASSERT_EQ(ExportStatus::Done, Export(path, out));
    EXPECT_EQ(there.soundFrames, Count(out).soundFrames) << "exported sound";
}

INSTANTIATE_TEST_SUITE_P(Sound, ExactFrames, ::testing::ValuesIn(kExactCases), test::CaseNamer{});

// An AIFF stating 160 frames whose sound data's offset points past the end of the file holds none
// of them: read from the file or from memory, no sample is given and the file is not whole.
TEST_F(StatedLengths, SoundDataPastTheEndIsNoSound) {
    const Recipe recipe = {
        "data-past-end.aiff",
        Joined({Source("sine=frequency=440:sample_rate=22050:duration=1,atrim=end_sample=160"),
                {"-c:a", "pcm_s16be"}}),
        false, SoundDataPastEnd};
    const std::string path = Made(recipe);
    ASSERT_FALSE(path.empty());
    const std::string bytes = test::readFile(path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "from memory" : "from the file");
        auto movie = inMemory ? media::NewMovieFromBytes({data, bytes.size()})
                              : media::NewMovieFromFile(path);
        ASSERT_TRUE(movie && movie->av) << "does not open";
        int64_t frames = 0;
        EXPECT_FALSE(ReadAllSound(*movie->av, 22050, &frames)) << "ReadSound";
        EXPECT_EQ(0, frames) << "ReadSound";
        ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
        EXPECT_EQ(media::MovieStop::FileUnreadable, movie->playStop);
    }
    const std::string out = (folder.path() / "export.mov").string();
    EXPECT_EQ(ExportStatus::ReadFailed, Export(path, out));
    EXPECT_FALSE(fs::exists(out));
}

class LastFrameUnreadable : public StatedLengths, public ::testing::WithParamInterface<Recipe> {};

// A read error inside the last frame of a sound file whose header states its length in samples
// is no end: the sound read, playing and the export all say the file could not be read. (A WAV,
// AIFF or CAF is refused on opening, as the libraries read the end of the file for its tags.)
TEST_P(LastFrameUnreadable, IsNoEnd) {
    const std::string path = Made(GetParam());
    ASSERT_FALSE(path.empty());
    const Counted whole = Count(path);
    const auto [pos, size] = LastPacket(path);
    ASSERT_GT(pos, 0);
    const test::FailingReads failing(path, pos + size / 2);

    auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie && movie->av);
    int64_t frames = 0;
    EXPECT_FALSE(ReadAllSound(*movie->av, whole.soundRate, &frames)) << "ReadSound";
    EXPECT_GT(frames, 0) << "what is there is given";
    ASSERT_TRUE(PlayToEnd(*movie)) << "stood at " << movie->time;
    EXPECT_EQ(media::MovieStop::FileUnreadable, movie->playStop);
    movie.reset();
    const std::string out = (folder.path() / "export.mov").string();
    EXPECT_EQ(ExportStatus::ReadFailed, Export(path, out));
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(SoundFormats, LastFrameUnreadable,
                         ::testing::Values(kStated[0], kStated[1]),
                         [](const ::testing::TestParamInfo<Recipe>& info) {
                             return test::CaseName(info.index, info.param.name);
                         });

} // namespace
} // namespace zr::media_test
