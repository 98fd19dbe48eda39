// "FileSystem.listFiles" on a folder of 10,000 files against a plain readdir walk that builds
// the same answer text.
#include "foundation/ZR_Base64.h"
#include "runtime/ZR_ApiFileSystem.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder holds 10,000 empty files named movie_asset_N.swf.
constexpr int kFiles = 10000;

const fs::path& Folder() {
    // Built on first use; mkdtemp replaces the XXXXXX with a unique name and creates the folder.
    static const fs::path folder = [] {
        char pattern[] = "/tmp/zr_listfiles_XXXXXX";
        const fs::path made = mkdtemp(pattern);
        for (int i = 0; i < kFiles; ++i) {
            // The temporary ofstream creates an empty file and closes it at the end of the
            // statement.
            std::ofstream(made / ("movie_asset_" + std::to_string(i) + ".swf"));
        }
        return made;
    }();
    return folder;
}

// Encodes the bytes up to the terminating NUL and copies them out of coder.result.
std::string Base64(const char* text) {
    CZR_Base64 coder;
    (void)coder.Encode(reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    return std::string(coder.result.begin(), coder.result.end());
}

void BM_ListFiles(benchmark::State& state) {
    CZR_ApiFileSystem family(nullptr);
    // The folder path is passed Base64-encoded as the one string argument.
    const std::string folder = Base64(Folder().c_str());
    NPVariant argument{};
    argument.type = NPVariantType_String;
    argument.value.stringValue = NPString{folder.c_str(), uint32_t(folder.size())};
    const ZR_ApiArgs args{1, &argument};
    for (auto _ : state) {
        // The answer is released with std::free after each call.
        char* answer = family.Handle("listFiles", args);
        benchmark::DoNotOptimize(answer);
        std::free(answer);
    }
}
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond);

void BM_PlainReaddir(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = "<array>";
        DIR* dir = opendir(Folder().c_str());
        int position = 0;
        while (const dirent* entry = readdir(dir)) {
            // Skipping . and .. keeps position counting real entries only, so ids run 0 to 9,999.
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            // Each entry becomes, for example, <property id='0'><string>…</string></property>,
            // with the name Base64-encoded.
            text.append("<property id='").append(std::to_string(position++)).append("'><string>");
            text.append(Base64(entry->d_name)).append("</string></property>");
        }
        closedir(dir);
        text.append("</array>");
        char* answer = ZR_ApiNewText(text);
        benchmark::DoNotOptimize(answer);
        std::free(answer);
    }
}
BENCHMARK(BM_PlainReaddir)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the folder after all benchmarks; if none of them ran, Folder() first creates it
    // here.
    fs::remove_all(Folder());
    return 0;
}
