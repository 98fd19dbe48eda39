#include "tests/support/MovieCorpus.h"

#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace zr::test {

namespace {

using Arguments = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Widths at which a converter writing tight rows runs past the buffer, and the 360x640 phone
// movie that showed it; heights kept small where the width is what matters.
struct Size {
    int width;
    int height;
};
constexpr Size kWideSizes[] = {{200, 120}, {268, 150}, {360, 640}, {1080, 96}};

struct Recipe {
    Recipe(CorpusMovie movie, Arguments arguments, bool toPipe = false,
           std::function<void(Bytes&)> mend = {})
        : movie(std::move(movie)), arguments(std::move(arguments)), toPipe(toPipe),
          mend(std::move(mend)) {}

    CorpusMovie movie;
    Arguments arguments;              // inputs and encoders, before the output; none: mend writes
    bool toPipe;                      // written to a pipe, so no duration goes back in the header
    std::function<void(Bytes&)> mend; // changes the bytes ffmpeg wrote
};

Arguments Pattern(int width, int height, int rate, double seconds) {
    std::ostringstream source;
    source << "testsrc=size=" << width << "x" << height << ":rate=" << rate
           << ":duration=" << seconds;
    return {"-f", "lavfi", "-i", source.str()};
}

Arguments Tone(int rate, double seconds) {
    std::ostringstream source;
    source << "sine=frequency=440:sample_rate=" << rate << ":duration=" << seconds;
    return {"-f", "lavfi", "-i", source.str()};
}

constexpr auto& Join = zr::test::Joined<std::string>;

Arguments H264() {
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast"};
}

void PutBig32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    }
}

// Writes the 3 by 3 display matrix of the first track header.
void SetTrackMatrix(Bytes& bytes, const uint32_t (&values)[9]) {
    static const uint8_t kTag[] = {'t', 'k', 'h', 'd'};
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(kTag), std::end(kTag));
    ASSERT_NE(found, bytes.end());
    const size_t box = size_t(found - bytes.begin()) - 4;
    const size_t matrix = box + (bytes[box + 8] == 1 ? 60 : 48);
    ASSERT_LE(matrix + 36, bytes.size());
    for (int i = 0; i < 9; ++i) {
        PutBig32(bytes, matrix + size_t(4 * i), values[i]);
    }
}

// A phone held upright: the track header's matrix turns the picture a quarter clockwise
// (ffprobe: rotation -90).
void TurnQuarter(Bytes& bytes) {
    SetTrackMatrix(bytes, {0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000});
}

// A second of narrowband speech as phones record it: the file magic, then fifty 20 ms frames of the
// 12.2 kbit/s mode (a header byte and 31 bytes of coded speech each, any bits of which decode).
// The ffmpeg program has no encoder for it, so the bytes are written here.
void WriteSpeech(Bytes& bytes) {
    static const char kMagic[] = "#!AMR\n";
    bytes.assign(kMagic, kMagic + 6);
    uint32_t noise = 7;
    for (int frame = 0; frame < 50; ++frame) {
        bytes.push_back(0x3C);
        for (int i = 0; i < 31; ++i) {
            noise = noise * 1103515245u + 12345u;
            bytes.push_back(uint8_t(noise >> 16));
        }
    }
}

uint32_t Big32(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = value << 8 | bytes[at + size_t(i)];
    }
    return value;
}

// The start of the first box of the type.
size_t FindBox(const Bytes& bytes, const char (&type)[5]) {
    const auto found = std::search(bytes.begin(), bytes.end(), type, type + 4);
    return found == bytes.end() ? bytes.size() : size_t(found - bytes.begin()) - 4;
}

// The last picture stays a second and a half longer, as phone movies that stop recording on a
// still scene have it: its sample lasts longer and every duration of the movie grows with it
// (version 0 boxes, no edit list).
void LengthenLastFrame(Bytes& bytes) {
    const size_t movie = FindBox(bytes, "mvhd");
    const size_t track = FindBox(bytes, "tkhd");
    const size_t media = FindBox(bytes, "mdhd");
    const size_t times = FindBox(bytes, "stts");
    ASSERT_LT(std::max({movie, track, media, times}) + 32, bytes.size());
    const uint32_t movieScale = Big32(bytes, movie + 20);
    const uint32_t mediaScale = Big32(bytes, media + 20);
    const size_t last = times + 16 + 8 * size_t(Big32(bytes, times + 12) - 1);
    ASSERT_LT(last + 8, bytes.size());
    ASSERT_EQ(1u, Big32(bytes, last)) << "the last entry is one sample";
    const auto lengthen = [&](size_t at, uint32_t scale) {
        PutBig32(bytes, at, Big32(bytes, at) + scale * 3 / 2);
    };
    lengthen(movie + 24, movieScale);
    lengthen(track + 28, movieScale);
    lengthen(media + 24, mediaScale);
    lengthen(last + 4, mediaScale);
}

// A burst of noise in the middle, as a bad join or a damaged sector leaves.
void Damage(Bytes& bytes) {
    ASSERT_GT(bytes.size(), 4000u);
    const size_t at = bytes.size() * 2 / 5;
    for (size_t i = 0; i < 300; ++i) {
        bytes[at + i] = uint8_t(0x55 ^ (i * 37));
    }
}

// An ID3v1 tag after the APEv2 tag the muxer wrote, as taggers leave it: the demuxer no longer
// finds the APE tag at the end and reads it as one more block, which it cannot.
void AppendId3v1(Bytes& bytes) {
    Bytes tag(128, 0);
    const std::string title = "TAGTone";
    std::copy(title.begin(), title.end(), tag.begin());
    tag.back() = 0xFF; // no genre
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

// Sound that must come out whole: AAC muxed into MPEG-TS with many frames to a PES packet (the
// stream's measured length ends at the last packet's time stamp, well before its sound), MP2 in
// an MPEG program stream (its measured length ends a frame early), a WavPack file with tags after
// its last block, and two sound tracks neither (then the second) marked default.
void AddWholeSoundRecipes(std::vector<Recipe>& r) {
    r.push_back({{"aac-pes.ts", "sound-whole", 160, 90, true},
                 Join({Pattern(160, 90, 10, 8.5),
                       Tone(44100, 8.5),
                       H264(),
                       {"-c:a", "aac", "-f", "mpegts", "-pes_payload_size", "8000"}})});
    r.push_back({{"mp2.vob", "sound-whole", 0, 0, true},
                 Join({Tone(44100, 3), {"-c:a", "mp2", "-f", "vob"}})});
    r.push_back(
        {{"tagged.wv", "tag-after", 0, 0, true},
         Join({Tone(44100, 2.13),
               {"-c:a", "wavpack", "-metadata", "title=Tone", "-metadata", "artist=Someone"}}),
         false,
         AppendId3v1});
    const Arguments twoSounds =
        Join({Tone(48000, 1),
              {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=2"},
              Pattern(160, 90, 10, 2),
              {"-map", "0:a", "-map", "1:a", "-map", "2:v", "-c:a:0", "ac3", "-ac:a:0", "6",
               "-c:a:1", "aac", "-ac:a:1", "2"},
              H264()});
    r.push_back({{"two-sounds.mkv", "two-sounds", 160, 90, true},
                 Join({twoSounds, {"-disposition:a", "0"}})});
    r.push_back({{"two-sounds-second.mkv", "two-sounds", 160, 90, true},
                 Join({twoSounds, {"-disposition:a:0", "0", "-disposition:a:1", "default"}})});
}

// A front camera's picture: the matrix [0 1; 1 0] shows it transposed, a quarter turn and a
// mirror (ffprobe: rotation -90).
void Transpose(Bytes& bytes) {
    SetTrackMatrix(bytes, {0, 0x10000, 0, 0x10000, 0, 0, 0, 0, 0x40000000});
}

// Every frame of an IVF file stamped 0, and the header's frame count 0 with `uncounted`, as
// some encoders write them.
void StampIvfZero(Bytes& bytes, bool uncounted) {
    ASSERT_GE(bytes.size(), 32u);
    const size_t header = size_t(bytes[6]) | size_t(bytes[7]) << 8;
    if (uncounted) {
        std::fill_n(bytes.begin() + 24, 4, 0);
    }
    for (size_t at = header; at + 12 <= bytes.size();) {
        const size_t size = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8 |
                            size_t(bytes[at + 2]) << 16 | size_t(bytes[at + 3]) << 24;
        std::fill_n(bytes.begin() + std::ptrdiff_t(at + 4), 8, 0);
        at += 12 + size;
    }
}

std::vector<Recipe> Recipes() {
    std::vector<Recipe> r;
    for (const Size size : kWideSizes) {
        const std::string name =
            "wide" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".mp4";
        r.push_back({{name, "width", size.width, size.height},
                     Join({Pattern(size.width, size.height, 10, 0.5), H264()})});
    }
    r.push_back({{"odd75x51.avi", "odd", 75, 51, true},
                 Join({Pattern(75, 51, 12, 1),
                       Tone(22050, 1),
                       {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}})});
    r.push_back({{"rotated.mp4", "rotation", 160, 90, false, true, -90},
                 Join({Pattern(160, 90, 10, 1), H264()}),
                 false,
                 TurnQuarter});
    r.push_back({{"sar2to1.mp4", "aspect", 160, 90},
                 Join({Pattern(160, 90, 10, 1), H264(), {"-vf", "setsar=2/1"}})});
    // Nine frames a tenth of a second apart, then a last one at 2.5 s shown for 1.6 s.
    r.push_back({{"vfr.mp4", "vfr", 160, 90},
                 Join({Pattern(160, 90, 10, 1),
                       H264(),
                       {"-vf", "setpts='if(eq(N,9),25,N)/10/TB'", "-fps_mode", "passthrough",
                        "-use_editlist", "0"}}),
                 false,
                 LengthenLastFrame});
    r.push_back({{"bt709.mp4", "bt709", 1280, 720},
                 Join({Pattern(1280, 720, 10, 0.3),
                       H264(),
                       {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709",
                        "-color_primaries", "bt709", "-color_trc", "bt709"}})});
    r.push_back(
        {{"browser.webm", "no-duration", 160, 90, true, false},
         Join({Pattern(160, 90, 10, 2),
               Tone(48000, 2),
               {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus", "-f", "webm"}}),
         true});
    r.push_back({{"annexb.mkv", "no-duration", 160, 90, false, false},
                 Join({Pattern(160, 90, 10, 2), H264(), {"-f", "matroska"}}),
                 true});
    r.push_back({{"program.mpg", "no-duration", 160, 96, true, false},
                 Join({Pattern(160, 96, 25, 2),
                       Tone(48000, 2),
                       {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}})});
    r.push_back({{"raw.mpv", "no-duration", 160, 96, false, false},
                 Join({Pattern(160, 96, 25, 2), {"-c:v", "mpeg2video", "-f", "mpeg2video"}})});
    r.push_back(
        {{"preskip.opus", "opus", 0, 0, true}, Join({Tone(48000, 1.5), {"-c:a", "libopus"}})});
    r.push_back({{"damaged.mp3", "damaged", 0, 0, true},
                 Join({Tone(44100, 3), {"-c:a", "libmp3lame"}}),
                 false,
                 Damage});
    r.push_back({{"short-sound.mp4", "short-sound", 160, 90, true},
                 Join({Pattern(160, 90, 10, 2), Tone(44100, 1.2), H264(), {"-c:a", "aac"}})});
    // AAC alone, whose last frame's padding decodes past the length the header gives.
    r.push_back({{"tone.m4a", "padding", 0, 0, true}, Join({Tone(44100, 1.2), {"-c:a", "aac"}})});
    r.push_back({{"stereo48k.mov", "padding", 0, 0, true},
                 Join({Tone(48000, 0.7), {"-c:a", "aac", "-ac", "2"}})});
    r.push_back({{"ten.wav", "tiny", 0, 0, true},
                 Join({Tone(8000, 1), {"-af", "atrim=end_sample=10", "-c:a", "pcm_s16le"}})});
    // Formats beyond the usual few.
    r.push_back({{"tone.aac", "format", 0, 0, true}, Join({Tone(44100, 1), {"-c:a", "aac"}})});
    r.push_back({{"tone.ac3", "format", 0, 0, true}, Join({Tone(48000, 1), {"-c:a", "ac3"}})});
    r.push_back({{"tone.wv", "format", 0, 0, true}, Join({Tone(44100, 1), {"-c:a", "wavpack"}})});
    r.push_back({{"speech.amr", "format", 0, 0, true}, {}, false, WriteSpeech});
    r.push_back({{"movie.mxf", "format", 720, 576, true},
                 Join({Pattern(720, 576, 25, 0.4),
                       Tone(48000, 0.4),
                       {"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le"}})});
    r.push_back({{"movie.rm", "format", 160, 96, true},
                 Join({Pattern(160, 96, 10, 1), Tone(44100, 1), {"-c:v", "rv10", "-c:a", "ac3"}})});
    r.push_back(
        {{"animated.gif", "format", 64, 48}, Join({Pattern(64, 48, 5, 1), {"-c:v", "gif"}})});
    // Animations of an odd size: even delays, and three short frames with a long one after.
    r.push_back(
        {{"even75x51.gif", "gif", 75, 51}, Join({Pattern(75, 51, 10, 0.8), {"-c:v", "gif"}})});
    r.push_back({{"delays75x51.gif", "gif", 75, 51},
                 Join({Pattern(75, 51, 10, 1),
                       {"-vf", "setpts='if(gte(N,3),N+10,N)/10/TB'", "-fps_mode", "passthrough",
                        "-c:v", "gif"}})});
    r.push_back({{"still.gif", "gif-still", 40, 30},
                 Join({Pattern(40, 30, 10, 1), {"-frames:v", "1", "-c:v", "gif"}})});
    AddWholeSoundRecipes(r);
    // Streams whose times are counted, not read: raw streams without time stamps, a raw MPEG
    // video whose duration the libraries guess from its bit rate, IVF stamped 0 throughout.
    r.push_back({{"raw.h264", "raw", 160, 96, false, false},
                 Join({Pattern(160, 96, 25, 2), H264(), {"-f", "h264"}})});
    r.push_back({{"raw.hevc", "raw", 160, 96, false, false},
                 Join({Pattern(160, 96, 25, 2),
                       {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params", "log-level=error",
                        "-f", "hevc"}})});
    r.push_back({{"raw.m1v", "raw", 160, 96, false, false},
                 Join({Pattern(160, 96, 25, 4), {"-c:v", "mpeg1video", "-f", "mpeg1video"}})});
    const Arguments vp9 = {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-f", "ivf"};
    r.push_back({{"zero.ivf", "raw", 160, 96, false, false},
                 Join({Pattern(160, 96, 25, 2), vp9}),
                 false,
                 [](Bytes& bytes) { StampIvfZero(bytes, true); }});
    r.push_back({{"zero-counted.ivf", "raw", 160, 96},
                 Join({Pattern(160, 96, 25, 2), vp9}),
                 false,
                 [](Bytes& bytes) { StampIvfZero(bytes, false); }});
    // Counted streams of other shapes: key frames in the middle of raw H.264 and HEVC, a raw
    // MPEG video with B-frames, IVF stamped 0 at its header's rate of 1000 frames a second.
    r.push_back({{"keys.h264", "counted", 96, 64, false, false},
                 Join({Pattern(96, 64, 25, 3), H264(), {"-g", "12", "-f", "h264"}})});
    r.push_back({{"keys.hevc", "counted", 96, 64, false, false},
                 Join({Pattern(96, 64, 25, 3),
                       {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params",
                        "keyint=12:min-keyint=12:log-level=error", "-f", "hevc"}})});
    r.push_back({{"bframes.m1v", "counted", 96, 64, false, false},
                 Join({Pattern(96, 64, 25, 3),
                       {"-c:v", "mpeg1video", "-bf", "2", "-g", "12", "-f", "mpeg1video"}})});
    r.push_back({{"ms.ivf", "counted", 96, 64},
                 Join({Pattern(96, 64, 1000, 0.3), vp9}),
                 false,
                 [](Bytes& bytes) { StampIvfZero(bytes, false); }});
    // Transport streams sought by bytes, key frames 0.48 s apart.
    r.push_back({{"mpeg4.ts", "keyframes", 640, 360},
                 Join({Pattern(640, 360, 25, 2), {"-c:v", "mpeg4", "-g", "12", "-f", "mpegts"}})});
    r.push_back({{"hevc.ts", "keyframes", 320, 180},
                 Join({Pattern(320, 180, 25, 2),
                       {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params",
                        "keyint=12:min-keyint=12:log-level=error", "-f", "mpegts"}})});
    r.push_back({{"transposed.mp4", "mirror", 160, 90, false, true, -90},
                 Join({Pattern(160, 90, 10, 1), H264()}),
                 false,
                 Transpose});
    // A picture far wider than high, which ports of other shapes stretch far.
    r.push_back({{"flat268x2.avi", "flat", 268, 2},
                 Join({Pattern(268, 2, 10, 0.5), {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}})});
    // Pictures that decode slower than the movie lasts.
    r.push_back(
        {{"large-short.mp4", "late-first", 2560, 1440, true},
         Join({Pattern(2560, 1440, 25, 0.33), Tone(44100, 0.33), H264(), {"-c:a", "aac"}})});
    r.push_back({{"one-frame.mp4", "one-frame", 1280, 720, true},
                 Join({Pattern(1280, 720, 25, 0.04), Tone(44100, 0.04), H264(), {"-c:a", "aac"}})});
    return r;
}

// Every width from 1 to 64, with heights that are odd now and then: H.264 where the size
// allows it, Motion JPEG otherwise.
std::vector<CorpusMovie> NarrowMovies() {
    std::vector<CorpusMovie> narrow;
    for (int width = 1; width <= 64; ++width) {
        const int height = (width * 7) % 13 + 3;
        const bool h264 = width % 2 == 0 && height % 2 == 0;
        narrow.push_back(
            {"narrow" + std::to_string(width) + (h264 ? ".mp4" : ".avi"), "width", width, height});
    }
    return narrow;
}

// One ffmpeg run writes them all.
bool MakeNarrow(const std::filesystem::path& folder) {
    Arguments arguments = Pattern(64, 32, 10, 0.2);
    for (const auto& movie : NarrowMovies()) {
        const Arguments codec = movie.name.ends_with(".mp4")
                                    ? H264()
                                    : Arguments{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"};
        arguments.insert(arguments.end(),
                         {"-s", std::to_string(movie.width) + "x" + std::to_string(movie.height)});
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back((folder / movie.name).string());
    }
    return runFfmpeg(arguments);
}

bool Make(const Recipe& recipe, const std::filesystem::path& path) {
    Arguments arguments = recipe.arguments;
    std::string written;
    if (recipe.toPipe) {
        arguments.push_back("-");
        written = ffmpegOutput(arguments);
        if (written.empty()) {
            return false;
        }
    } else if (!arguments.empty()) {
        arguments.push_back(path.string());
        if (!runFfmpeg(arguments)) {
            return false;
        }
        if (!recipe.mend) {
            return true;
        }
        std::ifstream in(path, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    Bytes bytes(written.begin(), written.end());
    if (recipe.mend) {
        recipe.mend(bytes);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<std::string> MakeAll(const std::filesystem::path& folder, bool& whole) {
    std::vector<std::string> made;
    for (const auto& recipe : Recipes()) {
        if (Make(recipe, folder / recipe.movie.name)) {
            made.push_back(recipe.movie.name);
        } else {
            ADD_FAILURE() << "ffmpeg could not make " << recipe.movie.name;
            whole = false;
        }
    }
    if (!MakeNarrow(folder)) {
        ADD_FAILURE() << "ffmpeg could not make the narrow movies";
        whole = false;
        return made;
    }
    for (const auto& movie : NarrowMovies()) {
        made.push_back(movie.name);
    }
    return made;
}

const MadeFiles& Made() {
    static const MadeFiles made = madeOnce("movie-corpus", ZR_MOVIE_CORPUS_KEY, MakeAll);
    return made;
}

} // namespace

const std::vector<CorpusMovie>& movieCorpus() {
    static const std::vector<CorpusMovie> corpus = [] {
        std::vector<CorpusMovie> all = NarrowMovies();
        for (const auto& recipe : Recipes()) {
            all.push_back(recipe.movie);
        }
        std::vector<CorpusMovie> made;
        for (const auto& name : Made().names) {
            const auto movie = std::find_if(all.begin(), all.end(),
                                            [&](const CorpusMovie& m) { return m.name == name; });
            if (movie != all.end()) {
                made.push_back(*movie);
            }
        }
        return made;
    }();
    return corpus;
}

std::filesystem::path movieCorpusFolder() {
    return Made().folder;
}

std::filesystem::path corpusMoviePath(const std::string& name) {
    return movieCorpusFolder() / name;
}

std::vector<CorpusMovie> corpusMovies(const std::string& shape) {
    std::vector<CorpusMovie> movies;
    for (const auto& movie : movieCorpus()) {
        if (movie.shape == shape) {
            movies.push_back(movie);
        }
    }
    return movies;
}

} // namespace zr::test
