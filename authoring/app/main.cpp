// The authoring program: starts the Qt presentation backend and runs the program's start-up
// sequence. The one argument is a project file to open instead of the project selector.

#include "authoring/ZR_Application.h"
#include "platform/qt/QtBackend.h"
#include "ui/ZR_CarbonFunctions.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (!zr::qt::StartQtBackend(argc, argv)) {
        std::fputs("Vintrel: no display could be opened (it needs an X or Wayland session)\n",
                   stderr);
        return 1;
    }
    ZR_RegisterToolboxFontPanel();
    const int status = ZR_VintrelMain(argc, argv);
    zr::qt::StopQtBackend();
    return status;
}
