#pragma once

// Where decoded sound falls in time: every reader of a movie's sound (the sound read, the player
// and the export) keeps it at its time stamps, so a gap between them (frames a demuxer passed
// over as damaged, a recording that paused) is heard as silence of its length and the sound after
// it never moves earlier against the pictures. Inside the movie engine only.

#include "platform/media/AvReading.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zr::media {

// A gap shorter than this part of the frame after it is the rounding of time stamps (a
// container's milliseconds), not sound missing.
constexpr int64_t kGapRoundingDivisor = 2;

// Silence is handed out at most this many sample frames at a time, whatever the gap's length.
constexpr int64_t kSilenceSlice = 8192;

// Whether the sound's time stamps are made up rather than read: counted frames (TimesCounted), a
// raw sound stream, whose stamps the libraries make from its bytes or frames (files joined end to
// end jump where they meet), or Ogg links joined end to end (`facts`, the first opening's: each
// link's stamps start again). Such stamps leave no gaps.
bool SoundStampsMadeUp(const AVFormatContext* context, const FileFacts* facts);

// How many sound frames like `frame` fit in the gap between where the last frame decoded of
// `reading` ends and where `frame` starts, when the file's bytes there held them: frames the
// demuxer passed over as damaged. 0 when there is no gap, or the file holds nothing there (a
// recording that paused). Called before the frame is noted (NoteDecoded).
int64_t DroppedSoundFrames(const AVFormatContext* context, StreamDecoding& reading,
                           const AVFrame* frame);

// One reader's place in its sound stream's time stamps.
class SoundGaps {
public:
    // For a stream of time base `timeBase`; `counted`: its times are made up, not read
    // (SoundStampsMadeUp), and leave no gaps.
    void Start(AVRational timeBase, bool counted) {
        base_ = timeBase;
        counted_ = counted;
        Forget();
    }
    // Forgets where the last frame ended and the silence due: reading goes on from elsewhere (a
    // seek).
    void Forget() {
        end_ = AV_NOPTS_VALUE;
        due_ = 0;
    }
    // Notes `frame`, decoded next: the sample frames of silence at `rate` that go before it are
    // then due.
    void Place(const AVFrame* frame, int rate);
    // Keeps no more than `frames` of the silence due (the rest lay before a time sought).
    void AtMost(int64_t frames) { due_ = std::clamp<int64_t>(frames, 0, due_); }
    // Sample frames of silence still due.
    int64_t Due() const { return due_; }
    // Up to kSilenceSlice of the silence due, taken: how many sample frames.
    int64_t Take() {
        const int64_t taken = due_ < kSilenceSlice ? due_ : kSilenceSlice;
        due_ -= taken;
        return taken;
    }
    // Appends up to kSilenceSlice sample frames of the silence due to `out`, of `channels`
    // 16-bit samples each.
    void Hand(std::vector<int16_t>* out, int channels);

private:
    AVRational base_{1, 1};
    bool counted_ = true;
    int64_t end_ = AV_NOPTS_VALUE; // where the last frame placed ends, in base_
    int64_t due_ = 0;
};

} // namespace zr::media
