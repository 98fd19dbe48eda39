// The copy engine against `cp -a` on the same 200 MiB tree of mixed file sizes.
#include "foundation/ZR_CopyEngine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& file, size_t size, char fill) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(64 * 1024, fill);
    while (size > 0) {
        const size_t n = std::min(size, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
}

// 3 x 40 MiB, 60 x 1 MiB and 1280 x 16 KiB in nested folders: 200 MiB.
class Tree {
public:
    Tree() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-XXXXXX";
        root_ = mkdtemp(pattern.data());
        const fs::path src = source();
        for (int i = 0; i < 3; ++i) {
            fs::create_directories(src / "large");
            writeBytes(src / "large" / ("movie" + std::to_string(i) + ".swf"), 40u << 20, 'L');
        }
        for (int i = 0; i < 60; ++i) {
            const fs::path folder = src / "medium" / std::to_string(i % 6);
            fs::create_directories(folder);
            writeBytes(folder / ("file" + std::to_string(i)), 1u << 20, 'M');
        }
        for (int i = 0; i < 1280; ++i) {
            const fs::path folder = src / "small" / std::to_string(i % 40) / std::to_string(i % 4);
            fs::create_directories(folder);
            writeBytes(folder / ("f" + std::to_string(i)), 16u << 10, 'S');
        }
        fs::create_directories(destParent());
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path source() const { return root_ / "src"; }
    fs::path destParent() const { return root_ / "dest"; }
    void clearDest() const {
        fs::remove_all(destParent());
        fs::create_directories(destParent());
    }

private:
    fs::path root_;
};

const Tree& tree() {
    static const Tree t;
    return t;
}

void BM_CopyEngine(benchmark::State& state) {
    const Tree& t = tree();
    FSRef source{}, dest{};
    FSPathMakeRef(t.source().c_str(), &source, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        t.clearDest();
        FSPathMakeRef(t.destParent().c_str(), &dest, nullptr);
        state.ResumeTiming();
        const OSErr err = ZR_FsuObjectCopy(&source, &dest, 0, 0, kZRDuplicateFail, nullptr, false,
                                           false, nullptr, nullptr, nullptr, nullptr);
        if (err != noErr) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

void BM_CpArchive(benchmark::State& state) {
    const Tree& t = tree();
    const std::string source = t.source().string();
    const std::string dest = t.destParent().string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        t.clearDest();
        state.ResumeTiming();
        std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>("-a"),
                                   const_cast<char*>(source.c_str()),
                                   const_cast<char*>(dest.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("cp -a failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

} // namespace

BENCHMARK(BM_CopyEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
