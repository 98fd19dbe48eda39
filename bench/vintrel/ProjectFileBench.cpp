// The authoring program's main window opening and saving projects of 100, 1,000 and 10,000
// windows through the Qt backend (offscreen), as the program runs: the file parsed into the
// project and the panes and their Qt widgets refilled, and the project written back through a
// temporary file.
#include "authoring/ZR_MainDialog.h"
#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_Nib.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int g_argc = 1;
char g_name[] = "zr_bench_vintrel";
char* g_argv[] = {g_name, nullptr};

// The Qt backend, a private bundle made from the program's resources and the main window built
// from its nib and shown; a project file of each size is written when first asked for. Removed
// at exit.
class Scene {
public:
    Scene() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-XXXXXX";
        root = mkdtemp(pattern.data());
        const fs::path resources = root / "Vintrel.app/Contents/Resources";
        fs::create_directories(resources);
        fs::copy(fs::path(ZR_SOURCE_DIR) / "authoring/resources", resources,
                 fs::copy_options::recursive);
        zr::cf::setMainBundleFolder((root / "Vintrel.app").string() + "/");
        ok = zr::qt::StartQtBackend(g_argc, g_argv) && ZR_InstallMenuBar() &&
             main.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001) &&
             main.Show(true);
    }
    ~Scene() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The file of a project with this many windows; empty when it could not be made.
    std::string Project(int windows) {
        auto it = projects.find(windows);
        if (it != projects.end())
            return it->second;
        const std::string file = (root / ("project" + std::to_string(windows) + ".vntl")).string();
        const bool made = Fill(windows) && main.SaveProject(CZR_Path(file));
        return projects[windows] = made ? file : std::string();
    }
    std::string File(const char* name) const { return (root / name).string(); }

    CZR_MainDialog main;
    bool ok = false;

private:
    bool Fill(int windows) {
        main.ResetProject();
        CZR_VistrobeDataList& project = main.GetProject();
        project.main_data->SetWindowTitle("Main window \xc3\xa9");
        for (int i = 1; i < windows; ++i) {
            CZR_VistrobeData* sub = project.main_data->AddSubWindow();
            if (!sub)
                return false;
            const std::string name = "Window" + std::to_string(i);
            sub->SetWindowName(name.c_str());
            sub->SetWindowTitle(("Title of " + name).c_str());
        }
        return true;
    }

    fs::path root;
    std::map<int, std::string> projects;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_OpenProject(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::string project = scene.ok ? scene.Project(int(state.range(0))) : std::string();
    if (project.empty()) {
        state.SkipWithError("the main window or its project could not be made");
        return;
    }
    const CZR_Path file(project);
    for (auto _ : state) {
        if (!scene.main.OpenProject(file)) {
            state.SkipWithError("the project did not open");
            return;
        }
    }
    state.counters["windows"] = double(scene.main.GetProject().main_data->sub_data.size() + 1);
}
BENCHMARK(BM_OpenProject)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each save follows an open of its own, untimed, as the program's first save after opening does:
// what opening leaves to the heap (its sizes and its thresholds) is what the save runs on.
void BM_SaveProject(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::string project = scene.ok ? scene.Project(int(state.range(0))) : std::string();
    if (project.empty()) {
        state.SkipWithError("the main window or its project could not be made");
        return;
    }
    const CZR_Path opened(project);
    const CZR_Path file(scene.File("saved.vntl"));
    for (auto _ : state) {
        state.PauseTiming();
        const bool open = scene.main.OpenProject(opened);
        state.ResumeTiming();
        if (!open) {
            state.SkipWithError("the project did not open");
            return;
        }
        if (!scene.main.SaveProject(file)) {
            state.SkipWithError("the project was not saved");
            return;
        }
    }
    state.counters["bytes"] = double(fs::file_size(file.text));
}
BENCHMARK(BM_SaveProject)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
