#pragma once

// Where decoded sound falls in time: every reader of a movie's sound (the sound read, the player
// and the export) gives it as the decoder gives it. Only where its time stamps jump on past
// kSoundGapMicros, and the stamps after the jump go on from there (a recording that paused,
// frames a demuxer passed over), is the gap heard as silence of its length, so the sound after it
// stays at its time against the pictures. Stamp jitter, codec block changes and overlaps never
// move the sound. Inside the movie engine only.

#include "platform/media/AvReading.h"

#include <cstdint>
#include <vector>

namespace zr::media {

// The one threshold of a gap in the sound's time stamps. A frame stamped later than where the
// sound before it ends by more than this is sound missing; anything less is how stamps are made:
// the rounding of a container's unit, the share a codec's block-size changes move (448 samples of
// Vorbis), a recording's clock jitter (Opus in WebM stamped in milliseconds), a decoder's start
// after garbage. Half a second is well above all of these and above the longest frame a sound
// codec decodes to (Opus 120 ms, AAC or MP3 at 8 kHz under 150 ms), so a jump this long is never
// one frame stamped late; sound lost for less plays on that much early.
constexpr int64_t kSoundGapMicros = 500000;

// Silence is handed out at most this many sample frames at a time, whatever the gap's length.
constexpr int64_t kSilenceSlice = 8192;

// Whether the sound's time stamps are made up rather than read: counted frames (TimesCounted), a
// raw sound stream, whose stamps the libraries make from its bytes or frames (files joined end to
// end jump where they meet), or Ogg links joined end to end (`facts`, the first opening's: each
// link's stamps start again). Such stamps leave no gaps.
bool SoundStampsMadeUp(const AVFormatContext* context, const FileFacts* facts);

// How many sound frames like `frame` fit in the gap past kSoundGapMicros between where the last
// frame decoded of `reading` ends and where `frame` starts, when the file's bytes there held them:
// frames the demuxer passed over as damaged. 0 when there is no such gap, or the file holds
// nothing there (a recording that paused). Called before the frame is noted (NoteDecoded).
int64_t DroppedSoundFrames(const AVFormatContext* context, StreamDecoding& reading,
                           const AVFrame* frame);

// One reader's place in its sound stream's time stamps. Frames go in by Place and come out by
// Next, each after the silence due before it: a frame that opens a gap is held until the frame
// after it shows whether the stamps went on from there (the gap is real) or back (one frame
// stamped out of turn, given as it is). A gap longer than what remains of the movie is stamps
// gone wrong, and no silence.
class SoundGaps {
public:
    // For a stream of time base `timeBase` in a movie of `movieMicros` (0 or less: unknown, and
    // no gap is silence); `counted`: its times are made up, not read (SoundStampsMadeUp), and
    // leave no gaps.
    void Start(AVRational timeBase, bool counted, int64_t movieMicros);
    // Forgets where the last frame ended, the frames held and the silence due: reading goes on
    // from elsewhere (a seek).
    void Forget();
    // Takes `frame` (a reference to it), decoded next, for output at `rate`. False when it could
    // not be kept (no memory).
    [[nodiscard]] bool Place(const AVFrame* frame, int rate);
    // The stream ended: a frame held is given as it is.
    void End();
    // Of the silence due, keeps only what lies at or after `micros` of the stream's time stamps
    // (the rest lay before a time sought).
    void NotBefore(int64_t micros);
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
    // The next frame placed, once the silence before it is taken; null when none is ready. It
    // stays valid until the next call of Next, Place, Forget or Start.
    const AVFrame* Next();

private:
    // Where the sound given so far ends, in microseconds of the stream's time stamps: counted in
    // samples from the stamp it was last set to, never in the container's unit, so frames shorter
    // than that unit still move it on.
    struct Reach {
        bool known = false;
        int64_t from = 0;    // microseconds
        int64_t samples = 0; // sample frames since `from`
        int rate = 0;        // theirs

        int64_t End() const;
        // Moves it on by `frame`'s samples.
        void Pass(const AVFrame* frame);
    };

    // Where `frame` starts, in microseconds; AV_NOPTS_VALUE without a time stamp.
    int64_t StartOf(const AVFrame* frame) const;
    // Takes `frame` as it follows what was given (no gap): its stamp moves the reach on, never
    // back.
    void Follow(const AVFrame* frame, int64_t at);
    // Decides the frame held by `next`, the frame after it (null: none comes, the stream ended).
    void Settle(const AVFrame* next);
    // A frame of the pool with a reference to `frame`; null without memory.
    FramePtr Keep(const AVFrame* frame);
    // Frees `frame` back into the pool.
    void Drop(FramePtr frame);

    AVRational base_{1, 1};
    bool counted_ = true;
    int64_t movieMicros_ = 0;
    int rate_ = 0; // of the silence
    Reach reach_;
    int64_t origin_ = AV_NOPTS_VALUE; // the first stamp read since Start, in microseconds
    FramePtr held_;                   // the frame that opens a gap, until the next decides it
    int64_t heldAt_ = 0;
    std::vector<FramePtr> ready_; // in order, after the silence due
    FramePtr current_;            // the frame Next gave last
    std::vector<FramePtr> spare_;
    int64_t due_ = 0;
    int64_t dueEnd_ = 0; // where the silence due ends, in microseconds
};

} // namespace zr::media
