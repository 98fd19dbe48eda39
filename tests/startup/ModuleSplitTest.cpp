// The programs start without the codec libraries, Qt Multimedia, the sound server, libcurl, giflib
// or libtiff: those come with the movie engine and sound modules, loaded when a movie or its sound
// is first opened, with the first network transfer, and with the first GIF or TIFF picture read;
// when a module cannot be loaded, movie files fail to open instead of crashing the program.
// Every case runs in a child process, which starts with nothing loaded yet.

#include "platform/media/AudioOutput.h"
#include "platform/media/MovieEngine.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "platform/media/StillImage.h"
#include "platform/net/Http.h"
#include "platform/qt/QtBackend.h"
#include "platform/system/OwnModules.h"
#include "platform/toolbox/Backend.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <link.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zr::media;

// Libraries that only movies and sound need.
constexpr const char* kMovieLibraries[] = {"libavformat",   "libavcodec", "libswscale",
                                           "libswresample", "libavutil",  "libzr_movie_engine"};
// Loading any of these means the sound module was pulled in.
constexpr const char* kSoundLibraries[] = {"libQt6Multimedia", "libzr_qt_audio", "libpulse",
                                           "libpipewire"};

// libtiff and the compressors' libraries only it brings.
constexpr const char* kTiffLibraries[] = {"libtiff", "libLerc", "libjbig", "libwebp", "libdeflate"};

constexpr const char* kNetworkLibraries[] = {"libcurl", "libssl", "libnghttp2", "libgnutls"};

// Lists the path of every object mapped into this process, the program included, as the dynamic
// loader reports them.
std::vector<std::string> LoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // Returning 0 lets dl_iterate_phdr go on to the next object.
            return 0;
        },
        &names);
    return names;
}

bool Loaded(const char* library) {
    for (const std::string& name : LoadedLibraries()) {
        // A prefix of the file name, so a name without a version, such as libavcodec, matches a
        // loaded libavcodec.so.60.
        if (fs::path(name).filename().string().starts_with(library)) {
            return true;
        }
    }
    return false;
}

// Runs `body` in a child process; its failures are reported on stderr and make it exit 1.
void InChild(void (*body)()) {
    // Forking per case leaves the parent untouched, so a library one case loads can never show up
    // as loaded in a later case.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // _exit skips the child's copy of the exit handlers and static destructors, and HasFailure
        // sees only the failures recorded in this child.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A crash in the child arrives here as a signal rather than an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// A tenth of a second of 16-bit mono sound at 8 kHz, which only the movie engine opens.
std::vector<uint8_t> WaveBytes() {
    constexpr uint32_t kSamples = 800;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The size after the first 8 bytes: a 36-byte header rest plus 800 samples of 2 bytes, 36 +
    // 1600 = 1636.
    Put32(out, 36 + kSamples * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format block holds 16 bytes: format, channels, rate, byte rate, block size and bits.
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1);
    Put32(out, 8000);
    // Bytes per second: 8000 samples of 2 bytes each.
    Put32(out, 16000);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, kSamples * 2);
    for (uint32_t i = 0; i < kSamples; ++i) {
        // A sawtooth repeating every 40 samples, from 0 * 400 - 8000 = -8000 up to 39 * 400 - 8000
        // = 7600.
        Put16(out, uint16_t(int16_t((i % 40) * 400 - 8000)));
    }
    return out;
}

// A 3 x 2 picture of 24-bit pixels, which the still-picture readers open.
std::vector<uint8_t> BmpBytes() {
    // Three pixels of 3 bytes make 9 bytes, rounded up to 12 because BMP rows take whole multiples
    // of 4.
    constexpr uint32_t kRowBytes = 12; // 9 bytes of pixels padded to 4
    std::vector<uint8_t> out = {'B', 'M'};
    // The file size: a 54-byte header plus two 12-byte rows, 54 + 24 = 78.
    Put32(out, 54 + 2 * kRowBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, 3);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, 24);
    // These six zero words complete the 40-byte header, so the pixels start at offset 14 + 40 =
    // 54.
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    // Every byte is 0x80, which fills both the grey pixels and the row padding.
    out.resize(out.size() + 2 * kRowBytes, 0x80);
    return out;
}

fs::path WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void ExpectNoneLoaded(std::span<const char* const> libraries) {
    for (const char* library : libraries) {
        EXPECT_FALSE(Loaded(library)) << library << " is loaded";
    }
}

TEST(ModuleSplit, MoviesLoadTheEngineOnlyWhenAMovieFileOpens) {
    InChild([] {
        // Nothing needed for movies, sound or the network may be loaded before the first call.
        ExpectNoneLoaded(kMovieLibraries);
        ExpectNoneLoaded(kSoundLibraries);
        ExpectNoneLoaded(kNetworkLibraries);
        const std::vector<uint8_t> picture = BmpBytes();
        // A BMP opens through the movie functions and gets a frame without loading the engine.
        const auto still = NewMovieFromBytes(picture);
        ASSERT_TRUE(still);
        EXPECT_TRUE(EnsureMovieFrame(*still));
        ExpectNoneLoaded(kMovieLibraries);

        const std::vector<uint8_t> sound = WaveBytes();
        auto movie = NewMovieFromBytes(sound);
        ASSERT_TRUE(movie) << MovieEngineErrorForTesting();
        ASSERT_TRUE(movie->av);
        EXPECT_TRUE(movie->av->SoundTrack());
        EXPECT_GT(movie->duration, 0);
        // Only a file that needs the engine, such as this WAV, loads the engine and the codec
        // libraries.
        EXPECT_TRUE(Loaded("libzr_movie_engine"));
        EXPECT_TRUE(Loaded("libavformat"));
        // The engine's objects are destroyed by the module through the program's delete.
        movie.reset();
        // Opening and freeing a movie that has a sound track still loads no sound library.
        ExpectNoneLoaded(kSoundLibraries);
    });
}

TEST(ModuleSplit, PlayingAMovieRunsInTheModule) {
    InChild([] {
        const std::vector<uint8_t> sound = WaveBytes();
        auto movie = NewMovieFromBytes(sound);
        ASSERT_TRUE(movie) << MovieEngineErrorForTesting();
        // Playback state exists only between StartMovie and StopMovie, and the checks below follow
        // that order.
        StartMovie(*movie);
        ASSERT_TRUE(movie->playback);
        SetMovieTime(*movie, 10);
        MoviesTask(*movie);
        // Moving the time and running one MoviesTask pass must not mark the movie as stopped.
        EXPECT_EQ(movie->playStop, MovieStop::None);
        StopMovie(*movie);
        EXPECT_FALSE(movie->playback);
    });
}

// An 8 x 8 grey JPEG.
std::vector<uint8_t> JpegBytes() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // With the library's standard error manager, an error ends the process rather than returning
    // here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // With a null buffer, jpeg_mem_dest allocates the output with malloc, which is why std::free
    // releases it at the end.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // The same row is written on every line, so the picture is a grey ramp running from left to
    // right.
    uint8_t row[8] = {0, 32, 64, 96, 128, 160, 192, 224};
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

// One white pixel.
std::vector<uint8_t> GifBytes() {
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,    255, 255, 255, 0, 0,  0,
            ',', 0,   0,   0,   0,   1,   0, 1, 0, 0, 2,    2, 0x44, 1,   0,   0,   0, ';'};
}

// One grey pixel, uncompressed.
std::vector<uint8_t> TiffBytes() {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    const Entry entries[] = {{256, kShort, 1}, {257, kShort, 1}, {258, kShort, 8},
                             {259, kShort, 1}, {262, kShort, 1}, {273, kLong, 122},
                             {277, kShort, 1}, {278, kShort, 1}, {279, kLong, 1}};
    // A little-endian header with the value 42; the entry table starts at offset 8.
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put32(out, 8);
    Put16(out, uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        // Each entry holds one value, small enough to sit in the entry itself.
        Put32(out, 1);
        Put32(out, e.value); // a short sits in the low half
    }
    // A next-table offset of zero ends the table chain.
    Put32(out, 0);
    out.push_back(0x80); // at 8 + 2 + 9 * 12 + 4 = 122
    return out;
}

TEST(ModuleSplit, GifAndTiffLibrariesLoadWithTheFirstSuchPicture) {
    InChild([] {
        // Decoding JPEG and BMP loads neither libgif nor libtiff.
        ExpectNoneLoaded(kTiffLibraries);
        EXPECT_FALSE(Loaded("libgif"));
        StillImage image;
        ASSERT_TRUE(DecodeStillImage(JpegBytes(), &image));
        EXPECT_EQ(8, image.width);
        ASSERT_TRUE(DecodeStillImage(BmpBytes(), &image));
        ExpectNoneLoaded(kTiffLibraries);
        EXPECT_FALSE(Loaded("libgif"));

        // The first GIF loads libgif but still leaves libtiff and its compressor libraries
        // unloaded.
        ASSERT_TRUE(DecodeStillImage(GifBytes(), &image));
        EXPECT_EQ(255, image.Rgba()[0]);
        EXPECT_TRUE(Loaded("libgif"));
        ExpectNoneLoaded(kTiffLibraries);

        ASSERT_TRUE(DecodeStillImage(TiffBytes(), &image));
        // The picture's single grey byte becomes the first channel of the RGBA result.
        EXPECT_EQ(0x80, image.Rgba()[0]);
        EXPECT_TRUE(Loaded("libtiff"));
    });
}

TEST(ModuleSplit, TheFirstTransferLoadsTheNetworkLibraries) {
    InChild([] {
        ExpectNoneLoaded(kNetworkLibraries);
        // Port 1 on this machine refuses the connection.
        zr::net::HttpRequestSpec request;
        request.url = "http://127.0.0.1:1/";
        const zr::net::HttpResponse response = zr::net::Fetch(request);
        // The transfer fails, yet loading the network library must already have happened.
        EXPECT_EQ(response.error, zr::net::HttpError::Connect) << response.message;
        EXPECT_TRUE(Loaded("libcurl"));
    });
}

void CheckEngineMissing(const fs::path& folder) {
    // Makes this folder the only place searched for modules, so the engine is found there or not
    // at all.
    zr::platform::SetModuleFoldersForTesting({folder.string()});
    const fs::path wave = WriteFile(folder / "tone.wav", WaveBytes());
    // Every path into movies must report failure instead of crashing: opening by file or by bytes,
    // the availability query, the export codec query and the export itself.
    EXPECT_FALSE(NewMovieFromFile(wave.string()));
    EXPECT_FALSE(NewMovieFromBytes(WaveBytes()));
    EXPECT_FALSE(MovieFilesOpen());
    EXPECT_FALSE(MovieEngineErrorForTesting().empty());
    EXPECT_FALSE(ExportCodecAvailable(ExportVideoCodec::Mjpeg));
    const fs::path out = folder / "out.mov";
    EXPECT_EQ(ExportMovie(wave.string(), out.string(), {}, true, nullptr),
              ExportStatus::SourceUnreadable);
    // A refused export must leave no output file behind.
    EXPECT_FALSE(fs::exists(out));
    // Still pictures need no engine.
    EXPECT_TRUE(NewMovieFromBytes(BmpBytes()));
    // The failed engine load must not leave the codec libraries mapped.
    ExpectNoneLoaded(kMovieLibraries);
}

// The folder a case's module is put in, one per case.
fs::path CaseFolder(const char* name) {
    // Each case uses its own folder under the private root, so one case's module file never shows
    // up in another case's search.
    const fs::path folder = zr::test::isolatedRoot() / name;
    fs::create_directories(folder);
    return folder;
}

TEST(ModuleSplit, WithoutTheModuleMovieFilesFailCleanly) {
    InChild([] { CheckEngineMissing(CaseFolder("none")); });
}

TEST(ModuleSplit, AModuleThatIsNoSharedObjectFailsCleanly) {
    InChild([] {
        const fs::path folder = CaseFolder("text");
        // A text file carrying the module's name, so the load fails when the file is opened as a
        // shared object.
        std::ofstream(folder / zr::platform::kMovieEngineModule) << "not a module\n";
        CheckEngineMissing(folder);
    });
}

TEST(ModuleSplit, ASharedObjectWithoutTheEntryFailsCleanly) {
    InChild([] {
        const fs::path folder = CaseFolder("foreign");
        std::string zlib;
        for (const std::string& name : LoadedLibraries()) {
            // Uses the zlib this process already has loaded, a real shared object that lacks the
            // engine's entry; if several match, the last one wins.
            if (fs::path(name).filename().string().starts_with("libz.so")) {
                zlib = name;
            }
        }
        // The case depends on zlib being loaded in the test process.
        ASSERT_FALSE(zlib.empty());
        fs::copy_file(zlib, folder / zr::platform::kMovieEngineModule);
        CheckEngineMissing(folder);
    });
}

TEST(ModuleSplit, AnExportOfWhatIsPlainlyNoMovieIsRefusedWithoutTheEngine) {
    InChild([] {
        const fs::path folder = CaseFolder("export");
        // A missing path, a directory, a file with a short header and a two-byte file: each one
        // must be refused before the engine is needed.
        const fs::path sources[] = {
            folder / "missing.mov",
            folder,
            WriteFile(folder / "movie.swf", {'F', 'W', 'S', 6, 0, 0, 0, 0}),
            WriteFile(folder / "short.mov", {'R', 'I'}),
        };
        const fs::path out = folder / "out.mov";
        for (const fs::path& source : sources) {
            SCOPED_TRACE(source.string());
            EXPECT_EQ(ExportMovie(source.string(), out.string(), {}, true, nullptr),
                      ExportStatus::SourceUnreadable);
        }
        EXPECT_FALSE(fs::exists(out));
        ExpectNoneLoaded(kMovieLibraries);
    });
}

// Takes nothing: the device, when there is one, plays silence.
class SilentSource : public AudioSource {
public:
    // Reports zero samples every time.
    size_t ReadAudio(std::span<int16_t>) override { return 0; }
};

TEST(ModuleSplit, TheQtBackendLoadsQtMultimediaOnlyForSound) {
    InChild([] {
        // The last argument 0 keeps any QT_QPA_PLATFORM already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // These are static so they stay valid after the call that starts the backend returns.
        static int argc = 1;
        static char name[] = "zr_startup_tests";
        static char* argv[] = {name, nullptr};
        zr::tb::ResetToolbox();
        ASSERT_TRUE(zr::qt::StartQtBackend(argc, argv));
        // Starting the Qt backend by itself must not load Qt Multimedia or the engine.
        ExpectNoneLoaded(kSoundLibraries);
        ExpectNoneLoaded(kMovieLibraries);
        SilentSource source;
        // A machine without a device opens none; either way the sound module is loaded now.
        std::unique_ptr<AudioOutput> output = OpenAudioOutput({8000, 1}, source);
        EXPECT_TRUE(Loaded("libzr_qt_audio"));
        EXPECT_TRUE(Loaded("libQt6Multimedia"));
        // The output is released before the backend stops.
        output.reset();
        zr::qt::StopQtBackend();
    });
}

TEST(ModuleSplit, WithoutTheSoundModuleMoviesPlayBySilentClock) {
    InChild([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "zr_startup_tests";
        static char* argv[] = {name, nullptr};
        zr::tb::ResetToolbox();
        ASSERT_TRUE(zr::qt::StartQtBackend(argc, argv));
        SilentSource source;
        // The module search is narrowed to an empty folder after the backend starts, so the sound
        // module cannot be found.
        zr::platform::SetModuleFoldersForTesting({CaseFolder("nosound").string()});
        // Without the module, opening output returns nothing, and no sound library is loaded.
        EXPECT_FALSE(OpenAudioOutput({8000, 1}, source));
        ExpectNoneLoaded(kSoundLibraries);
        zr::qt::StopQtBackend();
    });
}

} // namespace
