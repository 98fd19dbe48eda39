#pragma once

// The source of an export, opened as a movie opens it: its video and sound streams as the player
// takes them, its length and the times of its pictures by the readers' rules, read through by
// the one reading rule. Inside the movie engine only.

#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/ShownPictures.h"

#include <memory>
#include <string>
#include <vector>

namespace zr::media {

// Longer than any movie: a bound on times read from damaged files.
constexpr double kMaxSeconds = 1e7;

double Seconds(int64_t value, AVRational base);

class ExportSource {
public:
    struct Stream {
        int index = -1;
        CodecPtr decoder;
        double start = 0;          // the source stream's first time, in seconds
        double length = 0;         // the source stream's own duration in seconds; 0: unknown
        bool lengthStated = false; // the file states the length (LengthsStated)
        bool counted = false;      // its times are made up, not read (SoundStampsMadeUp)
    };

    // Opens the file, held open so that measuring it reads the same file, with the streams asked
    // for that it has. False when it has none of them, or measuring met a read error.
    [[nodiscard]] bool Open(const std::string& path, bool video, bool sound);

    const Stream& Video() const { return video_; }
    const Stream& Sound() const { return sound_; }
    // The length a movie opened on the file has (MovieDuration), in seconds.
    double Duration() const { return duration_; }
    // How the video's pictures are shown.
    const ShownPicture& Shown() const { return shown_; }
    // The rate the readers count the video's frames at. A higher average than an export may ask
    // for is taken for damage; the rate of a raw stream, or the one a stream without an average
    // is coded at (IVF stamped 0 at its header's rate), is the one frames without usable time
    // stamps are counted at, each then one output frame.
    AVRational VideoRate() const;
    // The rate of the slots an output of one frame rate (AVI) puts the pictures in when no rate
    // is asked for: VideoRate where frames are counted; else the rate every time stamp of the
    // stream falls on as the libraries find it (its real base rate), where an export may ask
    // for it, so that each picture of a variable rate gets a slot of its own (at the average,
    // pictures closer than it share one); else VideoRate. Never above kExportMaxFrameRate:
    // pictures closer than a slot share one.
    AVRational SlotRate() const;
    // Where the pictures' times end: the movie's length and a frame of VideoRate (the rounding
    // of its stamps), else kMaxSeconds. A later time is a damaged stamp (VideoEncodeStage.h).
    double PicturesEnd() const;
    // Whether the picture decoded next shows (ShownPictures), judged once for each: one passed
    // over is written as none. Stamps found unusable leave every later picture shown.
    bool Shows(const AVFrame* frame);
    // The frame's time from the video's start, in seconds, by the readers' rule for frames
    // without a time stamp or with one that does not move on (raw streams, IVF stamped 0). A
    // time past PicturesEnd is not the one the next frame's moves on from.
    double FrameTime(const AVFrame* frame);
    // How long the frame lasts, in seconds: its own duration, else as long as the frame before
    // it (a stream that states no rate, whose frames the libraries give a unit of its time base
    // each), else a frame of VideoRate.
    double FrameSpan(const AVFrame* frame) const;

    // The next frame of the streams opened, by the one reading rule; `*video` tells whose.
    [[nodiscard]] ReadStep Read(AVPacket* packet, AVFrame* frame, bool* video);

private:
    [[nodiscard]] bool MeasureDuration();
    void OpenStream(AVMediaType type, Stream* stream);
    int ChosenSound() const;

    std::unique_ptr<AvDemuxer> demuxer_;
    AVFormatContext* input_ = nullptr; // demuxer_'s
    Stream video_;
    Stream sound_;
    double duration_ = 0;
    ShownPicture shown_;
    ShownPictures pictures_;                // which of the video's pictures show
    int64_t lastVideoPts_ = AV_NOPTS_VALUE; // of the last frame decoded, as FramePts gave it
    double spacing_ = 0; // from the frame before it to the last frame decoded, in seconds
    std::vector<StreamDecoding> reading_; // the streams opened, video first
};

} // namespace zr::media
