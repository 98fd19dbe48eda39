#include "tests/support/MovieCorpus.h"

#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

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
    Arguments arguments;              // inputs and encoders, before the output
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

Arguments Join(std::initializer_list<Arguments> parts) {
    Arguments all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Arguments H264() {
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast"};
}

void PutBig32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    }
}

// A phone held upright: the track header's matrix turns the picture a quarter clockwise
// (ffprobe: rotation -90).
void TurnQuarter(Bytes& bytes) {
    static const uint8_t kTag[] = {'t', 'k', 'h', 'd'};
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(kTag), std::end(kTag));
    ASSERT_NE(found, bytes.end());
    const size_t box = size_t(found - bytes.begin()) - 4;
    const size_t matrix = box + (bytes[box + 8] == 1 ? 60 : 48);
    ASSERT_LE(matrix + 36, bytes.size());
    const uint32_t values[9] = {0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i) {
        PutBig32(bytes, matrix + size_t(4 * i), values[i]);
    }
}

// A burst of noise in the middle, as a bad join or a damaged sector leaves.
void Damage(Bytes& bytes) {
    ASSERT_GT(bytes.size(), 4000u);
    const size_t at = bytes.size() * 2 / 5;
    for (size_t i = 0; i < 300; ++i) {
        bytes[at + i] = uint8_t(0x55 ^ (i * 37));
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
    // Nine frames a tenth of a second apart, then one shown for a second and a half.
    r.push_back({{"vfr.mp4", "vfr", 160, 90},
                 Join({Pattern(160, 90, 10, 1),
                       H264(),
                       {"-vf", "setpts='if(eq(N,9),25,N)/10/TB'", "-fps_mode", "passthrough"}})});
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
    r.push_back({{"ten.wav", "tiny", 0, 0, true},
                 Join({Tone(8000, 1), {"-af", "atrim=end_sample=10", "-c:a", "pcm_s16le"}})});
    // Formats beyond the usual few.
    r.push_back({{"tone.aac", "format", 0, 0, true}, Join({Tone(44100, 1), {"-c:a", "aac"}})});
    r.push_back({{"tone.ac3", "format", 0, 0, true}, Join({Tone(48000, 1), {"-c:a", "ac3"}})});
    r.push_back({{"tone.wv", "format", 0, 0, true}, Join({Tone(44100, 1), {"-c:a", "wavpack"}})});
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
    return r;
}

// Every width from 1 to 64, with heights that are odd now and then: H.264 where the size
// allows it, Motion JPEG otherwise. One ffmpeg run writes them all.
void AddNarrow(std::vector<CorpusMovie>& made, const std::filesystem::path& folder) {
    Arguments arguments = Pattern(64, 32, 10, 0.2);
    std::vector<CorpusMovie> narrow;
    for (int width = 1; width <= 64; ++width) {
        const int height = (width * 7) % 13 + 3;
        const bool h264 = width % 2 == 0 && height % 2 == 0;
        CorpusMovie movie{"narrow" + std::to_string(width) + (h264 ? ".mp4" : ".avi"), "width",
                          width, height};
        const Arguments codec = h264 ? H264() : Arguments{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"};
        arguments.insert(arguments.end(),
                         {"-s", std::to_string(width) + "x" + std::to_string(height)});
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back((folder / movie.name).string());
        narrow.push_back(movie);
    }
    if (runFfmpeg(arguments)) {
        made.insert(made.end(), narrow.begin(), narrow.end());
    } else {
        ADD_FAILURE() << "ffmpeg could not make the narrow movies";
    }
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
    } else if (recipe.mend) {
        arguments.push_back(path.string());
        if (!runFfmpeg(arguments)) {
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        arguments.push_back(path.string());
        return runFfmpeg(arguments);
    }
    Bytes bytes(written.begin(), written.end());
    if (recipe.mend) {
        recipe.mend(bytes);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

TempDir& Folder() {
    static TempDir folder("movie-corpus");
    return folder;
}

} // namespace

const std::vector<CorpusMovie>& movieCorpus() {
    static const std::vector<CorpusMovie> corpus = [] {
        std::vector<CorpusMovie> made;
        for (const auto& recipe : Recipes()) {
            if (Make(recipe, Folder().path() / recipe.movie.name)) {
                made.push_back(recipe.movie);
            } else {
                ADD_FAILURE() << "ffmpeg could not make " << recipe.movie.name;
            }
        }
        AddNarrow(made, Folder().path());
        return made;
    }();
    return corpus;
}

std::filesystem::path movieCorpusFolder() {
    movieCorpus();
    return Folder().path();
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
