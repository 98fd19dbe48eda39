// Movie and sound files opened through the movie wrapper, against what ffprobe and ffmpeg read.

#include "MovieFiles.h"

#include "media/ZR_Movie.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;

// Spells a four-character code as text, highest byte first; each shift moves one byte to the
// bottom and the char cast keeps it, so 0x76696465 becomes "vide".
std::string Tag(uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        text[size_t(i)] = char(code >> (24 - 8 * i));
    }
    return text;
}

// Reads one ffprobe entry as a number, or -1 when the key is absent; atof gives 0 for text it
// cannot parse, such as "N/A".
double Number(const std::map<std::string, std::string>& entries, const std::string& key) {
    const auto found = entries.find(key);
    return found == entries.end() ? -1 : std::atof(found->second.c_str());
}

// Turns an ffprobe fraction into a number: "30000/1001" gives about 29.97, and a bare "25" is
// divided by 1. A zero denominator, as in "0/0", gives 0 instead of dividing by zero.
double Rate(const std::string& fraction) {
    const auto slash = fraction.find('/');
    const double den = slash == std::string::npos ? 1 : std::atof(fraction.c_str() + slash + 1);
    return den == 0 ? 0 : std::atof(fraction.c_str()) / den;
}

// ffprobe's entries of the format and of the first video and first sound stream, from one
// probe: each is a process start.
test::ProbedSections ProbeAll(const std::string& path) {
    return test::probeSections(
        test::ffprobeOutput({"-of", "default", "-show_entries", "stream:format", path}));
}

// Every made movie must open, and its tracks, time scale, duration, size, codec descriptions and
// sound format must match both its recipe and ffprobe's reading of the same file.
TEST(MovieFile, EveryTestMovieOpensWithTheTracksFfprobeReports) {
    for (const auto& file : MovieFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = MoviePath(file.name);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str()));
        std::vector<std::string> handlers;
        // Handler types are compared as text in track order, so a missing, extra or swapped track
        // fails.
        for (const auto& track : movie.movie->av->Tracks()) {
            handlers.push_back(Tag(track.handlerType));
        }
        EXPECT_EQ(std::vector<std::string>(file.handlers.begin(), file.handlers.end()), handlers);
        // Movie times are counted in 600ths of a second, so ffprobe's duration in seconds times
        // 600 must match within 30 units, a twentieth of a second.
        EXPECT_EQ(600, movie.GetTimeScale());
        const test::ProbedSections probed = ProbeAll(path);
        const double seconds = Number(probed.format, "duration");
        EXPECT_NEAR(seconds * 600, movie.GetDuration(), 30);

        const auto& video = probed.video;
        // Both start at -1, so a size the movie never wrote shows up as a mismatch.
        int width = -1;
        int height = -1;
        movie.GetSize(&width, &height);
        // Without a video stream the movie must report a 0 by 0 size.
        EXPECT_EQ(video.empty() ? 0 : Number(video, "width"), width);
        EXPECT_EQ(video.empty() ? 0 : Number(video, "height"), height);
        EXPECT_EQ(!video.empty(), movie.HasVideo());
        ImageDescription image{};
        char name[32];
        if (file.videoType) {
            ASSERT_TRUE(movie.GetVideoDescription(&image));
            EXPECT_EQ(86, image.idSize);
            EXPECT_EQ(file.videoType, Tag(image.cType));
            EXPECT_EQ(width, image.width);
            EXPECT_EQ(height, image.height);
            ASSERT_TRUE(movie.GetVideoCodecName(name));
            // image.name is a length-prefixed string: its first byte holds the count and the
            // characters follow, so it is rebuilt from those bytes and must equal the codec name
            // call's text.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(image.name + 1), image.name[0]), name);
            // Within half a frame per second of ffprobe's average rate.
            EXPECT_NEAR(Rate(video.at("avg_frame_rate")), movie.GetFrameRate(), 0.5);
        }
        // When ffprobe finds no video, both description calls fail, yet the name call still writes
        // "N.A" into the buffer, and the frame rate is 0.
        if (video.empty()) {
            EXPECT_FALSE(movie.GetVideoDescription(&image));
            EXPECT_FALSE(movie.GetVideoCodecName(name));
            EXPECT_STREQ("N.A", name);
            EXPECT_EQ(0, movie.GetFrameRate());
        }

        const auto& audio = probed.audio;
        EXPECT_EQ(!audio.empty(), movie.HasSound());
        SoundDescription sound{};
        char soundName[256];
        // A file with no sound checks the failing calls and the "N.A" name, then skips to the next
        // file.
        if (audio.empty()) {
            EXPECT_FALSE(movie.GetSoundDescription(&sound));
            EXPECT_FALSE(movie.GetSoundCodecName(soundName));
            EXPECT_STREQ("N.A", soundName);
            continue;
        }
        ASSERT_TRUE(movie.GetSoundDescription(&sound));
        EXPECT_EQ(36, sound.descSize);
        EXPECT_EQ(file.soundFormat, Tag(sound.dataFormat));
        EXPECT_EQ(Number(audio, "channels"), sound.numChannels);
        // sampleRate holds a 16.16 fixed-point value, so shifting out the 16 fraction bits leaves
        // the whole rate: 44100 << 16 becomes 44100 again.
        EXPECT_EQ(Number(audio, "sample_rate"), sound.sampleRate >> 16);
        ASSERT_TRUE(movie.GetSoundCodecName(soundName));
        EXPECT_EQ(audio.at("codec_long_name"), soundName);
    }
}

// An MPEG system stream is read as a single track, as its recipe's one "MPEG" handler says, whose
// description gives the picture size but a codec type of 0 and the name "MPEG".
TEST(MovieFile, AnMpegSystemStreamIsOneMpegTrackOfTheMovieBox) {
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("mpeg1.mpg").c_str()));
    ImageDescription image{};
    ASSERT_TRUE(movie.GetVideoDescription(&image));
    EXPECT_EQ(352, image.width);
    EXPECT_EQ(240, image.height);
    EXPECT_EQ(0, image.cType);
    char name[32];
    ASSERT_TRUE(movie.GetVideoCodecName(name));
    EXPECT_STREQ("MPEG", name);
    EXPECT_TRUE(movie.HasVideo());
    EXPECT_FALSE(movie.HasSound());
    EXPECT_NEAR(25.0, movie.GetFrameRate(), 0.01);
}

// The length argument counts the terminating null. With 4, "AAC" and its null fill exactly 4 bytes
// and bytes 4 to 7 keep their 'x'. With 2, one character and the null fit. An unopened movie still
// writes "N.A" cut to fit, which in 3 bytes is "N.".
TEST(MovieFile, CodecNamesStayInsideTheCallersBuffer) {
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("h264_aac.mp4").c_str()));
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(movie.GetSoundCodecName(buffer, 4));
    EXPECT_STREQ("AAC", buffer);
    EXPECT_EQ(std::string(4, 'x'), std::string(buffer + 4, 4));
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(movie.GetVideoCodecName(buffer, 2));
    EXPECT_EQ(1u, std::strlen(buffer));
    EXPECT_EQ(std::string(6, 'x'), std::string(buffer + 2, 6));
    CZR_Movie none;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(none.GetSoundCodecName(buffer, 3));
    EXPECT_EQ("N.", std::string(buffer));
}

// A still image opens as a movie but reports neither video nor sound, its sound codec name is
// "N.A", and reading sound returns null.
TEST(MovieFile, StillsHaveNeitherVideoNorSound) {
    test::TempDir dir("still");
    // A one-pixel BMP, bottom-up, 24 bits.
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                 0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 1,  2, 3, 0};
    const auto path = dir.path() / "dot.bmp";
    ASSERT_TRUE(test::writeFile(path, std::string(reinterpret_cast<const char*>(bmp), sizeof bmp)));
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    EXPECT_FALSE(movie.HasVideo());
    EXPECT_FALSE(movie.HasSound());
    char name[32];
    EXPECT_FALSE(movie.GetSoundCodecName(name));
    EXPECT_STREQ("N.A", name);
    long size = 0;
    EXPECT_EQ(nullptr, movie.ReadSoundChunk(0, 0, &size, nullptr));
}

// The first fraction of a file's bytes, rounded down: 0.5 of 1001 bytes gives 500.
std::string Head(const std::string& path, double fraction) {
    const std::string bytes = test::readFile(path);
    return bytes.substr(0, size_t(double(bytes.size()) * fraction));
}

// Text, truncated media, lists pointing at files that do open, noise behind a container header, an
// empty file, a picture wider than the limit, and a named pipe must all fail to open.
TEST(MovieFile, HostileAndForeignFilesDoNotOpen) {
    MovieFiles();
    test::TempDir dir("hostile");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=16400x8:rate=1:duration=1",
                                 "-c:v", "ffv1", (dir.path() / "wide.mkv").string()}));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"movie.swf", std::string("FWS\x06\x20\0\0\0", 8) + std::string(24, '\0')},
        {"movie.mov", std::string("CWS\x0a\x20\0\0\0x\x9c", 10)},
        {"notes.txt", "a movie? no.\n"},
        {"playlist.ffconcat", "ffconcat version 1.0\nfile '" + MoviePath("tone.wav") + "'\n"},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + MoviePath("tone.mp3") +
                          "\n#EXT-X-ENDLIST\n"},
        {"half.mp4", Head(MoviePath("h264_aac.mp4"), 0.5)},
        {"noise.avi", "RIFF\x10\0\0\0AVI LIST" + std::string(300, '\x7f')},
        {"empty.wav", ""},
    };
    for (const auto& c : cases) {
        const auto path = dir.path() / c.name;
        ASSERT_TRUE(test::writeFile(path, c.bytes));
        CZR_Movie movie;
        EXPECT_FALSE(movie.OpenFile(path.c_str())) << c.name;
    }
    CZR_Movie movie;
    EXPECT_FALSE(movie.OpenFile((dir.path() / "wide.mkv").c_str())) << "picture past the limit";
    const auto fifo = dir.path() / "pipe.wav";
    // The pipe gets no writer; the open must fail rather than read it as a sound file.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(movie.OpenFile(fifo.c_str())) << "a pipe";
}

// Each file has one byte in every 97 flipped by XOR with 0x5a, from its first third on. The
// scrambled bytes are written as they are and also cut to four fifths. Whatever still opens is
// then decoded at several times and its sound read; the test only asks that nothing crashes.
TEST(MovieFile, DamagedMoviesOpenOrNotButNeverCrash) {
    MovieFiles();
    test::TempDir dir("damaged");
    for (const char* name : {"h264_aac.mp4", "mjpeg_pcm.avi", "video_only.mkv", "tone.mp3"}) {
        std::string bytes = test::readFile(MoviePath(name));
        for (size_t at = bytes.size() / 3; at < bytes.size(); at += 97) {
            bytes[at] = char(bytes[at] ^ 0x5a);
        }
        for (const auto& [suffix, content] :
             {std::pair{"scrambled", bytes}, {"cut", bytes.substr(0, bytes.size() * 4 / 5)}}) {
            const auto path = dir.path() / (std::string(suffix) + "-" + name);
            ASSERT_TRUE(test::writeFile(path, content));
            CZR_Movie movie;
            if (!movie.OpenFile(path.c_str())) {
                continue;
            }
            // Times in 600ths of a second, plus the movie's own end, which lies past its last
            // frame's start.
            for (TimeValue time : {0, 300, 600, 1100, movie.GetDuration()}) {
                CZR_Image image;
                (void)movie.GetFrameImage(time, &image, nullptr, 24);
            }
            if (movie.PrepareSoundExport(nullptr)) {
                long size = 0;
                // ReadSoundChunk returns a new[] buffer that the caller frees; delete[] on null
                // does nothing.
                delete[] movie.ReadSoundChunk(0, 0, &size, nullptr);
            }
        }
    }
}

// The frame ffmpeg decodes as the `index`th of the file, as RGB bytes.
std::string FfmpegFrame(const std::string& path, int index) {
    return test::ffmpegOutput({"-i", path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

// Every frame ffmpeg decodes, as decoded (none repeated or dropped), as RGB one after the other:
// one run for a whole short movie.
std::string FfmpegFrames(const std::string& path) {
    return test::ffmpegOutput(
        {"-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

// Largest per-byte difference between ffmpeg's RGB bytes and the frame's pixels; b must hold at
// least a.size() bytes.
int LargestDifference(const std::string& a, const unsigned char* b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int(uint8_t(a[i])) - int(b[i])));
    }
    return largest;
}

// At each time, the movie's 24-bit frame must be within 3 per channel of the frame ffmpeg decodes
// there, and the movie's time must become that time.
TEST(MovieFile, TheFrameAtATimeIsTheFrameFfmpegDecodes) {
    MovieFiles();
    const struct {
        const char* name;
        double rate;
    } movies[] = {{"h264_aac.mp4", 25}, {"mjpeg_pcm.avi", 10}, {"video_only.mkv", 30}};
    for (const auto& m : movies) {
        const std::string path = MoviePath(m.name);
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(path.c_str())) << m.name;
        int width = 0;
        int height = 0;
        movie.GetSize(&width, &height);
        // RGB takes 3 bytes a pixel: 160 by 120 gives 57600 bytes a frame.
        const size_t frameBytes = size_t(width) * size_t(height) * 3;
        ASSERT_GT(frameBytes, 0u) << m.name;
        const std::string frames = FfmpegFrames(path);
        ASSERT_EQ(0u, frames.size() % frameBytes) << m.name;
        // Forward in steps, then back: both the decoding on and the seeking.
        for (TimeValue time : {0, 170, 300, 420, 590, 90}) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(time));
            // The frame shown at a time: 170/600 × 25 = 7.08 gives frame 7. The 1e-9 keeps a time
            // that lands exactly on a frame, such as 420 at 10 a second (7.0), from rounding down
            // to frame 6 through float error.
            const int index = int(std::floor(time / 600.0 * m.rate + 1e-9));
            const std::string expected =
                frames.substr(std::min(frames.size(), size_t(index) * frameBytes), frameBytes);
            CZR_Image image;
            ASSERT_TRUE(movie.GetFrameImage(time, &image, nullptr, 24));
            ASSERT_EQ(expected.size(), size_t(image.size));
            EXPECT_LE(LargestDifference(expected, image.pixels), 3);
            EXPECT_EQ(time, movie.GetTime());
        }
    }
}

TEST(MovieFile, TheCurrentFrameDrawsIntoAPortAtTheMovieBox) {
    MovieFiles();
    const std::string path = MoviePath("mjpeg_pcm.avi");
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    // 600 × 5 / 10 = 300, half a second, which at this file's 10 frames a second is frame 5, the
    // one ffmpeg is asked for.
    movie.SetTime(600 * 5 / 10);
    const std::string expected = FfmpegFrame(path, 5);
    GWorldPtr port;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&port, 32, tb::MakeRect(0, 0, 100, 70)));
    // The loop reads the box as 96 by 64 pixels from column 4, row 6, the movie's own size, so the
    // frame is drawn unscaled.
    const Rect box = tb::MakeRect(4, 6, 96, 64);
    ASSERT_TRUE(movie.DrawToGWorld(&port, &box));
    const uint8_t* base = tb::GetPixBaseAddr(port);
    const long rowBytes = tb::GetPixRowBytes(port);
    int largest = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // Each pixel of the 32-bit port takes 4 bytes: the first must be 255 and the next
            // three are compared with ffmpeg's red, green and blue.
            const uint8_t* pixel = base + (y + 6) * rowBytes + (x + 4) * 4;
            EXPECT_EQ(255, pixel[0]);
            for (int c = 0; c < 3; ++c) {
                largest = std::max(
                    largest, std::abs(int(pixel[1 + c]) -
                                      int(uint8_t(expected[size_t(y * 96 + x) * 3 + size_t(c)]))));
            }
        }
    }
    EXPECT_LE(largest, 3);
    tb::DisposeGWorld(port);
}

// A sound-only file gives no frame image and no frame pixels; its 1.5-second tone lasts 1.5 × 600
// = 900 units.
TEST(MovieFile, SoundAloneHasNoFrame) {
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("tone.wav").c_str()));
    CZR_Image image;
    EXPECT_FALSE(movie.GetFrameImage(0, &image, nullptr, 24));
    EXPECT_EQ(0, movie.GetFramePixels(0, nullptr, nullptr));
    EXPECT_EQ(900, movie.GetDuration());
}

} // namespace
} // namespace zr::media_test
