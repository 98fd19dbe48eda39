// zr_vintrel_open FOLDER make WINDOWS: a bundle of the program's resources in FOLDER and a
// project of that many windows, FOLDER/projectWINDOWS.vntl.
// zr_vintrel_open FOLDER start: the program's start with that bundle (Qt backend offscreen, menu
// bar, main window from its nib, shown), then exit.
// zr_vintrel_open FOLDER open FILE: the same start, then the project opened through the main
// window's own command. The difference between the two is what opening costs above the start.
#include "authoring/ZR_MainDialog.h"
#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_Nib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool MakeProject(CZR_MainDialog& main, int windows, const std::string& file) {
    main.ResetProject();
    CZR_VistrobeDataList& project = main.GetProject();
    project.main_data->SetWindowTitle("Main window \xc3\xa9");
    for (int i = 1; i < windows; ++i) {
        CZR_VistrobeData* sub = project.main_data->AddSubWindow();
        if (!sub) {
            return false;
        }
        const std::string name = "Window" + std::to_string(i);
        sub->SetWindowName(name.c_str());
        sub->SetWindowTitle(("Title of " + name).c_str());
    }
    return main.SaveProject(CZR_Path(file));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[2], "start") != 0 && argc != 4)) {
        std::fprintf(stderr, "usage: zr_vintrel_open FOLDER make WINDOWS | start | open FILE\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string mode = argv[2];
    const fs::path bundle = folder / "Vintrel.app";
    if (mode == "make") {
        std::error_code error;
        fs::remove_all(bundle, error);
        fs::create_directories(bundle / "Contents/Resources");
        fs::copy(fs::path(ZR_SOURCE_DIR) / "authoring/resources", bundle / "Contents/Resources",
                 fs::copy_options::recursive);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zr::cf::setMainBundleFolder(bundle.string() + "/");
    int qtArgc = 1;
    CZR_MainDialog main;
    if (!zr::qt::StartQtBackend(qtArgc, argv) || !ZR_InstallMenuBar() ||
        !main.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001) ||
        !main.Show(true)) {
        std::fprintf(stderr, "zr_vintrel_open: the main window could not be made\n");
        return 1;
    }
    bool ok = true;
    if (mode == "make") {
        const int windows = std::atoi(argv[3]);
        ok = MakeProject(main, windows,
                         (folder / ("project" + std::to_string(windows) + ".vntl")).string());
    } else if (mode == "open") {
        ok = main.OpenProject(CZR_Path(fs::absolute(argv[3]).string()));
    }
    if (!ok) {
        std::fprintf(stderr, "zr_vintrel_open: %s failed\n", mode.c_str());
        return 1;
    }
    return 0;
}
