// Opening a project of 1,000 windows, each bound to a movie of its own, half of them compressed.
// Reading the project binds every window's movie, which reads that movie's header.
#include "projector_model/ZR_VistrobeDataList.h"

#include "foundation/ZR_Path.h"
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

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

constexpr int kWindows = 1000;
constexpr std::size_t kMovieBody = 64 * 1024;

// A 1920 x 1080 movie (17-bit frame fields) whose tags mix noise and repetitive bytes; the
// compressed form inflates to the same bytes.
Bytes MovieBytes(int index, bool compressed) {
    std::mt19937 random(static_cast<unsigned>(index));
    Bytes movie = {'F', 'W', 'S', 10, 0, 0, 0, 0};
    // RECT: 17 bits, 0 .. 38400 x 0 .. 21600 twips, padded to 10 bytes; 24 fps; 1 frame.
    const Bytes rect = {0x88, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x2A, 0x30, 0x00};
    movie.insert(movie.end(), rect.begin(), rect.end());
    movie.insert(movie.end(), {0x00, 0x18, 0x01, 0x00});
    while (movie.size() < kMovieBody) {
        movie.insert(movie.end(), {0xBF, 0x14, 0x00, 0x04, 0x00, 0x00}); // long tag, 1 KiB
        for (int i = 0; i < 1024; ++i) {
            movie.push_back(i % 4 == 0 ? static_cast<std::uint8_t>(random())
                                       : static_cast<std::uint8_t>(i / 8));
        }
    }
    movie.insert(movie.end(), {0x40, 0x00, 0x00, 0x00});
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) {
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    if (!compressed) {
        return movie;
    }
    uLongf size = compressBound(movie.size() - 8);
    Bytes packed(8 + size);
    compress2(packed.data() + 8, &size, movie.data() + 8, movie.size() - 8, 9);
    packed.resize(8 + size);
    std::copy(movie.begin(), movie.begin() + 8, packed.begin());
    packed[0] = 'C';
    return packed;
}

// A private folder with the movies and the project file, removed at exit.
class Fixture {
public:
    Fixture() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/projbench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        for (int i = 0; i < kWindows; ++i) {
            const auto path = folder_ / ("movie" + std::to_string(i) + ".swf");
            const Bytes bytes = MovieBytes(i, i % 2 == 1);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            movies_.emplace_back(path.c_str());
        }
        WriteProject();
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }

    const std::vector<CZR_Path>& movies() const { return movies_; }
    CZR_Path projectFile() const { return CZR_Path((folder_ / "project.xml").c_str()); }

private:
    void WriteProject() {
        CZR_VistrobeDataList project;
        if (!project.main_data->SetSwf(movies_[0])) {
            std::abort();
        }
        for (int i = 1; i < kWindows; ++i) {
            CZR_VistrobeData* window = project.AddSubWindow();
            if (window == nullptr || !window->SetSwf(movies_[static_cast<std::size_t>(i)])) {
                std::abort();
            }
        }
        CZR_XmlWriter writer;
        if (!writer.Open(projectFile(), CZR_XmlWriterOptions(), true) ||
            !project.WriteProject(writer) || !writer.Close()) {
            std::abort();
        }
    }

    std::filesystem::path folder_;
    std::vector<CZR_Path> movies_;
};

const Fixture& Files() {
    static const Fixture fixture;
    return fixture;
}

// The project file read and every window's movie bound.
void OpenProjectOf1000Windows(benchmark::State& state) {
    const Fixture& files = Files();
    for (auto _ : state) {
        CZR_XmlReader reader;
        CZR_XmlNode root;
        CZR_XmlNodeList children;
        CZR_XmlNode element;
        CZR_VistrobeDataList project;
        if (!reader.Load(files.projectFile()) || !reader.GetRoot(root) ||
            !root.GetChildren(children) || !children.GetItem(0, element) ||
            !project.ReadProject(element)) {
            state.SkipWithError("the project did not open");
            break;
        }
        benchmark::DoNotOptimize(project.main_data->native_width);
    }
}

// Only the binding: 1,000 movies measured one after the other.
void Bind1000Movies(benchmark::State& state) {
    const Fixture& files = Files();
    CZR_VistrobeData window(nullptr);
    for (auto _ : state) {
        for (const CZR_Path& movie : files.movies()) {
            if (!window.SetSwf(movie)) {
                state.SkipWithError("a movie did not bind");
                break;
            }
        }
        benchmark::DoNotOptimize(window.native_width);
    }
}

} // namespace

BENCHMARK(OpenProjectOf1000Windows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Bind1000Movies)->Unit(benchmark::kMillisecond)->MinTime(2.0);
