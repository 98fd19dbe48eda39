// Whole movies: every corpus movie read into objects and written back, beside the npm package
// swf-parser parsing (only) the same movies, uncompressed, in the same run; goal: at least 10
// times its throughput. And the memory that reading a 20 MiB movie holds at its peak, counted
// over every allocation; goal: at most 3 times the movie's size. And a movie of one large tag
// written back beside its read.
#include "BenchMovies.h"

#include "foundation/ZR_Path.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfBitmap.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfSound.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfVideo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace swftk;
using swfbench::Bytes;
using swfbench::CorpusMovies;

namespace {

// Live and peak bytes of every allocation made while counting is on.
std::atomic<bool> gCounting{false};
// Bytes allocated and not yet freed since the last reset in HeapPeakOf; frees of blocks allocated
// before the reset also subtract from it.
std::atomic<std::int64_t> gLive{0};
// Highest value gLive reached since that reset, raised only by operator new.
std::atomic<std::int64_t> gPeak{0};
// Each block carries this many bytes ahead of the caller's pointer, holding the requested size. 16
// keeps the returned pointer as aligned as malloc's up to 16 bytes.
constexpr std::size_t kPrefix = 16;

} // namespace

// Replaces global operator new so every allocation can be counted; the size goes into the prefix
// whether or not counting is on, so operator delete can always find it.
void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    if (gCounting.load(std::memory_order_relaxed)) {
        // fetch_add returns the old total, so the new one is old plus size: with 100 live and a
        // 50-byte request, live becomes 150.
        const std::int64_t live = gLive.fetch_add(std::int64_t(size)) + std::int64_t(size);
        std::int64_t peak = gPeak.load();
        // On failure compare_exchange_weak reloads peak. The loop ends once peak is already at
        // least live or the store succeeds, so a concurrent larger peak is never overwritten.
        while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
        }
    }
    return block + kPrefix;
}

// The blocks come from malloc in the operator new above; the compiler cannot see that once
// the replaced operators are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Deleting a null pointer must be a no-op; without the check the prefix arithmetic would run on
// null.
void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    // Steps back over the prefix to the address malloc returned and to the stored size.
    auto* block = static_cast<unsigned char*>(pointer) - kPrefix;
    if (gCounting.load(std::memory_order_relaxed)) {
        gLive.fetch_sub(std::int64_t(*reinterpret_cast<std::size_t*>(block)));
    }
    std::free(block);
}

// The sized form ignores its argument and forwards, so both forms subtract the size recorded in
// the prefix.
void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

const std::vector<swfbench::Movie>& swfbench::CorpusMovies() {
    // Built once on first call, then shared by every benchmark in the run.
    static const std::vector<Movie> movies = [] {
        std::vector<Movie> out;
        // directory_iterator order is unspecified, hence the sort below by name.
        for (const auto& entry : fs::directory_iterator(ZR_SWF_CORPUS)) {
            if (entry.path().extension() != ".swf") {
                continue;
            }
            CZR_SwfReader reader;
            // Files the reader cannot open are left out silently, so the corpus may hold fewer
            // movies than the folder.
            if (reader.Open(CZR_Path(entry.path().string().c_str()), true, 0, false)) {
                Bytes movie = reader.data;
                // 'F' is the uncompressed signature of the SWF header, so the stored movie is
                // handed to both this reader and the package as uncompressed.
                movie[0] = 'F';
                // The stem becomes the movie's name and, in the package benchmark, its file name.
                out.push_back({entry.path().stem().string(), std::move(movie)});
            }
        }
        std::sort(out.begin(), out.end(),
                  [](const Movie& a, const Movie& b) { return a.name < b.name; });
        return out;
    }();
    return movies;
}

// Resets both counters, so only allocations made inside work count toward the result.
std::int64_t swfbench::HeapPeakOf(const std::function<void()>& work) {
    gLive = 0;
    gPeak = 0;
    gCounting = true;
    work();
    // Counting stops before returning, so later allocations leave gPeak as work left it.
    gCounting = false;
    return gPeak.load();
}

std::string swfbench::PackageModules() {
    const std::string scripts = ZR_SWFPARSE_SCRIPTS;
    const std::string npm = ZR_SWFPARSE_NPM;
    const std::string install = "bash '" + scripts + "/install_swf_parser.sh' '" + npm + "'";
    // A nonzero exit from the install script yields an empty string, which callers treat as
    // failure.
    return std::system(install.c_str()) == 0 ? npm + "/node_modules" : std::string();
}

namespace {

std::int64_t CorpusBytes() {
    std::int64_t total = 0;
    for (const auto& movie : CorpusMovies()) {
        total += static_cast<std::int64_t>(movie.bytes.size());
    }
    return total;
}

std::size_t ReadAndWrite(const Bytes& movie) {
    CZR_SwfReader reader;
    // An unreadable corpus movie aborts the run instead of leaving a skewed time.
    if (!reader.OpenMemory(movie.data(), movie.size(), true, 0, true)) {
        std::abort();
    }
    // The output buffer takes the movie's own version, so the writer works at that version.
    CZR_SwfBitBuffer out(reader.header.version);
    reader.WriteTo(out);
    // The byte count goes to DoNotOptimize, which keeps the write from being discarded.
    return out.GetByteCount();
}

void BM_CorpusReadAndWrite(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& movie : CorpusMovies()) {
            benchmark::DoNotOptimize(ReadAndWrite(movie.bytes));
        }
    }
    // Throughput is iterations times the whole corpus: 4 iterations over 30 MB report 120 MB.
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_CorpusReadAndWrite)->Unit(benchmark::kMillisecond);

// The package parses the same uncompressed corpus movies, one node run per iteration.
void BM_CorpusSwfParserPackage(benchmark::State& state) {
    const std::string scripts = ZR_SWFPARSE_SCRIPTS;
    const std::string npm = ZR_SWFPARSE_NPM;
    const std::string modules = swfbench::PackageModules();
    if (modules.empty()) {
        state.SkipWithError("the npm package could not be installed");
        return;
    }
    // Movies are written afresh into the npm folder's corpus subfolder on every run of this
    // benchmark.
    const fs::path folder = fs::path(npm) / "corpus";
    fs::create_directories(folder);
    std::string command = "node '" + scripts + "/swf_parser_run.mjs' '" + modules + "' 20";
    for (const auto& movie : CorpusMovies()) {
        const fs::path file = folder / (movie.name + ".swf");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.bytes.data()),
                   static_cast<std::streamsize>(movie.bytes.size()));
        command += " '" + file.string() + "'";
    }
    for (auto _ : state) {
        // The script's first printed number is taken as the nanoseconds of its work.
        std::FILE* output = popen(command.c_str(), "r");
        double nanoseconds = 0;
        const bool read = output != nullptr && std::fscanf(output, "%lf", &nanoseconds) == 1;
        // A null stream short-circuits before pclose; otherwise the process is always closed
        // before its exit status and the parse result are judged.
        if (output == nullptr || pclose(output) != 0 || !read) {
            state.SkipWithError("the package did not parse the movies");
            return;
        }
        // Manual time replaces wall time, so node's start-up is not charged to the iteration.
        state.SetIterationTime(nanoseconds * 1e-9);
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_CorpusSwfParserPackage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// An uncompressed version 8 movie at 24 fps holding the tags written to `body`.
Bytes UncompressedMovie(CZR_SwfBitBuffer& body, std::uint8_t frameCount) {
    Bytes movie = {'F',  'W',  'S',  8,    0,    0,    0,    0,    0x78,       0x00, 0x05,
                   0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x18, frameCount, 0};
    const Bytes& tags = body.GetData();
    movie.insert(movie.end(), tags.begin(), tags.end());
    // The length covers header and tags. A 21-byte header plus 100 tag bytes gives 121, written
    // little-endian into bytes 4 to 7.
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) {
        movie[4 + i] = std::uint8_t(length >> (8 * i));
    }
    return movie;
}

// About 20 MiB of bitmaps, sound and video blocks, sprites with their timelines and frames.
Bytes LargeMovie() {
    CZR_SwfBitBuffer body(8);
    std::uint16_t id = 1;
    // Rounds repeat until the body passes 20 MiB (20,971,520 bytes); the last round overshoots by
    // up to one round.
    while (body.GetByteCount() < (20u << 20)) {
        CZR_SwfDefineBitsLossless bitmap(5);
        // Ids grow by two per round, bitmap then sprite.
        bitmap.SetCharacterId(id++);
        // id has already been incremented here, so the fill byte is the bitmap's id plus one,
        // truncated to a byte.
        const Bytes pixels(32 * 1024, std::uint8_t(id));
        bitmap.SetData(pixels.data(), pixels.size());
        bitmap.Write(body);
        CZR_SwfSoundStreamBlock block;
        block.data.assign(4096, 0x55);
        block.Write(body);
        CZR_SwfVideoFrame frame;
        auto data = std::make_unique<CZR_SwfBitBuffer>();
        data->AppendBytes(Bytes(8192, 0x21));
        frame.SetData(std::move(data));
        frame.Write(body);
        CZR_SwfDefineSprite sprite(id++, 10);
        for (int i = 0; i < 10; ++i) {
            auto place = std::make_unique<CZR_SwfPlaceObject2>();
            place->depth = std::uint16_t(i + 1);
            place->SetCharacterId(1);
            (void)sprite.AddTag(std::move(place));
            sprite.AddShowFrames(1);
        }
        sprite.Write(body);
        CZR_SwfShowFrame show;
        show.Write(body);
    }
    CZR_SwfEnd end;
    end.Write(body);
    // Frame count 0 in the header.
    return UncompressedMovie(body, 0);
}

void BM_LargeMoviePeakMemory(benchmark::State& state) {
    // Built once outside the loop, so its 20 MiB is not part of the measured peak.
    const Bytes movie = LargeMovie();
    double ratio = 0;
    for (auto _ : state) {
        bool read = false;
        const std::int64_t peak = swfbench::HeapPeakOf([&] {
            CZR_SwfReader reader;
            read =
                reader.OpenMemory(movie.data(), movie.size(), true, 0, true) && !reader.Damaged();
            benchmark::DoNotOptimize(reader.tags.size());
        });
        if (!read) {
            state.SkipWithError("the large movie did not read");
            return;
        }
        // Only the last iteration's ratio is reported: a 50 MiB peak over a 20 MiB movie gives
        // 2.5.
        ratio = double(peak) / double(movie.size());
    }
    state.counters["movie_MiB"] = double(movie.size()) / (1 << 20);
    // gPeak still holds the last iteration's peak, because HeapPeakOf does not clear it.
    state.counters["peak_MiB"] = double(gPeak.load()) / (1 << 20);
    state.counters["peak_per_movie_byte"] = ratio;
    state.SetBytesProcessed(state.iterations() * std::int64_t(movie.size()));
}
BENCHMARK(BM_LargeMoviePeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// A movie of one large tag: a 32 MiB lossless bitmap or raw tag. Writing it back, header and
// tag, should cost about what reading it does: goal, the write within 3 times the read.
Bytes OneLargeTagMovie(bool bitmap) {
    CZR_SwfBitBuffer body(8);
    // 32u << 20 is 33,554,432 bytes of one repeated value.
    const Bytes payload(32u << 20, 0x5A);
    if (bitmap) {
        CZR_SwfDefineBitsLossless tag(5);
        tag.SetCharacterId(1);
        tag.SetData(payload.data(), payload.size());
        tag.Write(body);
    } else {
        CZR_SwfTagUnknown tag(87, static_cast<std::uint32_t>(payload.size()));
        tag.body = payload;
        tag.Write(body);
    }
    CZR_SwfEnd end;
    end.Write(body);
    return UncompressedMovie(body, 1);
}

void BM_OneLargeTagRead(benchmark::State& state) {
    // Arg 0 gives the raw tag, 1 the bitmap.
    const Bytes movie = OneLargeTagMovie(state.range(0) != 0);
    for (auto _ : state) {
        CZR_SwfReader reader;
        if (!reader.OpenMemory(movie.data(), movie.size(), true, 0, true)) {
            state.SkipWithError("the movie did not read");
            return;
        }
        benchmark::DoNotOptimize(reader.tags.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(movie.size()));
}
BENCHMARK(BM_OneLargeTagRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OneLargeTagWrite(benchmark::State& state) {
    const Bytes movie = OneLargeTagMovie(state.range(0) != 0);
    // The reader is opened once, so only the writing is timed.
    CZR_SwfReader reader;
    if (!reader.OpenMemory(movie.data(), movie.size(), true, 0, true)) {
        state.SkipWithError("the movie did not read");
        return;
    }
    for (auto _ : state) {
        CZR_SwfBitBuffer out(reader.header.version);
        reader.WriteTo(out);
        benchmark::DoNotOptimize(out.GetByteCount());
    }
    // Throughput counts the input movie's size, not the bytes written.
    state.SetBytesProcessed(state.iterations() * std::int64_t(movie.size()));
}
BENCHMARK(BM_OneLargeTagWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
