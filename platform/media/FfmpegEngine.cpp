// The engine's table of factories: the one place the FFmpeg classes are handed out as the
// interfaces programs hold.

#include "platform/media/MovieEngineTable.h"

#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/FfmpegExport.h"
#include "platform/media/FfmpegMovie.h"
#include "platform/media/FfmpegPlayback.h"

namespace zr::media {
namespace {

std::unique_ptr<AvMovie> TableOpenFile(const std::string& path) {
    return FfmpegMovie::OpenFile(path);
}

std::unique_ptr<AvMovie> TableOpenBytes(std::span<const uint8_t> bytes) {
    return FfmpegMovie::OpenBytes(bytes);
}

// Every movie a program holds came from this table, but a stand-in of its own is refused rather
// than read as one.
std::unique_ptr<MoviePlayback> StartPlayback(const AvMovie& movie, int64_t micros, int16_t volume) {
    const auto* opened = dynamic_cast<const FfmpegMovie*>(&movie);
    return opened ? StartFfmpegPlayback(*opened, micros, volume) : nullptr;
}

MovieEngineTable MakeTable() {
    MovieEngineTable table;
    table.openFile = &TableOpenFile;
    table.openBytes = &TableOpenBytes;
    table.startPlayback = &StartPlayback;
    table.demuxerNames = &FfmpegDemuxerNames;
    table.exportCodecAvailable = &FfmpegExportCodecAvailable;
    table.exportOptionsValid = &FfmpegExportOptionsValid;
    table.exportMovie = &FfmpegExportMovie;
    table.lastReadingEnd = &LastReadingEndName;
    return table;
}

} // namespace

const MovieEngineTable& FfmpegEngineTable() {
    static const MovieEngineTable table = MakeTable();
    return table;
}

} // namespace zr::media
