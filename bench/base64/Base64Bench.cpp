// Base64 over 64 MiB: our codec in memory, and our file-to-file functions beside the system's
// `base64` command on the same files (lines of 76 characters; the command's time includes
// starting the process).
#include "foundation/ZR_Base64.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Passed to posix_spawnp so the child command runs with the benchmark's own environment.
extern char** environ;

namespace {

// The input size for every benchmark; each one reports throughput as this many plain bytes per
// iteration, decoding included.
constexpr int kSize = 64 * 1024 * 1024;

const std::vector<unsigned char>& Plain() {
    // Made once, on the first call, and shared afterwards; the fixed seed 7 gives every run the
    // same bytes, and the cast keeps only the low 8 bits of each 32-bit draw.
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(kSize);
        std::mt19937 random(7);
        for (auto& byte : b) {
            byte = static_cast<unsigned char>(random());
        }
        return b;
    }();
    return bytes;
}

const std::vector<unsigned char>& Coded() {
    // The coded text of Plain(), made once so that BM_Decode times decoding alone, not the
    // encoding of its input.
    static const std::vector<unsigned char> text = [] {
        CZR_Base64 codec;
        codec.Encode(Plain().data(), kSize);
        return codec.result;
    }();
    return text;
}

void BM_Encode(benchmark::State& state) {
    CZR_Base64 codec;
    const auto& plain = Plain();
    for (auto _ : state) {
        codec.Encode(plain.data(), kSize);
        // Keeps the result in use so the encoding in the loop cannot be optimized away.
        benchmark::DoNotOptimize(codec.result.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    CZR_Base64 codec;
    const auto& text = Coded();
    for (auto _ : state) {
        if (!codec.Decode(reinterpret_cast<const char*>(text.data()),
                          static_cast<int>(text.size()))) {
            state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(codec.result.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// Runs `base64 [args] input > output` without a shell; true when it exits with 0.
bool RunBase64(std::vector<std::string> args, const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is the output file, created or truncated, with mode 0600, which
    // stands in for the shell's redirection.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // args is taken by value, so putting the program name first does not touch the caller's
    // vector, and argv's pointers into it stay valid until the spawn returns.
    args.insert(args.begin(), "base64");
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "base64", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn (rc not 0) is never waited for; a nonzero exit status or death by a signal
    // also gives false.
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A temporary folder with the plain bytes and their coded text in lines as the system command
// writes them, removed at exit.
struct Files {
    std::filesystem::path folder;
    std::filesystem::path plain, coded, output;
    Files() {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zrb64.XXXXXX").string();
        folder = mkdtemp(pattern.data());
        plain = folder / "plain.bin";
        coded = folder / "coded.txt";
        output = folder / "out";
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(Plain().data()), kSize);
        // Records whether the system command made coded.txt; both decode benchmarks skip when it
        // did not.
        ready = RunBase64({plain.string()}, coded);
    }
    ~Files() { std::filesystem::remove_all(folder); }
    bool ready = false;
};

const Files& TempFiles() {
    // One set per process, made on the first call, which each file benchmark makes before its
    // timed loop; it is removed at exit by the destructor.
    static const Files files;
    return files;
}

void BM_EncodeFile(benchmark::State& state) {
    const Files& files = TempFiles();
    const CZR_Path plain(files.plain.c_str());
    const CZR_Path output(files.output.c_str());
    for (auto _ : state) {
        // Lines of 76 characters, as the system command writes by default, so both write the same
        // output.
        if (ZR_Base64EncodeFile(plain, output, 76) != 0) {
            state.SkipWithError("encoding the file failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
// Wall time, because file I/O and the child process do not show in this process's CPU time.
BENCHMARK(BM_EncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemEncode(benchmark::State& state) {
    const Files& files = TempFiles();
    for (auto _ : state) {
        if (!RunBase64({files.plain.string()}, files.output)) {
            state.SkipWithError("base64 failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_SystemEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFile(benchmark::State& state) {
    const Files& files = TempFiles();
    if (!files.ready) {
        state.SkipWithError("base64 failed");
        return;
    }
    const CZR_Path coded(files.coded.c_str());
    const CZR_Path output(files.output.c_str());
    for (auto _ : state) {
        if (ZR_Base64DecodeFile(coded, output) != 0) {
            state.SkipWithError("decoding the file failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemDecode(benchmark::State& state) {
    const Files& files = TempFiles();
    if (!files.ready) {
        state.SkipWithError("base64 failed");
        return;
    }
    for (auto _ : state) {
        // -d makes the command decode the lined text back into the plain bytes.
        if (!RunBase64({"-d", files.coded.string()}, files.output)) {
            state.SkipWithError("base64 -d failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_SystemDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
