// Compressing and expanding a 20 MiB movie through the file conversions, beside plain zlib
// level-9 deflate and inflate of the same bytes in memory. The conversions should stay within
// 1.1 times the plain figures; WriteAndReplaceFile shows what the file output alone costs.
// The *Process benchmarks run one conversion of a 100 MiB movie per process (the
// zr_swf_convert tool) beside `pigz -dz` on the same stream, and report each run's processor
// time and peak memory: the conversions stream, so their peak stays under 16 MiB, and an
// expansion should take at most 1.2 times the processor time of `pigz -dz`.
#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_Path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A 100 MiB movie on disk, plain and compressed, and its zlib stream alone for `pigz -dz`.
class LargeMovieFiles {
public:
    static constexpr std::size_t kSize = 100u << 20;

    LargeMovieFiles() {
        plain = folder.path / "large.swf";
        packed = folder.path / "large-packed.swf";
        stream = folder.path / "large.zz";
        std::ofstream out(plain, std::ios::binary);
        std::size_t written = 0;
        const Bytes& movie = Movie();
        Bytes header(movie.begin(), movie.begin() + 21);
        for (int i = 0; i < 4; ++i) {
            header[4 + i] = static_cast<std::uint8_t>(kSize >> (8 * i));
        }
        out.write(reinterpret_cast<const char*>(header.data()), 21);
        written += 21;
        // The 20 MiB movie's tags, five times over.
        while (written < kSize) {
            const std::size_t take = std::min(movie.size() - 21, kSize - written);
            out.write(reinterpret_cast<const char*>(movie.data() + 21),
                      static_cast<std::streamsize>(take));
            written += take;
        }
        out.close();
        if (!swftk::CompressSwf(CZR_Path(plain.c_str()), CZR_Path(packed.c_str()), true)) {
            std::abort();
        }
        std::ifstream in(packed, std::ios::binary);
        in.seekg(8);
        std::ofstream(stream, std::ios::binary) << in.rdbuf();
    }

    Folder folder;
    std::filesystem::path plain, packed, stream;
};

const LargeMovieFiles& LargeFiles() {
    static const LargeMovieFiles files;
    return files;
}

struct ProcessRun {
    bool ok = false;
    double cpuMs = 0;
};

// Runs a program to its end, its output into `output`; its processor time.
ProcessRun RunProcess(std::vector<std::string> args, const std::string& output) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    ProcessRun run;
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
        wait4(pid, &status, 0, &usage) == pid) {
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The peak the conversion tool printed into its output, in MiB.
double PrintedPeakMiB(const std::string& output) {
    std::ifstream in(output);
    std::string word;
    long kib = 0;
    in >> word >> kib;
    return word == "peak_kib" ? static_cast<double>(kib) / 1024.0 : 0;
}

// Runs the program once per iteration. The tool's own figure is its peak memory: what the kernel
// reports to this parent for a spawned child also counts this process's memory.
void RunProcesses(benchmark::State& state, const std::vector<std::string>& args,
                  const std::string& output, bool reportsPeak) {
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = RunProcess(args, output);
        if (!run.ok) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            return;
        }
        cpu += run.cpuMs;
        if (reportsPeak) {
            peak = std::max(peak, PrintedPeakMiB(output));
        }
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    if (reportsPeak) {
        state.counters["peak_MiB"] = peak;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeMovieFiles::kSize));
}

void DecompressSwfProcess(benchmark::State& state) {
    const LargeMovieFiles& files = LargeFiles();
    RunProcesses(state,
                 {ZR_SWF_CONVERT_TOOL, "decompress", files.packed.string(),
                  (files.folder.path / "out.swf").string()},
                 (files.folder.path / "tool.out").string(), true);
}

void PigzDecompressProcess(benchmark::State& state) {
    const LargeMovieFiles& files = LargeFiles();
    RunProcesses(state, {"pigz", "-dz", "-c", files.stream.string()},
                 (files.folder.path / "pigz.out").string(), false);
}

void CompressSwfProcess(benchmark::State& state) {
    const LargeMovieFiles& files = LargeFiles();
    RunProcesses(state,
                 {ZR_SWF_CONVERT_TOOL, "compress", files.plain.string(),
                  (files.folder.path / "out-packed.swf").string()},
                 (files.folder.path / "tool.out").string(), true);
}

} // namespace

BENCHMARK(ZlibDeflateLevel9)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(CompressSwfFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecompressSwfFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WriteAndReplaceFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecompressSwfProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PigzDecompressProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CompressSwfProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
