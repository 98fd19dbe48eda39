// A movie's scripting request from script text to XML answer, in process; and the start of a
// projector program until the plug-in has painted its first frame, with a plain window and with
// masked windows of large masks.

#include "bench/support/MaskedBundle.h"
#include "platform/cf/CFBundle.h"
#include "platform/qt/X11Shape.h"
#include "platform/toolbox/Region.h"
#include "runtime/ZR_ScriptObjects.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A bundle with the stand-in plug-in in a private temporary folder, removed at the end.
class Bundle {
public:
    Bundle() {
        root = fs::temp_directory_path() / ("zr_runtime_bench_" + std::to_string(getpid()));
        const fs::path resources = root / "Bench.app/Contents/Resources";
        fs::create_directories(resources);
        fs::create_directory_symlink(fs::path(ZR_STANDIN_ROOT) / "full/Flash Player.plugin",
                                     resources / "Flash Player.plugin");
        zr::cf::setMainBundleFolder((root / "Bench.app").string() + "/");
    }
    ~Bundle() {
        zr::cf::setMainBundleFolder("");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

// The runtime started in process on the stand-in's bundle, with the movie's script calls made
// through its main window; shut down at the end.
class StartedRuntime {
public:
    StartedRuntime() : started(app.Start(&app.GetProject())) {}
    ~StartedRuntime() {
        if (started) {
            app.Shutdown();
        }
    }
    StartedRuntime(const StartedRuntime&) = delete;
    StartedRuntime& operator=(const StartedRuntime&) = delete;

    bool Started() const { return started; }
    CZR_VistrobeWindow* Window() { return app.GetMainWindow(); }
    // One request as the movie makes it, its answer converted to XML and dropped.
    void Request(const std::string& call) {
        const std::string script =
            "try { __flash__toXML(" + call + ") ; } catch (e) { \"<undefined/>\"; }";
        NPString text{script.data(), uint32_t(script.size())};
        NPVariant result{};
        NPN_Evaluate(&Window()->GetInstance()->npp, ZR_GetHostObject(ZR_HostObject::Window), &text,
                     &result);
        benchmark::DoNotOptimize(result);
        NPN_ReleaseVariantValue(&result);
    }

private:
    Bundle bundle;
    CZR_Vistrobe app;
    bool started;
};

void RunRequest(benchmark::State& state, const char* request, bool needsWindowFamily) {
    StartedRuntime runtime;
    if (!runtime.Started()) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    if (needsWindowFamily && !runtime.Window()->GetFamilies().Find(ZR_ApiFamilyId::Window)) {
        state.SkipWithError("no Window family registered");
        return;
    }
    for (auto _ : state) {
        runtime.Request(request);
    }
}

void BM_RequestInvokeBridge(benchmark::State& state) {
    RunRequest(state, ":request(\"third part\")", false);
}
BENCHMARK(BM_RequestInvokeBridge);

void BM_RequestWindowGetTitle(benchmark::State& state) {
    RunRequest(state, "Window.getTitle(\"MainWindow\")", true);
}
BENCHMARK(BM_RequestWindowGetTitle);

// A movie's Window.setSize to a large square and back to 640 x 480, in process: each resize
// costs a port of the new size, with the pixels that stay visible copied into it.
void BM_WindowSetSize(benchmark::State& state) {
    StartedRuntime runtime;
    if (!runtime.Started()) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const std::string side = std::to_string(state.range(0));
    const std::string large = "Window.setSize(\"MainWindow\",\"" + side + "\",\"" + side + "\")";
    const std::string small = "Window.setSize(\"MainWindow\",\"640\",\"480\")";
    for (auto _ : state) {
        runtime.Request(large);
        runtime.Request(small);
    }
    runtime.Request(large);
    if (runtime.Window()->GetWidth() < state.range(0)) {
        state.SkipWithError("the window did not take the size asked");
    }
}
BENCHMARK(BM_WindowSetSize)->ArgName("side")->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

// Mask pictures of 2048 x 2048 pixels (and, for the start, 4096 x 4096) that make few to very many
// rectangles.
constexpr int kMaskSide = 2048;

using zr::bench::Dark;
using zr::bench::Mask;

// The shape of a masked window from its mask: at the picture's size and at a smaller window's.
zr::tb::PixelMask MaskPixels(Mask mask) {
    const size_t perRow = zr::tb::PixelMask::WordsPerRow(kMaskSide);
    std::vector<uint64_t> words(perRow * kMaskSide);
    for (int y = 0; y < kMaskSide; ++y) {
        for (int x = 0; x < kMaskSide; ++x)
            words[size_t(y) * perRow + size_t(x) / 64] |= uint64_t(Dark(mask, x, y, kMaskSide))
                                                          << (x % 64);
    }
    return zr::tb::PixelMask(kMaskSide, kMaskSide, std::move(words));
}

void BM_MaskShape(benchmark::State& state) {
    const Mask mask = Mask(state.range(0));
    const int side = int(state.range(1));
    const zr::tb::PixelMask pixels = MaskPixels(mask);
    for (auto _ : state) {
        const zr::tb::Region shape = pixels.ToRegion(zr::tb::MakeRect(0, 0, side, side));
        benchmark::DoNotOptimize(shape.Rects().data());
    }
}
BENCHMARK(BM_MaskShape)
    ->ArgNames({"mask", "side"})
    ->ArgsProduct({benchmark::CreateDenseRange(int(Mask::Disc), int(Mask::Noise), 1),
                   {800, kMaskSide}})
    ->Unit(benchmark::kMillisecond);

// The shape a masked window of the picture's size gives an X server: coarsened to the server's
// budget of rectangles as it is made from the mask's rows.
void BM_ServerShape(benchmark::State& state) {
    const zr::tb::PixelMask pixels = MaskPixels(Mask(state.range(0)));
    for (auto _ : state) {
        const zr::tb::Region coarse = zr::qt::x11::CoarsenShape(pixels, pixels.Frame(), 16384);
        benchmark::DoNotOptimize(coarse.Rects().data());
    }
}
BENCHMARK(BM_ServerShape)
    ->ArgName("mask")
    ->DenseRange(int(Mask::Disc), int(Mask::Noise))
    ->Unit(benchmark::kMillisecond);

#ifdef ZR_SAMPLE_APP
// Whether the log shows an update event handled by the plug-in.
bool Painted(const fs::path& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\"what\":6") != std::string::npos;
}

// Starts the projector again and again, each time until its first frame is painted.
void RunToFirstFrame(benchmark::State& state, const fs::path& root, const fs::path& app) {
    const fs::path temp = root / "tmp";
    fs::create_directories(temp);
    const std::string program = (app / "Contents/MacOS/Vistrobe").string();
    for (auto _ : state) {
        const fs::path log = root / "standin.jsonl";
        fs::remove(log);
        const std::string logVar = "ZR_STANDIN_LOG=" + log.string();
        const std::string tempVar = "TMPDIR=" + temp.string();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // Offscreen unless the caller chose a platform, such as an X server's.
            if (!getenv("QT_QPA_PLATFORM"))
                putenv(const_cast<char*>("QT_QPA_PLATFORM=offscreen"));
            putenv(const_cast<char*>(logVar.c_str()));
            putenv(const_cast<char*>(tempVar.c_str()));
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto limit = start + std::chrono::seconds(60);
        while (!Painted(log) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = std::chrono::steady_clock::now();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (end >= limit) {
            state.SkipWithError("no frame was painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    Bundle bundle;
    const fs::path app = bundle.root / "Sample.app";
    if (!zr::bench::CopySample(ZR_SAMPLE_APP, app)) {
        state.SkipWithError("the sample could not be copied");
        return;
    }
    RunToFirstFrame(state, bundle.root, app);
}
BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

void BM_StartMaskedWindow(benchmark::State& state) {
    const Mask mask = Mask(state.range(0));
    const int side = int(state.range(1));
    Bundle bundle;
    const fs::path app = bundle.root / "Sample.app";
    if (!zr::bench::MakeMaskedBundle(ZR_SAMPLE_APP, app, side, mask)) {
        state.SkipWithError("the masked sample could not be made");
        return;
    }
    RunToFirstFrame(state, bundle.root, app);
}
BENCHMARK(BM_StartMaskedWindow)
    ->ArgNames({"mask", "side"})
    ->ArgsProduct({benchmark::CreateDenseRange(int(Mask::None), int(Mask::Noise), 1),
                   {kMaskSide, 2 * kMaskSide}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

} // namespace
