// The copy engine against `cp -a` on the same 200 MiB tree of mixed file sizes, extended
// attributes and links.
#include "foundation/ZR_CopyEngine.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes size bytes of fill in chunks of at most 64 KiB; 10 KiB takes one 10,240-byte write, and
// 40 MiB takes 640 full chunks.
void writeBytes(const fs::path& file, size_t size, char fill) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(64 * 1024, fill);
    while (size > 0) {
        const size_t n = std::min(size, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
}

void tag(const fs::path& item, const char* name, const std::string& value) {
    // lsetxattr tags the link itself when item is a symbolic link; a failure aborts, since a tree
    // without its attributes is not the tree both copiers are meant to be measured on.
    if (lsetxattr(item.c_str(), name, value.data(), value.size(), 0) != 0) {
        std::fprintf(stderr, "cannot set %s on %s\n", name, item.c_str());
        std::abort();
    }
}

// About 200 MiB as a project's output holds it: 2 x 40 MiB and 60 x 1 MiB files, 6,000 small
// files of 10 KiB in 200 folders, extended attributes on every other small file and on each
// folder, and links to files and folders.
class Tree {
public:
    // mkdtemp makes the root with a unique name; src holds the tree and dest receives each copy.
    Tree() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-XXXXXX";
        root_ = mkdtemp(pattern.data());
        const fs::path src = source();
        for (int i = 0; i < 2; ++i) {
            fs::create_directories(src / "large");
            // 40u << 20 is 41,943,040 bytes per file.
            writeBytes(src / "large" / ("movie" + std::to_string(i) + ".swf"), 40u << 20, 'L');
        }
        for (int i = 0; i < 60; ++i) {
            // i % 6 spreads the 60 files over 6 folders, 10 in each.
            const fs::path folder = src / "medium" / std::to_string(i % 6);
            fs::create_directories(folder);
            writeBytes(folder / ("file" + std::to_string(i)), 1u << 20, 'M');
        }
        // A 44-byte value of 0x01 bytes, stored as user.zr.finder on every sixth small file.
        const std::string finder(44, '\x01');
        for (int i = 0; i < 6000; ++i) {
            const fs::path folder = src / "small" / std::to_string(i % 40) / std::to_string(i % 5);
            // create_directories returns true only when it made the folder, so the folder's
            // attribute and its "up" link are added once per folder, not once per file.
            if (fs::create_directories(folder)) {
                tag(folder, "user.folder", "a folder's note");
                // The link is relative: from small/a/b, "../.." leads to small, so it points
                // inside whichever tree holds it.
                fs::create_directory_symlink("../..", folder / "up");
            }
            const fs::path file = folder / ("f" + std::to_string(i));
            writeBytes(file, 10u << 10, 'S');
            // Even files get user.comment; every sixth file (also even) adds user.zr.finder; every
            // tenth gets a link beside it.
            if (i % 2 == 0) {
                tag(file, "user.comment", "exported by the build, item " + std::to_string(i));
            }
            if (i % 6 == 0) {
                tag(file, "user.zr.finder", finder);
            }
            if (i % 10 == 0) {
                // The target is the bare file name, resolved against the folder holding both link
                // and file.
                fs::create_symlink(file.filename(), folder / ("link" + std::to_string(i)));
            }
        }
        fs::create_directories(destParent());
    }
    fs::path source() const { return root_ / "src"; }
    fs::path destParent() const { return root_ / "dest"; }
    // Also writes back what earlier copies left dirty, so that no run pays for another's.
    void clearDest() const {
        // Removing and remaking dest gives every copy an empty destination.
        fs::remove_all(destParent());
        fs::create_directories(destParent());
        // sync flushes the dirty data of every earlier write, including the tree itself on the
        // first call, before the next copy starts.
        sync();
    }

private:
    fs::path root_;
};

// Adds user and system time in milliseconds: 1 s and 250,000 µs give 1,250 ms.
double cpuMs(const rusage& usage) {
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The processor time (user and system) that the copies took, next to the wall time: the disk
// makes the wall time noisy on a shared machine, the processor time shows the work done.
void reportCpu(benchmark::State& state, double totalMs) {
    // With zero iterations, for instance after a skip in the first pass, the counter is 0 rather
    // than a division by zero.
    state.counters["cpu_ms_per_copy"] =
        state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
}

const Tree& tree() {
    static const Tree t;
    return t;
}

void BM_CopyEngine(benchmark::State& state) {
    const Tree& t = tree();
    FSRef source{}, dest{};
    double cpu = 0;
    if (FSPathMakeRef(t.source().c_str(), &source, nullptr) != noErr) {
        state.SkipWithError("no source tree");
        return;
    }
    for (auto _ : state) {
        // Clearing the destination and resolving its reference stay outside the timed part.
        state.PauseTiming();
        t.clearDest();
        if (FSPathMakeRef(t.destParent().c_str(), &dest, nullptr) != noErr) {
            state.SkipWithError("no destination folder");
            break;
        }
        rusage before{}, after{};
        // getrusage brackets only the copy call, and its own calls run with timing paused;
        // RUSAGE_SELF counts this process's time only.
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        const OSErr err = ZR_FsuObjectCopy(&source, &dest, 0, 0, kZRDuplicateFail, nullptr, false,
                                           false, nullptr, nullptr, nullptr, nullptr);
        state.PauseTiming();
        getrusage(RUSAGE_SELF, &after);
        cpu += cpuMs(after) - cpuMs(before);
        state.ResumeTiming();
        if (err != noErr) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    reportCpu(state, cpu);
    // 200ll << 20 is 209,715,200 bytes per copy, the tree's nominal size rather than a measured
    // one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

void BM_CpArchive(benchmark::State& state) {
    const Tree& t = tree();
    const std::string source = t.source().string();
    // With the trailing slash, cp -a puts the copy at dest/src.
    const std::string dest = t.destParent().string() + "/";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.clearDest();
        state.ResumeTiming();
        // posix_spawnp takes argv as non-const char*, hence the casts.
        std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>("-a"),
                                   const_cast<char*>(source.c_str()),
                                   const_cast<char*>(dest.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        // wait4 fills usage with the child's own resource use, so cp's processor time is counted,
        // not this process's.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || status != 0) {
            state.SkipWithError("cp -a failed");
            break;
        }
        cpu += cpuMs(usage);
    }
    reportCpu(state, cpu);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200ll << 20));
}

} // namespace

BENCHMARK(BM_CopyEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
