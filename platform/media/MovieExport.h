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

// An export's outcome; the programs turn it into their own localized text
// (media/ZR_MovieMessages.h). The values are fixed and a retired one is never used again.
enum class ExportStatus {
    Done = 0,
    Cancelled = 1,
    BadOptions = 2,       // a value outside its range, or a codec this system does not offer
    SourceUnreadable = 3, // no movie or sound file this layer opens, or nothing in it to export
    EncodeFailed = 4,     // the source could not be decoded on, or encoding failed
    WriteFailed = 5,      // the output could not be made, written or put in place
    ReadFailed = 6,       // the source could not be read on: a read error, or it was cut short
};

// Whether this system's codec libraries offer an encoder for the codec.
bool ExportCodecAvailable(ExportVideoCodec codec);
// Whether the options' values lie in their ranges (the codec's availability aside).
bool ExportOptionsValid(const MovieExportOptions& options);

// Told the fraction done (0 to 1) as the export goes on, from the exporting thread; answering
// false stops the export.
using ExportProgress = std::function<bool(double fraction)>;

// Exports the movie file `source` to `destination`. Without `replace` an existing item of that
// name makes it fail (WriteFailed). Video is exported when asked and the source has a picture,
// sound likewise; a source with neither, or one that gives no frame of what is exported, is
// unreadable.
[[nodiscard]] ExportStatus ExportMovie(const std::string& source, const std::string& destination,
                                       const MovieExportOptions& options, bool replace,
                                       const ExportProgress& progress);

} // namespace zr::media
