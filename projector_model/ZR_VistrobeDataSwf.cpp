// Binding a movie to a window record: the only place where the settings model reads a movie.

#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include "swftk/ZR_SwfFileReader.h"

#include <optional>
#include <unordered_map>

namespace {

struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The movie's frame size in pixels from its header; of a compressed movie only the header's
// bytes are inflated, in memory.
std::optional<FrameSize> ReadFrameSize(const CZR_Path& path) {
    swftk::CZR_SwfFileReader reader;
    if (path.IsEmpty() || !reader.Open(path, true)) {
        return std::nullopt;
    }
    int32_t width = 0;
    int32_t height = 0;
    reader.GetFrameSize(width, height);
    return FrameSize{width / 20, height / 20};
}

void ApplyFrameSize(CZR_VistrobeData& window, FrameSize size) {
    window.native_width = size.width;
    window.native_height = size.height;
    window.SetWindowSize(window.window_size);
}

// The sizes read so far by absolute path, so that windows sharing a movie read it once.
using SizeCache = std::unordered_map<std::string, std::optional<FrameSize>>;

void RefreshTree(CZR_VistrobeData& window, SizeCache& cache) {
    if (!window.swf.IsEmpty()) {
        auto [entry, added] = cache.try_emplace(ZR_PathGetAbsolute(window.swf, 0));
        if (added) {
            entry->second = ReadFrameSize(window.swf);
        }
        if (entry->second) {
            ApplyFrameSize(window, *entry->second);
        }
    }
    for (const auto& sub : window.sub_data) {
        RefreshTree(*sub, cache);
    }
}

} // namespace

bool CZR_VistrobeData::SetSwf(const CZR_Path& path) {
    const std::optional<FrameSize> size = ReadFrameSize(path);
    if (!size) {
        return false;
    }
    if (ZR_PathsDiffer(path, swf)) {
        swf = path;
        CountChange();
    }
    ApplyFrameSize(*this, *size);
    return true;
}

bool CZR_VistrobeData::RefreshMovieSize() {
    const std::optional<FrameSize> size = ReadFrameSize(swf);
    if (!size) {
        return false;
    }
    ApplyFrameSize(*this, *size);
    return true;
}

void CZR_VistrobeDataList::RefreshMovieSizes() {
    SizeCache cache;
    RefreshTree(*main_data, cache);
}
