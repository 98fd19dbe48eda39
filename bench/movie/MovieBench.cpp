// Decoding and drawing a 1080p H.264 movie frame by frame through the movie wrapper, and playing
// it through the engine (decoded ahead on its thread, each frame drawn as it comes), against
// `ffmpeg -i movie -f null -` decoding the same file on the same cores, and ffmpeg decoding and
// converting each frame to 32-bit pixels as drawing does. Every run counts its frames and fails
// when one is missing.

#include "PlayThrough.h"
#include "media/ZR_Movie.h"
#include "ui/ZR_Draw.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFrames = 100;
constexpr int kRate = 25;

// A private folder, removed with the test movie when the program ends.
struct BenchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zr-movie-bench-" + std::to_string(getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The test movie, made once by the ffmpeg program into the private folder.
const std::string& Movie1080p() {
    static const BenchFolder folder;
    static const std::string path = [] {
        const std::string file = (folder.path / "1080p.mp4").string();
        const std::string command =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=" +
            std::to_string(kRate) + ":duration=" + std::to_string(kFrames / kRate) +
            " -c:v libx264 -pix_fmt yuv420p '" + file + "'";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

// The test movie and the 1080p offscreen its frames are drawn into; without them the run is
// skipped.
[[nodiscard]] bool Prepare(benchmark::State& state, ZR_GWorldHolder* port) {
    GWorldPtr world;
    if (Movie1080p().empty() ||
        zr::tb::NewGWorld(&world, 32, zr::tb::MakeRect(0, 0, 1920, 1080)) != zr::tb::noErr) {
        state.SkipWithError("no test movie");
        return false;
    }
    port->Reset(world);
    return true;
}

void BM_EngineDecodeAndDraw(benchmark::State& state) {
    ZR_GWorldHolder port;
    if (!Prepare(state, &port)) {
        return;
    }
    const std::string& path = Movie1080p();
    for (auto _ : state) {
        CZR_Movie movie;
        if (!movie.OpenFile(path.c_str())) {
            state.SkipWithError("the movie does not open");
            break;
        }
        GWorldPtr world = port.Get();
        for (int frame = 0; frame < kFrames; ++frame) {
            movie.SetTime(frame * 600 / kRate);
            movie.DrawToGWorld(&world, nullptr);
        }
        benchmark::DoNotOptimize(zr::tb::GetPixBaseAddr(port.Get())[4]);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineDecodeAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnginePlayAndDraw(benchmark::State& state) {
    ZR_GWorldHolder port;
    if (!Prepare(state, &port)) {
        return;
    }
    const std::string& path = Movie1080p();
    for (auto _ : state) {
        auto movie = zr::media::NewMovieFromFile(path);
        if (!movie || !zr::bench::PlayThrough(*movie, port.Get(), kFrames).Complete()) {
            state.SkipWithError("the movie does not play to its end");
            break;
        }
        benchmark::DoNotOptimize(zr::tb::GetPixBaseAddr(port.Get())[4]);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EnginePlayAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frames the ffmpeg program reports it wrote with these output options; -1 when it failed.
int FfmpegFrames(const std::string& path, const std::string& output) {
    const std::string command =
        "ffmpeg -v error -nostdin -i '" + path + "' " + output + " -f null - -progress pipe:1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    int frames = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::strncmp(line, "frame=", 6) == 0) {
            frames = std::atoi(line + 6);
        }
    }
    return pclose(pipe) == 0 ? frames : -1;
}

void RunFfmpeg(benchmark::State& state, const std::string& output) {
    const std::string& path = Movie1080p();
    if (path.empty()) {
        state.SkipWithError("no test movie");
        return;
    }
    for (auto _ : state) {
        if (FfmpegFrames(path, output) != kFrames) {
            state.SkipWithError("ffmpeg failed or lost frames");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FfmpegNullDecode(benchmark::State& state) {
    RunFfmpeg(state, "");
}
BENCHMARK(BM_FfmpegNullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoded and converted to 32-bit A,R,G,B words, the engine's drawing.
void BM_FfmpegDecodeAndConvert(benchmark::State& state) {
    RunFfmpeg(state, "-pix_fmt argb");
}
BENCHMARK(BM_FfmpegDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
