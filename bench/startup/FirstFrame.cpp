// Start to first frame as a whole process, for timing from outside beside the minimal Qt peer:
//   zr_first_frame bundle DEST COUNT        a copy of the sample projector at DEST showing the
//                                           sample movie in COUNT windows (the main one and
//                                           COUNT-1 sub-windows)
//   zr_first_frame masked DEST SIDE KIND    a copy with one SIDE x SIDE window, plain or masked
//                                           by a picture of its size: KIND plain, checker
//                                           (1-pixel squares) or noise
//   zr_first_frame run COUNT PROGRAM [ARG]  runs PROGRAM until COUNT first paints are logged
//                                           (each window's "what":6 record), then ends it
// Both the projector and the peer run through `run`, so the two figures carry the same cost.

#include "bench/support/MaskedBundle.h"
#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int MakeBundle(const fs::path& dest, int count) {
    if (!zr::bench::CopySample(ZR_SAMPLE_APP, dest)) {
        return 1;
    }
    CZR_VistrobeDataList project;
    CZR_VistrobeData& main = *project.main_data;
    main.window_title = "Sample";
    main.window_width = 400;
    main.window_height = 300;
    main.swf = CZR_Path("sample.swf");
    for (int i = 1; i < count; ++i) {
        CZR_VistrobeData* sub = main.AddSubWindow();
        sub->window_title = "Window " + std::to_string(i + 1);
        sub->window_width = 400;
        sub->window_height = 300;
        sub->window_is_visible = true;
        sub->swf = CZR_Path("sample.swf");
    }
    return zr::bench::WriteSettings(project, dest) ? 0 : 1;
}

std::optional<zr::bench::Mask> MaskNamed(const std::string& kind) {
    using zr::bench::Mask;
    if (kind == "plain") {
        return Mask::None;
    }
    if (kind == "checker") {
        return Mask::Checker;
    }
    if (kind == "noise") {
        return Mask::Noise;
    }
    return std::nullopt;
}

int MakeMaskedBundle(const fs::path& dest, int side, const std::string& kind) {
    const std::optional<zr::bench::Mask> mask = MaskNamed(kind);
    if (!mask) {
        std::fprintf(stderr, "zr_first_frame: unknown mask %s\n", kind.c_str());
        return 2;
    }
    return zr::bench::MakeMaskedBundle(ZR_SAMPLE_APP, dest, side, *mask) ? 0 : 1;
}

int Paints(const fs::path& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (size_t at = text.find("\"what\":6"); at != std::string::npos;
         at = text.find("\"what\":6", at + 1)) {
        ++count;
    }
    return count;
}

int Run(int count, char** program) {
    char folder[] = "/tmp/zr_first_frame.XXXXXX";
    if (!mkdtemp(folder)) {
        return 1;
    }
    const fs::path log = fs::path(folder) / "paints.jsonl";
    const std::string logVar = "ZR_STANDIN_LOG=" + log.string();
    const std::string tempVar = std::string("TMPDIR=") + folder;
    const pid_t pid = fork();
    if (pid == 0) {
        putenv(const_cast<char*>(logVar.c_str()));
        putenv(const_cast<char*>(tempVar.c_str()));
        execv(program[0], program);
        _exit(127);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool exited = false;
    while (Paints(log) < count && std::chrono::steady_clock::now() < limit) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const bool painted = Paints(log) >= count;
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(folder);
    if (!painted) {
        std::fprintf(stderr, "zr_first_frame: %s painted fewer than %d windows\n", program[0],
                     count);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bundle" && argc == 4) {
        return MakeBundle(argv[2], std::max(1, std::atoi(argv[3])));
    }
    if (mode == "masked" && argc == 5) {
        return MakeMaskedBundle(argv[2], std::max(1, std::atoi(argv[3])), argv[4]);
    }
    if (mode == "run" && argc >= 4) {
        return Run(std::max(1, std::atoi(argv[2])), argv + 3);
    }
    std::fputs(
        "usage: zr_first_frame bundle DEST COUNT | masked DEST SIDE plain|checker|noise | run "
        "COUNT PROGRAM [ARG...]\n",
        stderr);
    return 2;
}
