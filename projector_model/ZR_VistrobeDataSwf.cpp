// Binding a movie to a window record: the only place where the settings model reads a movie.

#include "projector_model/ZR_VistrobeData.h"

#include "swftk/ZR_SwfFileReader.h"

bool CZR_VistrobeData::SetSwf(const CZR_Path& path) {
    // Only the header is read; of a compressed movie only the header's bytes are inflated, in
    // memory.
    swftk::CZR_SwfFileReader reader;
    if (!reader.Open(path, true)) {
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    reader.GetFrameSize(width, height);
    native_width = width / 20;
    native_height = height / 20;
    if (ZR_PathsDiffer(path, swf)) {
        swf = path;
        CountChange();
    }
    SetWindowSize(window_size);
    return true;
}
