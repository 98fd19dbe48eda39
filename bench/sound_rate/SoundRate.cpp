// zr_sound_rate wav RATE FRAMES FILE: writes a 16-bit mono PCM WAV stating RATE, of FRAMES samples.
// zr_sound_rate read FILE RATE FRAMES [STEP]: reads the first FRAMES sample frames of the file's
// sound as stereo at RATE (0: the file's own), as the sound read gives them: in one call, or in
// calls of STEP sample frames each.
// zr_sound_rate export FILE RATE DESTINATION: exports the file's sound as stereo at RATE.

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void PutLittle(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += char(uint8_t(value >> (8 * i)));
    }
}

int WriteWav(int rate, int64_t frames, const char* path) {
    const auto data = uint32_t(frames * 2);
    std::string bytes = "RIFF";
    PutLittle(bytes, 36 + data, 4);
    bytes += "WAVEfmt ";
    PutLittle(bytes, 16, 4);
    PutLittle(bytes, 1, 2); // PCM
    PutLittle(bytes, 1, 2); // mono
    PutLittle(bytes, uint32_t(rate), 4);
    PutLittle(bytes, uint32_t(rate * 2), 4);
    PutLittle(bytes, 2, 2);
    PutLittle(bytes, 16, 2);
    bytes += "data";
    PutLittle(bytes, data, 4);
    for (int64_t i = 0; i < frames; ++i) {
        PutLittle(bytes, uint32_t(uint16_t(int16_t(i * 997 % 20000 - 10000))), 2);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}

int Read(const char* path, int rate, int64_t frames, int64_t step) {
    auto movie = zr::media::NewMovieFromFile(path);
    if (!movie || !movie->av) {
        std::fprintf(stderr, "the file did not open\n");
        return 1;
    }
    std::vector<int16_t> samples;
    int64_t read = 0;
    while (read < frames) {
        const int64_t ask = std::min(step, frames - read);
        if (!movie->av->ReadSound(read, ask, rate, 2, &samples)) {
            std::fprintf(stderr, "the sound read failed\n");
            return 1;
        }
        read += int64_t(samples.size() / 2);
        if (int64_t(samples.size() / 2) < ask) {
            break; // the end
        }
    }
    std::printf("%lld sample frames read\n", static_cast<long long>(read));
    return 0;
}

int Export(const char* path, int rate, const char* destination) {
    zr::media::MovieExportOptions options;
    options.video = false;
    options.soundRate = rate;
    options.soundChannels = 2;
    const auto status = zr::media::ExportMovie(
        path, std::filesystem::absolute(destination).string(), options, true, nullptr);
    if (status != zr::media::ExportStatus::Done) {
        std::fprintf(stderr, "export failed (%d)\n", int(status));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "wav") == 0) {
        return WriteWav(std::atoi(argv[2]), std::atoll(argv[3]), argv[4]);
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "read") == 0) {
        const int64_t frames = std::atoll(argv[4]);
        return Read(argv[2], std::atoi(argv[3]), frames, argc == 6 ? std::atoll(argv[5]) : frames);
    }
    if (argc == 5 && std::strcmp(argv[1], "export") == 0) {
        return Export(argv[2], std::atoi(argv[3]), argv[4]);
    }
    std::fprintf(
        stderr,
        "usage: %s wav RATE FRAMES FILE | read FILE RATE FRAMES [STEP] | export FILE RATE DEST\n",
        argv[0]);
    return 2;
}
