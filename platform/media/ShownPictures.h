#pragma once

// Which decoded pictures of a video stream read by its time stamps a movie shows: one rule for the
// still reader, the player and the export. For the engine's own sources only.

#include "platform/media/AvHandles.h"

#include <cstdint>

namespace zr::media {

// The rate every time stamp of a video stream falls on, as the libraries find it (its real base
// rate, but its average where the base is a time base taken for a rate); else FrameRate.
AVRational BaseFrameRate(const AVStream* stream);

// Each picture shows in a frame of the stream's base rate, the nearest its stamp unless the
// picture before took that one: then the next. A picture stamped kBehindFrames or more before the
// frame the one before it took is passed over: a damaged stream's decoder giving it out of turn,
// or pictures crowded into less than a frame, which no screen shows apart (ffmpeg's decode at its
// default video sync drops the same pictures). The pictures shown keep their own times (FramePts).
// Stamps that do not move on twice in a row, or none, are no stamps to judge by (IVF stamped 0):
// the stream's times are then counted and every picture shown, until it is read again. A picture
// stamped past the movie's end is a damaged stamp, passed over as if it were not there: taking a
// frame so far on, it would pass over every picture after it.
class ShownPictures {
public:
    enum class Verdict : uint8_t { Shown, PassedOver, StampsUnusable };

    // Pictures of a frame only this much before the frame the one before took still show: the
    // rounding of stamps to a frame, and a picture repeating the stamp before it.
    static constexpr double kBehindFrames = 0.6;

    // Shows every picture whose stamp moves on.
    ShownPictures() = default;
    // `rate`: BaseFrameRate; `timeBase` and `start`: the stream's time base and first stamp;
    // `endMicros`: where the movie's pictures end from its start, its length and a frame for the
    // rounding of stamps.
    ShownPictures(AVRational rate, AVRational timeBase, int64_t start, int64_t endMicros);
    // The rule for `stream` as it is: its base rate, time base and first stamp.
    static ShownPictures Of(const AVStream* stream, int64_t endMicros);

    // The verdict on the next picture decoded, of best effort time stamp `stamp`.
    Verdict Judge(int64_t stamp);
    // A seek or a restart: the next picture is judged as a first one.
    void Forget();

private:
    double framesPerUnit_ = 0; // frames of the base rate in a unit of the time base
    int64_t start_ = 0;
    double end_ = 0; // endMicros in the time base; 0: none
    int64_t lastStamp_ = AV_NOPTS_VALUE;
    int stuck_ = 0;         // stamps in a row that did not move on
    bool unusable_ = false; // since the last Forget
    bool haveFrame_ = false;
    int64_t lastFrame_ = 0; // the frame the picture shown last took
};

} // namespace zr::media
