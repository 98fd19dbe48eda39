// CPU time of a paused movie player pane while the event loop runs for two seconds under the Qt
// backend (offscreen unless QT_QPA_PLATFORM says otherwise), beside the same window without a
// movie. The pane's idle timer ticks at the movie's frame rate and draws nothing while paused,
// so the two stay close and near zero.

#include "media/ZR_MoviePanes.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace tb = zr::tb;

constexpr tb::EventTime kLoopSeconds = 2.0;
constexpr tb::OSType kPane = tb::FourCC("mPly");

int g_argc = 1;
char g_name[] = "zr_bench_panes";
char* g_argv[] = {g_name, nullptr};

// A 2-second 320 × 240 movie at 30 frames a second, made once by the ffmpeg program.
const std::string& TestMovie() {
    static const std::string path = [] {
        const auto folder =
            std::filesystem::temp_directory_path() / ("zr-panes-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "movie.mp4").string();
        const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i "
                                    "testsrc=size=320x240:rate=30:duration=2 -c:v libx264 "
                                    "-pix_fmt yuv420p '" +
                                    file + "'";
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

bool StartBackend() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    tb::ResetToolbox();
    return zr::qt::StartQtBackend(g_argc, g_argv);
}

void StopBackend() {
    zr::qt::StopQtBackend();
    tb::ResetToolbox();
}

void RunLoop() {
    tb::EventLoopTimerRef quit;
    (void)tb::InstallEventLoopTimer(
        kLoopSeconds, 0, [](tb::EventLoopTimerRef) { tb::QuitApplicationEventLoop(); }, &quit);
    (void)tb::RunApplicationEventLoop();
    (void)tb::RemoveEventLoopTimer(quit);
}

// The window with a user pane, and with `movie` a paused player pane showing it.
void IdleWindow(benchmark::State& state, bool movie) {
    if (movie && TestMovie().empty()) {
        state.SkipWithError("no test movie");
        return;
    }
    if (!StartBackend()) {
        state.SkipWithError("no Qt backend");
        return;
    }
    tb::WindowRef window;
    tb::ControlRef user;
    (void)tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(50, 50, 400, 300), &window);
    (void)tb::CreateUserPaneControl(window, tb::MakeRect(20, 20, 340, 260), 0, &user);
    (void)tb::SetControlID(user, tb::ControlID{kPane, 1});
    (void)tb::ShowWindow(window);
    {
        CZR_MoviePlayerPane pane;
        if (!pane.Attach(kPane, &window, 1) || (movie && !pane.Open(TestMovie().c_str(), true))) {
            state.SkipWithError("the pane does not open the movie");
        } else {
            for (auto _ : state) {
                RunLoop();
            }
        }
    }
    StopBackend();
}

void BM_IdlePausedPlayerPane(benchmark::State& state) {
    IdleWindow(state, true);
}
void BM_IdleWindowWithoutMovie(benchmark::State& state) {
    IdleWindow(state, false);
}

BENCHMARK(BM_IdlePausedPlayerPane)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_IdleWindowWithoutMovie)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
