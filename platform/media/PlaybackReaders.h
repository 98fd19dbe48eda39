#pragma once

// Inside the movie engine only: the readers a playing movie's stream workers decode with, each
// with its own opened copy of the file, timing and seeking as the still reader does.

#include "platform/media/AudioOutput.h"
#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/MovieStop.h"
#include "platform/media/ShownPictures.h"
#include "platform/media/SoundConverter.h"
#include "platform/media/SoundGaps.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zr::media {

// What a reader's next step gave.
enum class PlayStep : uint8_t { Frame, End, Error };

// One stream of its own opened copy of the file, decoded one frame at a time.
struct StreamReader {
    std::unique_ptr<AvDemuxer> demuxer;
    CodecPtr codec;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    int stream = -1;
    int64_t start = 0; // the stream's first time stamp
    AVRational timeBase{1, 1};
    StreamDecoding reading;
    // No packet read since the file was opened: the demuxer stands at the first one.
    bool atFirstPacket = false;
    MovieStop failure = MovieStop::None;
    // What opened it, to open it again.
    const Input* input = nullptr;
    const StreamParameters* known = nullptr;
    int threads = 0;
    const std::atomic<bool>* stop = nullptr;

    // Opens the file again without probing what the movie's first reader already found.
    // `input` and `known` outlive the reader.
    bool Open(const Input& from, int index, const StreamParameters& parameters, int threadCount,
              const std::atomic<bool>* stopFlag);
    bool OpenAtFirstPacket();

    // The start, or a time before it, is read from the file's first packet on: the packets
    // stamped before the first time stamp carry the samples a decoder skips or the pictures a
    // later one refers to, and a demuxer sent to the first time stamp passes them by. Other times
    // are sought; the decoder's own skip at its start is no longer due there.
    void Seek(int64_t micros);

    // A time in the stream's time base as a time of the movie.
    int64_t MicrosOf(int64_t pts) const;
    // The frame's time as a time of the movie; INT64_MIN for a frame without a time stamp.
    int64_t Micros(const AVFrame* f) const;

    // The next frame into `frame`. A packet the decoder refuses is skipped, as the other
    // readers of the file do; a read error, or damage that goes on and on, ends the stream with
    // its reason in `failure`.
    PlayStep Decode(MovieStop decodeFailure);
};

// The picture: holds one decoded frame back until the next shows that it is not already past.
// Its frames are timed and shown as the still reader times and shows them (FramePts,
// ShownPictures), in the stream's time base.
struct VideoReader {
    StreamReader reader;
    FramePtr held{av_frame_alloc()};
    bool haveHeld = false;
    bool failed = false;
    int64_t heldMicros = 0;
    int64_t lastPts = 0;   // of the frame decoded last
    int64_t frameStep = 1; // how long a frame lasts, for frames whose time is not read
    bool counted = false;  // TimesCounted
    // The stream has no times to seek by (counted, or time stamps that turned out unusable): it
    // is read from its start to any time.
    bool fromStart = false;
    ShownPictures shown;
    int64_t seekMicros = 0;
    // Where the demuxer was last sent and how far it goes back should it land late, and whether
    // no frame came since.
    LateLanding sent;
    bool landing = false;
    bool haveLast = false;  // a frame came since the demuxer was sent
    bool handedOne = false; // a frame was handed since the seek

    // `streamStep`: FrameStep, in the time base of `known`; `baseRate` and `endMicros`: the
    // ShownPictures rule's.
    bool Open(const Input& input, int index, const StreamParameters& known, int64_t streamStep,
              AVRational baseRate, int64_t endMicros, bool timesCounted,
              const std::atomic<bool>* stop);
    void Seek(int64_t micros);

    // A stream without times to seek by is read from its start, its frames before the time
    // dropped.
    void SeekDemuxer(int64_t micros, int64_t back);

    // Whether the first frame after a seek came late; if so the demuxer is sent further back
    // (LateLanding).
    bool LandedLate(PlayStep step, int64_t at);

    // The next frame to show into `out`; frames whose successor starts at or before `dueMicros`
    // (or the time sought) are already past and dropped.
    PlayStep Next(int64_t dueMicros, AVFrame* out, int64_t* micros);
    PlayStep Hand(AVFrame* out, int64_t* micros);
    void Hold(int64_t micros);
};

// The sound, converted to the device's format; samples before the time sought are dropped.
struct SoundReader {
    explicit SoundReader(const AudioFormat& to) : format(to), converter({to.rate, to.channels}) {}

    StreamReader reader;
    AudioFormat format;
    SoundConverter converter;
    SoundGaps gaps;
    int64_t seekMicros = 0;
    int64_t dropFrames = 0; // sample frames still to drop before the time sought
    // Ogg links joined end to end have no times to seek by: any time is read from the start, the
    // sound before it counted off.
    bool fromStart = false;
    bool readEnded = false;         // the reader gave its last frame
    bool flushed = false;           // and the conversion was told so
    PlayStep ended = PlayStep::End; // once the reader gave its last frame: how the reading ended

    // `movieMicros`: how long the movie lasts, which no gap in its sound outlasts.
    bool Open(const Input& input, int index, const StreamParameters& known, int64_t movieMicros,
              const std::atomic<bool>* stop);
    void Seek(int64_t micros);

    // The next slice of samples, or of the silence of a gap before the frame read next, appended
    // to `out`.
    PlayStep Next(std::vector<int16_t>* out);
    // Puts `frame` into the conversion; false when it cannot be converted.
    bool PutFrame(const AVFrame* frame);
    void Drop(size_t from, std::vector<int16_t>* out);
    PlayStep Fail();
};

} // namespace zr::media
