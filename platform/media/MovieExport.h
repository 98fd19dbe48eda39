#pragma once

// Exporting a movie or sound file to a QuickTime movie or an AVI file through the FFmpeg
// libraries: video re-encoded with one of the offered codecs at a chosen size, frame rate and
// key frame interval, sound as PCM at a chosen rate, sample size and channel count.
//
// The output goes through the file layer's atomic writer: it appears under its name only when
// the export went through, so a failure or a cancel leaves no partial file (and any old file of
// that name stays as it was unless the export replaced it).

#include <cstdint>
#include <functional>
#include <string>

namespace zr::media {

enum class ExportContainer { QuickTimeMovie, Avi };
enum class ExportVideoCodec { H264, Mjpeg, Png, Raw };

// Spatial quality as the movie toolkit counts it.
constexpr int kExportQualityMin = 0;
constexpr int kExportQualityNormal = 0x200;
constexpr int kExportQualityHigh = 0x300;
constexpr int kExportQualityMax = 0x3FF;

constexpr int kExportMaxFrameRate = 240;
constexpr int kExportMinSoundRate = 8000;
constexpr int kExportMaxSoundRate = 192000;

struct MovieExportOptions {
    ExportContainer container = ExportContainer::QuickTimeMovie;
    bool video = true;
    ExportVideoCodec codec = ExportVideoCodec::Mjpeg;
    int width = 0; // both 0: the source's size
    int height = 0;
    double frameRate = 0;     // 0: the source's
    int keyFrameInterval = 0; // frames from one key frame to the next; 0: the codec's choice
    int quality = kExportQualityHigh;
    bool sound = true;
    int soundRate = 0;     // 0: the source's
    int soundChannels = 0; // 1 or 2; 0: the source's, at most 2
    int soundBits = 16;    // 8 or 16
};

enum class ExportStatus {
    Done,
    Cancelled,
    BadOptions,       // a value outside its range, or a codec this system does not offer
    SourceUnreadable, // no movie or sound file this layer opens, or nothing in it to export
    EncodeFailed,     // decoding or encoding failed on the way
    WriteFailed,      // the output could not be made, written or put in place
};

// The string table numbers of the title of the message an export that went wrong shows, and of
// each status's text (from kExportStatusFirstMessage): the programs turn the status into their
// own localized text. 0 for a status that shows none (done, or stopped by the user).
constexpr int kExportStatusTitleMessage = 3023;
constexpr int kExportStatusFirstMessage = 3024;
constexpr int ExportStatusMessage(ExportStatus status) {
    switch (status) {
    case ExportStatus::Done:
    case ExportStatus::Cancelled:
        return 0;
    case ExportStatus::BadOptions:
    case ExportStatus::SourceUnreadable:
    case ExportStatus::EncodeFailed:
    case ExportStatus::WriteFailed:
        return kExportStatusFirstMessage + int(status) - int(ExportStatus::BadOptions);
    }
    return 0;
}

// Whether this system's codec libraries offer an encoder for the codec.
bool ExportCodecAvailable(ExportVideoCodec codec);
// Whether the options' values lie in their ranges (the codec's availability aside).
bool ExportOptionsValid(const MovieExportOptions& options);

// Told the fraction done (0 to 1) as the export goes on, from the exporting thread; answering
// false stops the export.
using ExportProgress = std::function<bool(double fraction)>;

// Exports the movie file `source` to `destination`. Without `replace` an existing item of that
// name makes it fail (WriteFailed). Video is exported when asked and the source has a picture,
// sound likewise; a source with neither is unreadable.
[[nodiscard]] ExportStatus ExportMovie(const std::string& source, const std::string& destination,
                                       const MovieExportOptions& options, bool replace,
                                       const ExportProgress& progress);

} // namespace zr::media
