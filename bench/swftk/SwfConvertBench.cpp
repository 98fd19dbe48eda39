// Compressing and expanding a 20 MiB movie through the file conversions, beside plain zlib
// level-9 deflate and inflate of the same bytes in memory. The conversions should stay within
// 1.1 times the plain figures; WriteAndReplaceFile shows what the file output alone costs.
#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_Path.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMovieSize = 20u << 20;

// A movie whose tags mix incompressible and repetitive bytes, like bitmaps beside shapes.
const Bytes& Movie() {
    static const Bytes movie = [] {
        std::mt19937 random(3);
        Bytes bytes = {'F',  'W',  'S',  10,   0,    0,    0,    0,    0x78, 0x00, 0x05,
                       0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x18, 0x01, 0x00};
        while (bytes.size() < kMovieSize) {
            bytes.insert(bytes.end(), {0xBF, 0x14, 0x00, 0x10, 0x00, 0x00});
            for (int i = 0; i < 4096; ++i) {
                bytes.push_back(i % 3 == 0 ? static_cast<std::uint8_t>(random())
                                           : static_cast<std::uint8_t>(i / 16));
            }
        }
        const auto length = static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        return bytes;
    }();
    return movie;
}

const Bytes& Packed() {
    static const Bytes packed = [] {
        const Bytes& movie = Movie();
        uLongf size = compressBound(movie.size());
        Bytes out(8 + size);
        compress2(out.data() + 8, &size, movie.data() + 8, movie.size() - 8, 9);
        out.resize(8 + size);
        std::copy(movie.begin(), movie.begin() + 8, out.begin());
        out[0] = 'C';
        return out;
    }();
    return packed;
}

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "swfbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string File(const char* name, const Bytes& bytes) const {
        const std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path path;
};

void ZlibDeflateLevel9(benchmark::State& state) {
    const Bytes& movie = Movie();
    Bytes out(compressBound(movie.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        compress2(out.data(), &size, movie.data() + 8, movie.size() - 8, 9);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}

void CompressSwfFile(benchmark::State& state) {
    const Folder folder;
    const CZR_Path source(folder.File("movie.swf", Movie()).c_str());
    const CZR_Path destination((folder.path / "packed.swf").c_str());
    for (auto _ : state) {
        if (!swftk::CompressSwf(source, destination, true)) {
            state.SkipWithError("CompressSwf failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Movie().size()));
}

void ZlibInflate(benchmark::State& state) {
    const Bytes& packed = Packed();
    Bytes out(Movie().size());
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data() + 8, packed.size() - 8);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Movie().size()));
}

void DecompressSwfFile(benchmark::State& state) {
    const Folder folder;
    const CZR_Path source(folder.File("packed.swf", Packed()).c_str());
    const CZR_Path destination((folder.path / "movie.swf").c_str());
    for (auto _ : state) {
        if (!swftk::DecompressSwf(source, destination, true)) {
            state.SkipWithError("DecompressSwf failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Movie().size()));
}

// The floor of any file conversion: writing the expanded bytes to a new file and renaming it
// over the previous output.
void WriteAndReplaceFile(benchmark::State& state) {
    const Folder folder;
    const std::string target = folder.File("movie.swf", Movie());
    const std::string temp = (folder.path / "next.swf").string();
    for (auto _ : state) {
        folder.File("next.swf", Movie());
        std::filesystem::rename(temp, target);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Movie().size()));
}

} // namespace

BENCHMARK(ZlibDeflateLevel9)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(CompressSwfFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecompressSwfFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WriteAndReplaceFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
