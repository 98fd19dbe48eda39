// Writes the settings file "vs.dat" of the sample projector: one centred window showing the
// movie "sample.swf".

#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zr_sample_settings OUT/vs.dat\n", stderr);
        return 2;
    }
    CZR_VistrobeDataList project;
    CZR_VistrobeData& main = *project.main_data;
    main.window_title = "Sample";
    main.window_width = 400;
    main.window_height = 300;
    main.window_position = CZR_VistrobeData::kPositionCenter;
    main.swf = CZR_Path("sample.swf");
    if (!project.WriteRuntimeSettings(CZR_Path(argv[1]))) {
        std::fprintf(stderr, "zr_sample_settings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
