// Every movie on its own, corpus and made movies alike: the toolkit reading all its tags, and
// reading them and writing the movie back, each beside the npm package swf-parser parsing it
// (run once with node; its own timing excludes start-up), and the heap the reading holds at its
// peak. The package parses only; it writes nothing. The toolkit reads each movie from a shared
// block in memory, as the package is handed its bytes; the heap so counts what reading adds to
// the movie. The write is the whole movie in memory as the bit buffer holds it: its own bytes,
// and the large blocks written back as read referred to in the movie's block
// (`rewrite_per_package`); `flat_rewrite_per_package` adds joining it into one run of bytes.
// Goals, on every movie: the toolkit ahead of the package on both (toolkit_per_package and
// rewrite_per_package below 1), and a heap peak of at most 4 times the movie for movies of
// 100 KB or more (below that, the reader's fixed share dominates), reading alone and reading
// with the flat rewrite (`rewrite_heap_per_movie_byte`). The last row gives the worst movie of
// each.
#include "BenchMovies.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace swfbench;

namespace {

std::vector<const Movie*> EachMovie() {
    std::vector<const Movie*> out;
    for (const auto* set : {&CorpusMovies(), &SyntheticMovies()}) {
        for (const Movie& movie : *set) {
            out.push_back(&movie);
        }
    }
    return out;
}

// The package's mean nanoseconds per movie name; empty when it could not run.
const std::map<std::string, double>& PackageTimes() {
    static const std::map<std::string, double> times = [] {
        std::map<std::string, double> out;
        const std::string modules = PackageModules();
        if (modules.empty()) {
            return out;
        }
        const fs::path folder = fs::path(ZR_SWFPARSE_NPM) / "each";
        fs::create_directories(folder);
        std::string command =
            "node '" + std::string(ZR_SWFPARSE_SCRIPTS) + "/swf_parser_each.mjs' '" + modules + "'";
        for (const Movie* movie : EachMovie()) {
            const fs::path file = folder / (movie->name + ".swf");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(movie->bytes.data()),
                       static_cast<std::streamsize>(movie->bytes.size()));
            command += " '" + file.string() + "'";
        }
        std::FILE* output = popen(command.c_str(), "r");
        if (output == nullptr) {
            return out;
        }
        double nanoseconds = 0;
        char path[4096];
        while (std::fscanf(output, "%lf %4095s", &nanoseconds, path) == 2) {
            out[fs::path(path).stem().string()] = nanoseconds;
        }
        pclose(output);
        return out;
    }();
    return times;
}

// The movie is held in memory and shared with the reader, as the package is handed its bytes.
using SharedBytes = std::shared_ptr<const Bytes>;

std::size_t ReadAllTags(const SharedBytes& bytes) {
    swftk::CZR_SwfReader reader;
    if (!reader.OpenShared(bytes, true, 0, true)) {
        std::abort();
    }
    return reader.tags.size();
}

std::size_t ReadAndWrite(const SharedBytes& bytes, bool flat) {
    swftk::CZR_SwfReader reader;
    if (!reader.OpenShared(bytes, true, 0, true)) {
        std::abort();
    }
    swftk::CZR_SwfBitBuffer out(reader.header.version);
    const auto written = static_cast<std::size_t>(reader.WriteTo(out));
    return flat ? out.GetData().size() : written;
}

// Mean nanoseconds of one run of work over at least 20 ms.
template <class Work> double MeanNanoseconds(const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t runs = 0;
    double elapsed = 0;
    do {
        work();
        ++runs;
        elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                      .count();
    } while (elapsed < 20e6 || runs < 3);
    return elapsed / double(runs);
}

struct Result {
    double ratio = 0;
    double rewriteRatio = 0;
    double heap = 0;
    double rewriteHeap = 0;
    std::size_t bytes = 0;
};

constexpr std::size_t kLargeMovie = 100000;

// The last run of each movie, which is the one reported.
std::map<std::string, Result>& Results() {
    static std::map<std::string, Result> results;
    return results;
}

void BM_EachMovie(benchmark::State& state, const Movie* movie) {
    const auto& package = PackageTimes();
    const auto found = package.find(movie->name);
    if (found == package.end()) {
        state.SkipWithError("the package did not parse the movie");
        return;
    }
    const SharedBytes bytes = std::make_shared<const Bytes>(movie->bytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAllTags(bytes));
    }
    const double toolkit =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    const double ratio = toolkit / found->second;
    const double rewrite =
        MeanNanoseconds([&] { benchmark::DoNotOptimize(ReadAndWrite(bytes, false)); });
    const double rewriteRatio = rewrite / found->second;
    const double flat =
        MeanNanoseconds([&] { benchmark::DoNotOptimize(ReadAndWrite(bytes, true)); });
    const double heap = double(HeapPeakOf([&] { benchmark::DoNotOptimize(ReadAllTags(bytes)); })) /
                        double(movie->bytes.size());
    const double rewriteHeap =
        double(HeapPeakOf([&] { benchmark::DoNotOptimize(ReadAndWrite(bytes, true)); })) /
        double(movie->bytes.size());
    Results()[movie->name] = {ratio, rewriteRatio, heap, rewriteHeap, movie->bytes.size()};
    state.counters["bytes"] = double(movie->bytes.size());
    state.counters["toolkit_us"] = toolkit / 1000;
    state.counters["package_us"] = found->second / 1000;
    state.counters["toolkit_per_package"] = ratio;
    state.counters["rewrite_us"] = rewrite / 1000;
    state.counters["rewrite_per_package"] = rewriteRatio;
    state.counters["flat_rewrite_per_package"] = flat / found->second;
    state.counters["heap_per_movie_byte"] = heap;
    state.counters["rewrite_heap_per_movie_byte"] = rewriteHeap;
    state.SetBytesProcessed(state.iterations() * std::int64_t(movie->bytes.size()));
}

void BM_EachMovieWorst(benchmark::State& state) {
    for (auto _ : state) {
    }
    const auto& results = Results();
    if (results.empty()) {
        state.SkipWithError("no movie was measured");
        return;
    }
    Result worst;
    double largeHeap = 0;
    double largeRewriteHeap = 0;
    std::string slowest, largest;
    int slower = 0;
    int slowerRewrite = 0;
    for (const auto& [name, result] : results) {
        slower += result.ratio >= 1 ? 1 : 0;
        slowerRewrite += result.rewriteRatio >= 1 ? 1 : 0;
        worst.rewriteRatio = std::max(worst.rewriteRatio, result.rewriteRatio);
        if (result.bytes >= kLargeMovie) {
            largeHeap = std::max(largeHeap, result.heap);
            largeRewriteHeap = std::max(largeRewriteHeap, result.rewriteHeap);
        }
        if (result.ratio > worst.ratio) {
            worst.ratio = result.ratio;
            slowest = name;
        }
        if (result.heap > worst.heap) {
            worst.heap = result.heap;
            largest = name;
        }
    }
    state.SetLabel("slowest " + slowest + ", largest heap " + largest);
    state.counters["movies"] = double(results.size());
    state.counters["slower_than_package"] = slower;
    state.counters["worst_toolkit_per_package"] = worst.ratio;
    state.counters["rewrite_slower_than_package"] = slowerRewrite;
    state.counters["worst_rewrite_per_package"] = worst.rewriteRatio;
    state.counters["worst_heap_per_movie_byte"] = worst.heap;
    state.counters["worst_heap_per_large_movie_byte"] = largeHeap;
    state.counters["worst_rewrite_heap_per_large_movie_byte"] = largeRewriteHeap;
}

} // namespace

void swfbench::RegisterEachMovieBenchmarks() {
    for (const Movie* movie : EachMovie()) {
        benchmark::RegisterBenchmark(("BM_EachMovie/" + movie->name).c_str(), BM_EachMovie, movie)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_EachMovieWorst", BM_EachMovieWorst)->Iterations(1);
}
