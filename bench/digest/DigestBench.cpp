// The file CRC-32 and MD5 beside zlib's crc32 streamed over the same file in blocks and `md5sum`
// over the same 512 MiB file; the buffer CRC-32 over the file mapped whole, beside zlib's.
#include "foundation/ZR_Digest.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// 512 << 20 is 536,870,912 bytes (512 MiB); every benchmark reports this many bytes per iteration,
// so the report gives rates in bytes per second.
constexpr std::size_t kFileSize = std::size_t{512} << 20;

// A 512 MiB file of random bytes, mapped for reading, removed when the program ends.
class BigFile {
public:
    // Makes a uniquely named file under TMPDIR, or under /tmp when TMPDIR is unset or empty, fills
    // it and maps it; any failure aborts the whole program because every benchmark here reads this
    // file.
    BigFile() {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-digest-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            std::abort();
        }
        // The fixed seed 1 gives the same bytes on every run, so results from different runs
        // compare.
        std::mt19937_64 random(1);
        // 1 << 17 eight-byte words make 1 MiB per write, so 512 writes fill kFileSize exactly.
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t done = 0; done < kFileSize; done += block.size() * 8) {
            for (auto& word : block) {
                word = random();
            }
            // A short write aborts, so the file is never smaller than the mapping and the byte
            // counts assume.
            if (write(fd, block.data(), block.size() * 8) !=
                static_cast<ssize_t>(block.size() * 8)) {
                std::abort();
            }
        }
        data_ = mmap(nullptr, kFileSize, PROT_READ, MAP_SHARED, fd, 0);
        // The mapping stays usable after its descriptor is closed, so the descriptor is not kept.
        close(fd);
        if (data_ == MAP_FAILED) {
            std::abort();
        }
    }
    // Runs at program exit, since the only instance is the function-local static in File().
    ~BigFile() {
        munmap(data_, kFileSize);
        std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_); }

private:
    std::string path_;
    void* data_ = nullptr;
};

// The file is built on the first call, which each benchmark makes before its timed loop, so the
// 512 MiB write is never timed.
const BigFile& File() {
    static const BigFile file;
    return file;
}

void BM_Crc32File(benchmark::State& state) {
    const BigFile& file = File();
    // The path is built once, outside the loop, so only the read and the CRC are timed.
    const CZR_Path path(file.path());
    for (auto _ : state) {
        std::uint32_t crc = 0;
        if (!ZR_Crc32File(path, &crc)) {
            state.SkipWithError("crc failed");
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ZlibCrc32Streamed(benchmark::State& state) {
    const BigFile& file = File();
    std::vector<unsigned char> block(std::size_t{128} << 10);
    for (auto _ : state) {
        const int fd = open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        // crc32(0, Z_NULL, 0) gives zlib's starting value; each block's result feeds the next
        // call.
        uLong crc = ::crc32(0L, Z_NULL, 0);
        ssize_t got = 0;
        // read returns 0 at end of file and -1 on error, and either ends the loop.
        while ((got = read(fd, block.data(), block.size())) > 0) {
            crc = ::crc32(crc, block.data(), static_cast<uInt>(got));
        }
        close(fd);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Crc32Mapped(benchmark::State& state) {
    const BigFile& file = File();
    for (auto _ : state) {
        std::uint32_t crc = 0;
        // The length is passed as int; 536,870,912 fits below INT_MAX (2,147,483,647).
        if (!ZR_Crc32(file.bytes(), static_cast<int>(kFileSize), &crc)) {
            state.SkipWithError("crc failed");
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ZlibCrc32Mapped(benchmark::State& state) {
    const BigFile& file = File();
    for (auto _ : state) {
        // The whole mapping goes to zlib in one call; 536,870,912 fits in its 32-bit length.
        benchmark::DoNotOptimize(::crc32(::crc32(0L, Z_NULL, 0), file.bytes(), kFileSize));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Md5File(benchmark::State& state) {
    const BigFile& file = File();
    for (auto _ : state) {
        // The stream is opened inside the loop, so opening the file is timed with the digest.
        CZR_Md5 md5(std::fopen(file.path().c_str(), "rb"));
        benchmark::DoNotOptimize(md5.HexDigest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Md5sum(benchmark::State& state) {
    const BigFile& file = File();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes to /dev/null, so md5sum's result line stays out of the
        // benchmark report.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string path = file.path();
        // posix_spawnp takes non-const char* arguments, so the name and a copy of the path give it
        // writable storage.
        char name[] = "md5sum";
        char* argv[] = {name, path.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // Counts as failure a spawn error, a wait that does not return this child, or any non-zero
        // status, including death by a signal.
        if (posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0) {
            state.SkipWithError("md5sum failed");
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

} // namespace

// Five passes each; real time is reported because the spawned md5sum does its work outside this
// process's CPU time.
BENCHMARK(BM_Crc32File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZlibCrc32Streamed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Crc32Mapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZlibCrc32Mapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Md5File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
