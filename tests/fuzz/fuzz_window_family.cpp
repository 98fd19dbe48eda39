// The "Window." family on any request: the input, split at ",", is the method and its arguments.
// Two windows are open (one of them masked) and a third can be opened; every answer is a complete
// text or none, and the windows survive whatever the movie asks.

#include "platform/toolbox/Toolbox.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/fuzz/FuzzScratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A 4 x 4 picture (BMP, 24 bits) with a dark centre, as the masked window's mask.
const std::string& MaskPath() {
    static const zr::fuzz::ScratchFile file("zr_fuzz_window_mask_");
    static const bool written = [] {
        uint8_t bmp[54 + 48] = {'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0,
                                0,   0,   4,   0, 0, 0, 1, 0, 24, 0};
        for (int i = 54; i < 54 + 48; ++i) {
            const int pixel = (i - 54) / 3;
            const bool centre = (pixel / 4 == 1 || pixel / 4 == 2) && (pixel % 4 == 1 || pixel % 4 == 2);
            bmp[i] = centre ? 0 : 255;
        }
        file.Write(bmp, sizeof bmp);
        return true;
    }();
    Check(written);
    return file.path();
}

void Describe(CZR_VistrobeData& data, const char* name, int32_t type) {
    data.window_name = name;
    data.window_type = type;
    data.window_width = 60;
    data.window_height = 40;
    data.window_mask = CZR_Path(MaskPath());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<NPVariant> args(pieces.size() - 1);
    for (size_t i = 1; i < pieces.size(); ++i) {
        args[i - 1].type = NPVariantType_String;
        args[i - 1].value.stringValue = {pieces[i].data(), uint32_t(pieces[i].size())};
    }

    zr::tb::ResetToolbox();
    auto app = std::make_unique<CZR_Vistrobe>();
    CZR_VistrobeData& main = *app->GetProject().main_data;
    Describe(main, "main", CZR_VistrobeData::kTypeStandard);
    Describe(*main.AddSubWindow(), "masked", CZR_VistrobeData::kTypeMask);
    Describe(*main.AddSubWindow(), "later", CZR_VistrobeData::kTypeTransparent);
    Check(app->CreateProjectorWindow(&main) != nullptr);
    Check(app->CreateProjectorWindow(main.sub_data[0].get()) != nullptr);

    size_t length = 0;
    const std::string name = "Window." + pieces[0];
    // Twice, so that a call also meets what the first one left (a closed or changed window).
    for (int round = 0; round < 2; ++round) {
        CZR_VistrobeWindow* via = app->GetWindows().back().get();
        char* answer = via->Dispatch(&length, name.c_str(), uint32_t(args.size()), args.data());
        if (answer) {
            const std::string_view all(answer);
            Check(!all.empty() && all.front() == '<' && all.back() == '>');
            std::free(answer);
        }
    }
    app->Shutdown();
    app.reset();
    zr::tb::ResetToolbox();
    return 0;
}
