// Building a projector whose movies and extra files total 200 MiB, against `cp -a` of the same
// files: the bundle's own files are small, so the build should cost about what the copy does.
#include "authoring/ZR_VistrobeBuilder.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes size bytes of fill in 64 KiB blocks, creating the parent folders first; the last block is
// shorter, e.g. a size of 100 writes one block of 100 bytes.
void writeBytes(const fs::path& file, size_t size, char fill) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string block(64 * 1024, fill);
    while (size > 0) {
        const size_t n = std::min(size, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
}

// Two 40 MiB movies, 60 extra files of 1 MiB and an extra folder of 6,000 files of 10 KiB, all
// directly in src/; a tiny template folder; and the project naming them.
class Scene {
public:
    Scene() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR is used when it is set and not empty, otherwise /tmp.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-XXXXXX";
        root_ = mkdtemp(pattern.data());
        const fs::path src = source();
        writeBytes(src / "main.swf", 40u << 20, 'L');
        writeBytes(src / "sub.swf", 40u << 20, 'S');
        for (int i = 0; i < 60; ++i) {
            writeBytes(src / ("data" + std::to_string(i) + ".bin"), 1u << 20, 'M');
        }
        // The 6,000 files are spread over 40 subfolders of assets, 150 in each; at 10 KiB each
        // they come to about 58.6 MiB, which with the 80 MiB of movies and 60 MiB of files makes
        // the roughly 200 MiB counted below.
        for (int i = 0; i < 6000; ++i) {
            writeBytes(src / "assets" / std::to_string(i % 40) / ("f" + std::to_string(i)),
                       10u << 10, 's');
        }
        const fs::path t = templateFolder();
        // Each of the three template kinds gets a 64 KiB Vistrobe file marked executable.
        for (const char* kind : {"p", "i", "u"}) {
            writeBytes(t / kind / "Vistrobe", 64u << 10, 'R');
            fs::permissions(t / kind / "Vistrobe", fs::perms(0755));
        }
        writeBytes(t / "English.lproj" / "Localizable.strings", 100, 'x');
        writeBytes(t / "Flash Player.plugin" / "Contents" / "MacOS" / "Flash Player", 64u << 10,
                   'P');
        writeBytes(t / "app.icns", 8, 'i');

        // Only the universal Mac output is turned on, named Big.app, written into dest.
        project.output_folder = CZR_Path(destParent().string() + "/");
        project.output_macuniversal = true;
        project.output_macuniversal_filename = "Big.app";
        project.main_data->swf = CZR_Path((src / "main.swf").string());
        project.main_data->AddSubWindow()->swf = CZR_Path((src / "sub.swf").string());
        for (int i = 0; i < 60; ++i) {
            project.main_data->more_files.Append(
                CZR_Path((src / ("data" + std::to_string(i) + ".bin")).string()));
        }
        // The folder is appended with a trailing slash, the same form as output_folder above.
        project.main_data->more_files.Append(CZR_Path((src / "assets").string() + "/"));
        fs::create_directories(destParent());
    }
    ~Scene() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    fs::path source() const { return root_ / "src"; }
    fs::path templateFolder() const { return root_ / "pr_tmp"; }
    fs::path destParent() const { return root_ / "dest"; }
    // Also writes back what earlier runs left dirty, so that no run pays for another's.
    void clearDest() const {
        fs::remove_all(destParent());
        fs::create_directories(destParent());
        // sync runs inside the paused part of each iteration, so writing back dirty data from the
        // last build or copy is not timed.
        sync();
    }

    CZR_VistrobeDataList project;

private:
    fs::path root_;
};

Scene& scene() {
    // One scene per process, made on first use, so the source files are written once and shared by
    // all four registrations.
    static Scene s;
    return s;
}

void BM_BuildProjector(benchmark::State& state) {
    Scene& s = scene();
    CZR_VistrobeBuilder builder;
    builder.SetTemplateFolder(CZR_Path(s.templateFolder().string()));
    for (auto _ : state) {
        state.PauseTiming();
        s.clearDest();
        state.ResumeTiming();
        // A failed build reports the builder's error text and stops the loop.
        if (!builder.Build(&s.project, nullptr)) {
            state.SkipWithError(builder.GetErrorText().c_str());
            break;
        }
    }
    // A fixed count of 200 MiB per build, not a measure of the bytes actually written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

void BM_CpArchive(benchmark::State& state) {
    Scene& s = scene();
    const std::string source = s.source().string();
    const std::string dest = s.destParent().string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        s.clearDest();
        state.ResumeTiming();
        // posix_spawnp takes non-const strings, but it does not change them; with the trailing
        // slash on dest, cp copies src into dest as dest/src.
        std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>("-a"),
                                   const_cast<char*>(source.c_str()),
                                   const_cast<char*>(dest.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        // status is the raw wait status, which is 0 only for a normal exit with code 0.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("cp -a failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

} // namespace

// Interleaved, so that a drift of the shared machine's speed hits both alike.
BENCHMARK(BM_BuildProjector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Five iterations each, so every build and copy starts from a freshly cleared dest.
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BuildProjector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
