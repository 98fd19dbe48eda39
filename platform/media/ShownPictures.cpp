/*
 * Judges each decoded picture's stamp in turn. It places the stamp on frames of the base rate,
 * counted from the stream's first stamp, and keeps the frame that the last shown picture took. It
 * drops pictures that fall too far behind that frame or past the movie's end. Stamps that stop
 * moving on mark the stream unusable until Forget clears the state for a seek or restart.
 */
#include "platform/media/ShownPictures.h"

#include "platform/media/AvReading.h"

#include <algorithm>
#include <cmath>

namespace zr::media {

AVRational BaseFrameRate(const AVStream* stream) {
    const AVRational base = stream->r_frame_rate;
    const AVRational average = stream->avg_frame_rate;
    if (base.num <= 0 || base.den <= 0) {
        return FrameRate(stream);
    }
    // A base above any camera's rate under an average of a movie's is the time base's.
    const bool timeBase =
        av_q2d(base) > 210 && average.num > 0 && average.den > 0 && av_q2d(average) < 70;
    return timeBase ? average : base;
}

ShownPictures::ShownPictures(AVRational rate, AVRational timeBase, int64_t start, int64_t endMicros)
    : framesPerUnit_(av_q2d(timeBase) * av_q2d(rate)), start_(start),
      end_(timeBase.num > 0 ? double(endMicros) / 1e6 / av_q2d(timeBase) : 0) {}

ShownPictures ShownPictures::Of(const AVStream* stream, int64_t endMicros) {
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return ShownPictures(BaseFrameRate(stream), stream->time_base, start, endMicros);
}

ShownPictures::Verdict ShownPictures::Judge(int64_t stamp) {
    if (unusable_) {
        return Verdict::StampsUnusable;
    }
    // A stamp past the end is passed over before it counts toward stuck_ or becomes lastStamp_, so
    // one damaged stamp neither marks the stamps unusable nor moves the frame on.
    if (stamp != AV_NOPTS_VALUE && end_ > 0 && double(stamp) - double(start_) > end_) {
        return Verdict::PassedOver;
    }
    const bool movesOn =
        stamp != AV_NOPTS_VALUE && (lastStamp_ == AV_NOPTS_VALUE || stamp > lastStamp_);
    // The first stamp after Forget always moves on. One repeat is tolerated, but a missing stamp
    // or a second stamp in a row not above the last makes the stamps unusable until Forget.
    stuck_ = movesOn ? 0 : stuck_ + 1;
    if (stamp == AV_NOPTS_VALUE || stuck_ >= 2) {
        unusable_ = true;
        return Verdict::StampsUnusable;
    }
    lastStamp_ = stamp;
    // Without a rate, every stamp that moves on is shown.
    if (!(framesPerUnit_ > 0)) {
        return Verdict::Shown;
    }
    // Bounded so that damaged stamps stay numbers a frame can be rounded to.
    constexpr double kFarthest = 1e15;
    const double at =
        std::clamp((double(stamp) - double(start_)) * framesPerUnit_, -kFarthest, kFarthest);
    // After frame 10, a picture at 9.4 is passed over. One at 9.5 shows, and since its nearest
    // frame 10 is taken, it takes frame 11.
    if (haveFrame_ && at <= double(lastFrame_) - kBehindFrames) {
        return Verdict::PassedOver;
    }
    const int64_t nearest = std::llrint(at);
    lastFrame_ = haveFrame_ ? std::max(lastFrame_ + 1, nearest) : nearest;
    haveFrame_ = true;
    return Verdict::Shown;
}

void ShownPictures::Forget() {
    lastStamp_ = AV_NOPTS_VALUE;
    stuck_ = 0;
    unusable_ = false;
    haveFrame_ = false;
}

} // namespace zr::media
