#include "platform/media/FfmpegExport.h"

#include "platform/media/ExportMuxer.h"
#include "platform/media/ExportSource.h"
#include "platform/media/SoundEncodeStage.h"
#include "platform/media/StillImage.h"
#include "platform/media/VideoEncodeStage.h"

#include <algorithm>
#include <mutex>

namespace zr::media {

namespace {

// One export from opening the source to the committed output: the source read through once,
// each frame handed to the stage of its stream, both writing into the one output.
class Exporter {
public:
    Exporter(const MovieExportOptions& options, const ExportProgress& progress)
        : options_(options), progress_(progress) {}

    ExportStatus Run(const std::string& source, const std::string& destination, bool replace) {
        if (!source_.Open(source, options_.video, options_.sound)) {
            return ExportStatus::SourceUnreadable;
        }
        if (!muxer_.Open(destination, options_.container, replace)) {
            return ExportStatus::WriteFailed;
        }
        if (!OpenStages()) {
            return ExportStatus::EncodeFailed;
        }
        if (!muxer_.Begin()) {
            return ExportStatus::WriteFailed;
        }
        if (!Report(0)) {
            return ExportStatus::Cancelled;
        }
        if (const ExportStatus status = Transcode(); status != ExportStatus::Done) {
            return status;
        }
        if (!muxer_.Commit()) {
            return ExportStatus::WriteFailed;
        }
        (void)Report(1);
        return ExportStatus::Done;
    }

private:
    // An encoder for each stream the source has of those asked for. The pictures tell how far
    // the export has come; the sound only when there are none. With pictures, the sound still
    // asks whether to go on, at the pictures' fraction: a gap in its time stamps may be hours of
    // silence to write, long after the last picture.
    [[nodiscard]] bool OpenStages() {
        const ExportedSeconds exported = [this](double seconds) {
            const double duration = source_.Duration();
            return Report(duration > 0 ? seconds / duration : 0);
        };
        const ExportedSeconds goOn = [this](double) { return Report(reported_); };
        if (source_.Video().decoder && !video_.Open(options_, exported)) {
            return false;
        }
        return !source_.Sound().decoder || sound_.Open(options_, video_.Opened() ? goOn : exported);
    }

    // The fraction never goes back: an encoder that holds pictures back has their gaps written
    // after the times of later ones were told.
    [[nodiscard]] bool Report(double fraction) {
        reported_ = std::max(reported_, std::clamp(fraction, 0.0, 1.0));
        return !progress_ || progress_(reported_);
    }

    // Reads the source through to its end by the readers' one rule: damage is skipped unless it
    // goes on and on, and a source that cannot be read on (or was cut short) fails the export
    // rather than ending it early.
    ExportStatus Transcode() {
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        if (!packet || !frame) {
            return ExportStatus::EncodeFailed;
        }
        for (;;) {
            bool video = false;
            const ReadStep step = source_.Read(packet.get(), frame.get(), &video);
            if (step == ReadStep::End) {
                return Finish();
            }
            if (step == ReadStep::Unreadable) {
                return ExportStatus::ReadFailed;
            }
            if (step != ReadStep::Frame) {
                return ExportStatus::EncodeFailed;
            }
            const ExportStatus status = video ? video_.Take(frame.get()) : sound_.Take(frame.get());
            av_frame_unref(frame.get());
            if (status != ExportStatus::Done) {
                return status;
            }
        }
    }

    // Each stage gives its rest. An export of a stream that gave no frame fails.
    ExportStatus Finish() {
        if ((video_.Opened() && !video_.TookPicture()) ||
            (sound_.Opened() && !sound_.TookSound())) {
            return ExportStatus::SourceUnreadable;
        }
        if (video_.Opened()) {
            if (const ExportStatus status = video_.Finish(); status != ExportStatus::Done) {
                return status;
            }
        }
        return sound_.Opened() ? sound_.Finish() : ExportStatus::Done;
    }

    const MovieExportOptions& options_;
    const ExportProgress& progress_;
    double reported_ = 0; // the fraction last reported
    ExportSource source_;
    ExportMuxer muxer_;
    VideoEncodeStage video_{source_, muxer_};
    SoundEncodeStage sound_{source_, muxer_};
};

} // namespace

bool FfmpegExportCodecAvailable(ExportVideoCodec codec) {
    return FindVideoEncoder(codec) != nullptr;
}

bool FfmpegExportOptionsValid(const MovieExportOptions& options) {
    const bool sizeOk = (options.width == 0 && options.height == 0) ||
                        (options.width > 0 && options.height > 0 &&
                         options.width <= kMaxImageSide && options.height <= kMaxImageSide);
    const bool rateOk = options.frameRate == 0 ||
                        (options.frameRate > 0 && options.frameRate <= kExportMaxFrameRate);
    const bool soundRateOk = options.soundRate == 0 || (options.soundRate >= kExportMinSoundRate &&
                                                        options.soundRate <= kExportMaxSoundRate);
    return sizeOk && rateOk && soundRateOk && options.keyFrameInterval >= 0 &&
           options.quality >= kExportQualityMin && options.quality <= kExportQualityMax &&
           options.soundChannels >= 0 && options.soundChannels <= 2 &&
           (options.soundBits == 8 || options.soundBits == 16) && (options.video || options.sound);
}

ExportStatus FfmpegExportMovie(const std::string& source, const std::string& destination,
                               const MovieExportOptions& options, bool replace,
                               const ExportProgress& progress) {
    if (!FfmpegExportOptionsValid(options) ||
        (options.video && !FfmpegExportCodecAvailable(options.codec))) {
        return ExportStatus::BadOptions;
    }
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
    Exporter exporter(options, progress);
    return exporter.Run(source, destination, replace);
}

} // namespace zr::media
