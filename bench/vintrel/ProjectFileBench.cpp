// The main window opening and saving a project of 1,000 windows: the file parsed into the project
// and the panes refilled, and the project written back through a temporary file.
#include "authoring/ZR_MainDialog.h"
#include "platform/cf/CFBundle.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_Nib.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWindows = 1000;

// A private bundle made from the program's resources, the main window built from its nib, and a
// project of 1,000 windows saved once; removed at exit.
class Scene {
public:
    Scene() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench-XXXXXX";
        root = mkdtemp(pattern.data());
        const fs::path resources = root / "Vintrel.app/Contents/Resources";
        fs::create_directories(resources);
        fs::copy(fs::path(ZR_SOURCE_DIR) / "authoring/resources", resources,
                 fs::copy_options::recursive);
        zr::cf::setMainBundleFolder((root / "Vintrel.app").string() + "/");
        ok = ZR_InstallMenuBar() &&
             main.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001) && Fill() &&
             main.SaveProject(CZR_Path(File("project.vntl")));
    }
    ~Scene() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string File(const char* name) const { return (root / name).string(); }

    CZR_MainDialog main;
    bool ok = false;

private:
    bool Fill() {
        CZR_VistrobeDataList& project = main.GetProject();
        project.main_data->SetWindowTitle("Main window \xc3\xa9");
        for (int i = 1; i < kWindows; ++i) {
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
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_OpenProject1000Windows(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the main window or its project could not be made");
        return;
    }
    const CZR_Path file(scene.File("project.vntl"));
    for (auto _ : state) {
        if (!scene.main.OpenProject(file)) {
            state.SkipWithError("the project did not open");
            return;
        }
    }
    state.counters["windows"] = double(scene.main.GetProject().main_data->sub_data.size() + 1);
}
BENCHMARK(BM_OpenProject1000Windows)->Unit(benchmark::kMillisecond);

void BM_SaveProject1000Windows(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the main window or its project could not be made");
        return;
    }
    const CZR_Path file(scene.File("saved.vntl"));
    for (auto _ : state) {
        if (!scene.main.SaveProject(file)) {
            state.SkipWithError("the project was not saved");
            return;
        }
    }
    state.counters["bytes"] = double(fs::file_size(file.text));
}
BENCHMARK(BM_SaveProject1000Windows)->Unit(benchmark::kMillisecond);

} // namespace
