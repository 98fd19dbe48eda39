#pragma once

// The video part of a movie exporter's settings, kept in an atom container: output size, frame
// rate, spatial compression settings and the fixed DV frame sizes. Values are big-endian;
// sizes and rates are 16.16 fixed-point numbers.
//
//   'vide'           no data; the parent of the next four
//   'vide'/'tprl'    12 bytes: temporal quality, frame rate, key frame rate
//   'vide'/'sptl'    14 bytes: codec type, codec, depth (2 bytes), spatial quality
//   'vide'/'wdth'    width;  'vide'/'hegt' height
//   'time'/'fps '    frame rate in the first 4 bytes
//   'dvcv'           DV settings; first byte non-zero for the 480-line size

#include "foundation/ZR_Files.h"
#include "media/ZR_AtomContainer.h"

#include <cstdint>

class CZR_VideoExportSettings {
public:
    static constexpr int kSpatialSize = 14;
    static constexpr int kTemporalSize = 12;

    // Each read is false for a null or empty container, a missing atom or one too short for
    // its value. The atom argument is the parent the value's atom is looked up under.
    [[nodiscard]] bool ReadDVSize(const CZR_AtomContainer* container);
    [[nodiscard]] bool ReadSpatial(const CZR_AtomContainer* container, ZR_Atom parent);
    [[nodiscard]] bool ReadFrameRate(const CZR_AtomContainer* container, ZR_Atom parent);
    [[nodiscard]] bool ReadWidth(const CZR_AtomContainer* container, ZR_Atom parent);
    [[nodiscard]] bool ReadHeight(const CZR_AtomContainer* container, ZR_Atom parent);
    [[nodiscard]] bool ReadVideo(const CZR_AtomContainer* container);
    [[nodiscard]] bool Read(const CZR_AtomContainer* container);

    // Each write is false for a null or empty container or an atom that cannot be changed.
    [[nodiscard]] bool WriteVideo(CZR_AtomContainer* container, int width, int height, float rate);
    [[nodiscard]] bool WriteSize(CZR_AtomContainer* container, int width, int height);
    [[nodiscard]] bool WriteFrameRate(CZR_AtomContainer* container, float rate);

    int32_t width = 0;
    int32_t height = 0;
    float frameRate = 0;
    bool fixedSize = false;
    unsigned char spatial[kSpatialSize] = {};
};

// Stores the path's FSSpec (volume, folder id and name) into the caller's record.
void ZR_CopyPathFSSpec(const CZR_Path& path, FSSpec* out);
