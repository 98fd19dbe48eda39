// Exporting a 60-second 640×480 movie with sound to a Motion JPEG AVI file through the export
// engine, against the ffmpeg program doing the same conversion with the same codec settings
// (quantizer scale 3, 16-bit PCM) on the same cores.

#include "platform/media/MovieExport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const auto folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("zr-export-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The source, made once by the ffmpeg program: H.264 pictures and AAC sound.
const std::string& Source() {
    static const std::string path = [] {
        const std::string file = (Folder() / "source.mp4").string();
        const std::string command =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=60 "
            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -c:v libx264 "
            "-pix_fmt yuv420p -c:a aac '" +
            file + "'";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

void BM_EngineExportMjpegAvi(benchmark::State& state) {
    if (Source().empty()) {
        state.SkipWithError("no test movie");
        return;
    }
    zr::media::MovieExportOptions options;
    options.container = zr::media::ExportContainer::Avi;
    options.codec = zr::media::ExportVideoCodec::Mjpeg;
    options.quality = zr::media::kExportQualityHigh; // quantizer scale 3
    const std::string out = (Folder() / "engine.avi").string();
    for (auto _ : state) {
        if (zr::media::ExportMovie(Source(), out, options, true, nullptr) !=
            zr::media::ExportStatus::Done) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}
BENCHMARK(BM_EngineExportMjpegAvi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegMjpegAvi(benchmark::State& state) {
    if (Source().empty()) {
        state.SkipWithError("no test movie");
        return;
    }
    const std::string command = "ffmpeg -v error -nostdin -y -i '" + Source() +
                                "' -c:v mjpeg -q:v 3 -c:a pcm_s16le '" +
                                (Folder() / "ffmpeg.avi").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
}
BENCHMARK(BM_FfmpegMjpegAvi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
