// Saving a project of 100,000 windows as the program saves it (the file written into a temporary
// file, synced and renamed over the last save) beside pugixml writing the document of the same
// file, each on a warm heap and into the same folder.
#include "authoring/ZR_MainDialog.h"
#include "foundation/ZR_XmlWriter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWindows = 100000;

// A project of kWindows windows and its file in a private folder, removed at exit.
class Scene {
public:
    Scene() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrsave-XXXXXX";
        root = mkdtemp(pattern.data());
        project.main_data->SetWindowTitle("Main window \xc3\xa9");
        for (int i = 1; i < kWindows; ++i) {
            CZR_VistrobeData* sub = project.main_data->AddSubWindow();
            if (!sub)
                return;
            const std::string name = "Window" + std::to_string(i);
            sub->SetWindowName(name.c_str());
            sub->SetWindowTitle(("Title of " + name).c_str());
        }
        ok = Save(File("project.vntl")) && document.load_file(File("project.vntl").c_str());
    }
    ~Scene() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    bool Save(const std::string& file) {
        CZR_XmlWriter writer;
        return writer.Open(CZR_Path(file.c_str()), CZR_XmlWriterOptions(), true) &&
               ZR_WriteProjectRoot(writer, project) && writer.Close();
    }
    std::string File(const char* name) const { return (root / name).string(); }

    CZR_VistrobeDataList project;
    pugi::xml_document document;
    bool ok = false;

private:
    fs::path root;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ProjectSave(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::string file = scene.File("saved.vntl");
    for (auto _ : state) {
        if (!scene.ok || !scene.Save(file)) {
            state.SkipWithError("the project could not be saved");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);

void BM_PugixmlSave(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::string file = scene.File("peer.vntl");
    for (auto _ : state) {
        if (!scene.ok || !scene.document.save_file(file.c_str(), "", pugi::format_raw)) {
            state.SkipWithError("pugixml could not write the document");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
}
BENCHMARK(BM_PugixmlSave)->Unit(benchmark::kMillisecond);

} // namespace
