/*
 * Builds the projector bundles the start benchmarks time, with one square window showing the
 * sample movie. MakeMaskedBundle copies the sample bundle to the destination first, since that
 * copy removes whatever the destination held. It then writes a mask picture, if one is asked for,
 * and finally writes the settings. Dark decides each pixel of that picture.
 */
#include "bench/support/MaskedBundle.h"

#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/MaskPictures.h"

#include <cstdint>
#include <cstdio>

namespace zr::bench {

namespace fs = std::filesystem;

namespace {

// The shapes are drawn at 2048 pixels and scaled to other sides.
constexpr double kDrawnSide = 2048.0;

} // namespace

bool Dark(Mask mask, int x, int y, int side) {
    // Measures from the pixel's centre to the picture's middle; at side 1024 the disc's outer
    // radius is 500 and the ring's inner one 300.
    const double dx = x + 0.5 - side / 2.0;
    const double dy = y + 0.5 - side / 2.0;
    const double r2 = dx * dx + dy * dy;
    const double outer = side * (1000.0 / kDrawnSide);
    const double inner = side * (600.0 / kDrawnSide);
    switch (mask) {
    case Mask::Disc:
        return r2 <= outer * outer;
    case Mask::Ring:
        return r2 <= outer * outer && r2 >= inner * inner;
    case Mask::RowStripes:
        // Bands two pixels tall: rows 0–1 are dark, rows 2–3 light, and so on.
        return (y / 2) % 2 == 0;
    case Mask::ColumnStripes:
        return (x / 2) % 2 == 0;
    case Mask::Checker:
        return (x + y) % 2 == 0;
    case Mask::Checker2:
        return (x / 2 + y / 2) % 2 == 0;
    case Mask::Checker8:
        return (x / 8 + y / 8) % 2 == 0;
    case Mask::Noise:
        // The top three bits of the hash give 0..7, and three of those eight values count as dark,
        // so about 3/8 of the pixels are inside.
        return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) >> 29 < 3;
    case Mask::None:
        break;
    }
    return false;
}

bool CopySample(const fs::path& sample, const fs::path& dest) {
    std::error_code error;
    // Clears the destination first so no files from an earlier bundle remain beside the fresh
    // copy.
    fs::remove_all(dest, error);
    fs::copy(sample, dest, fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the sample to %s: %s\n", dest.c_str(),
                     error.message().c_str());
    }
    return !error;
}

bool WriteSettings(CZR_VistrobeDataList& project, const fs::path& dest) {
    const fs::path settings = dest / "Contents/Resources/vs.dat";
    if (!project.WriteRuntimeSettings(CZR_Path(settings.string()))) {
        std::fprintf(stderr, "cannot write %s\n", settings.c_str());
        return false;
    }
    return true;
}

bool MakeMaskedBundle(const fs::path& sample, const fs::path& dest, int side, Mask mask) {
    if (!CopySample(sample, dest)) {
        return false;
    }
    CZR_VistrobeDataList project;
    CZR_VistrobeData& main = *project.main_data;
    main.window_title = "Masked";
    main.window_width = side;
    main.window_height = side;
    main.swf = CZR_Path("sample.swf");
    if (mask != Mask::None) {
        // Where a built projector keeps its masks.
        const fs::path masks = dest / "Contents/Resources/_mask_";
        fs::create_directories(masks);
        zr::test::writeMaskPicture(masks / "mask.png", side,
                                   [mask, side](int x, int y) { return Dark(mask, x, y, side); });
        // Only a written picture switches the window to the mask type; None keeps the plain
        // window.
        main.window_type = CZR_VistrobeData::kTypeMask;
        main.window_mask = CZR_Path("mask.png");
    }
    return WriteSettings(project, dest);
}

} // namespace zr::bench
