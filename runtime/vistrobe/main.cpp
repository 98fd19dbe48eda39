// The projector runtime program: runs the projector of the bundle it lies in.

#include "platform/qt/QtBackend.h"
#include "runtime/ZR_Vistrobe.h"
#include "ui/ZR_CarbonFunctions.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (!zr::qt::StartQtBackend(argc, argv)) {
        std::fputs("Vistrobe: no display could be opened (it needs an X or Wayland session)\n",
                   stderr);
        return 1;
    }
    ZR_RegisterToolboxFontPanel();
    const int status = ZR_VistrobeMain();
    zr::qt::StopQtBackend();
    return status;
}
