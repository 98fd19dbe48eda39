#pragma once

// The one reading rule every reader of a movie file follows (AvReading.cpp): decoders, the end of
// a file told from damage and from a file that cannot be read on, the streams a movie shows and
// plays, and how frames are timed. For the engine's own sources only.

#include "platform/media/AvHandles.h"
#include "platform/media/FileIdentity.h"
#include "platform/media/WriterOverstatement.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zr::media {

// Sound of a higher rate is refused.
constexpr int kMaxSampleRate = 768000;

// What the file was when the movie first opened it, held once and shared by every reader of it:
// what the reading rule (JudgeEnd) holds a file it reads on against.
struct FileFacts {
    // Which file it was and how it stood (its size, -1 when unknown; of bytes in memory, only
    // their size): what tells a file written over since (HeldFile::Changed).
    FileIdentity opened;
    // Where its header says its content ends (StatedContentBytes), or, in a file that states no
    // length of its whole, where the Ogg page or the MP4 box describing samples it ends inside
    // says it ends (Mp4CutBoxEnd); -1 for none.
    int64_t statedBytes = -1;
    // That end is such a page's or box's, whose length no writer over-states: any byte short of
    // it proves a cut, whatever the allowance for other headers.
    bool statedExactly = false;
    // Its index is every sample's as the file states them (ContainerFacts::indexesEverySample).
    bool everySampleIndexed = false;
    // It is Ogg links joined end to end: each link's time stamps start again from 0, at a rate
    // of its own, so its sound is timed by counting what is decoded.
    bool linksChained = false;
};

// A decoder for the stream (threads 0: as many as the libraries choose), or null.
AVCodecContext* OpenDecoder(const AVStream* stream, int threads);
AVCodecContext* OpenDecoder(const AVCodecParameters* parameters, AVRational timeBase, int threads);

// Some demuxers (program streams) land on any time stamp at or before the time asked for, not on
// a key frame, and the first frame decoded then starts after the time sought. The demuxer is sent
// further back, twice as far each time, until the first frame is not late or the file starts.
struct LateLanding {
    static constexpr int64_t kFirstStepMicros = 1000000;

    void SentTo(int64_t at, int64_t firstBack) {
        landed = at;
        back = firstBack;
    }
    // Where the demuxer goes next when it landed late.
    int64_t FurtherBack() {
        landed -= back;
        back *= 2;
        return landed;
    }

    int64_t landed = 0; // where the demuxer was last sent
    int64_t back = 0;   // how much further back it goes should it land late
};

// What reading on gave: the one rule by which every reader of a file (the still reader, the
// player and the exporter) tells the end of a file from damage and from a file it cannot read.
enum class ReadStep : uint8_t {
    Frame,      // a decoded frame
    End,        // every stream in use has given its last frame
    Damaged,    // packets or frames were refused so many in a row that the streams cannot go on
    Unreadable, // the file could not be read on (read error, cut, changed) before its streams' end
};

// Whether reading that stopped met the end of the file's streams, or why the file could not be
// read on: JudgeEnd's answer, kept with a failure (StreamDecoding::why).
enum class ReadingEnd : uint8_t {
    Ended,         // the streams in use were read to their end
    Replaced,      // the file was written over in place since it was opened
    Shrunk,        // it was, and is shorter now than when the movie opened it
    ReadError,     // a read of the file failed
    Stuck,         // the demuxer could not get past what it found
    IndexPastEnd,  // its index lists packets past its end
    ShortOfStated, // its content ends short of what its header states, past a writer's rounding
};
const char* ReadingEndName(ReadingEnd end);
// The name of the reason the reader that last stopped reading a file stopped for (ReadFrame's End
// or Unreadable); empty before any did.
const char* LastReadingEndName();

// What the reading saw where it stopped, for JudgeEnd: times in microseconds.
struct EndSeen {
    bool replaced = false;     // the file was written over in place since it was opened
    bool readToEnds = false;   // every stream in use reached the end the file lists for it
    bool readError = false;    // a read of the file failed
    bool stuck = false;        // the demuxer did not get past what it could not read
    int64_t size = -1;         // the file's size now; -1 when unknown
    int64_t indexEnd = -1;     // where the last packet the file's index lists ends
    int64_t missing = 0;       // how much less there is than the header states
    int64_t overstatement = 0; // how much less a whole file may hold (kWriterOverstatement)
};
// The one decision whether reading met the end of the file's streams or the file could not be
// read on, and why. A file is whole unless it proves otherwise: a read error or a stuck demuxer
// before its streams' ends, its bytes changed since it was opened, an index that lists packets
// past its end, or content short of a length its header states by more than writers over-state.
// Nothing else is proof: not bytes after the streams' last frames (tags, zeros, chunks after the
// sound), nor a last packet or frame that ends where the file ends (a format that states no
// length ends with its last packet, as a recording that stopped leaves it); a failure after the
// streams' last packets is no part of them.
ReadingEnd JudgeEnd(const FileFacts& facts, const EndSeen& seen);

// A stream in use: its decoder, and how far its packets have come.
struct StreamDecoding {
    int stream = -1;
    AVCodecContext* codec = nullptr;
    int64_t knownEnd = AV_NOPTS_VALUE; // KnownEnd's
    int64_t lastEnd = AV_NOPTS_VALUE;  // where the last packet read of it ends
    bool skipNothingNext = false;      // the next packet follows a seek into the middle
    // What the file was when the movie opened it (TakeStatedLength); none: nothing is known.
    std::shared_ptr<const FileFacts> facts = nullptr;
    int64_t statedEnd = AV_NOPTS_VALUE;  // StatedEnd's
    int64_t decodedEnd = AV_NOPTS_VALUE; // where the last sound frame decoded of it ends
    int64_t longestFrame = 0;            // the most samples a sound frame decoded of it held
    int64_t trimmed = 0; // the samples the file says its decoder drops (delay and padding)
    // Why the file could not be read on, once ReadFrame said so; Ended until then.
    ReadingEnd why = ReadingEnd::Ended;
    // Where in the file the last packet sent of it starts and ends, where the packet of the last
    // frame decoded ended (-1: unknown), and the frames passed over as damaged before the frame
    // decoded last (DroppedSoundFrames).
    int64_t sentAt = -1;
    int64_t sentBytesEnd = -1;
    int64_t framedBytesEnd = -1;
    int64_t droppedBefore = 0;

    // Forgets every note of where the reading stood (how far packets and frames came, the samples
    // trimmed, why it stopped), as every seek and every restart of a reader does: what came before
    // is no part of what it reads next, and a jump is no run of frames passed over. What the
    // stream is (its decoder, its lengths, the file's facts, its longest frame) stays.
    void ForgetPlace();
};

// `value` from one time base to another, rounded to the nearest; the limits stay limits, a result
// past them saturates (never AV_NOPTS_VALUE), and a time base that is no rate gives AV_NOPTS_VALUE.
int64_t Rescale(int64_t value, AVRational from, AVRational to);

// Sound coded in blocks of block_align bytes each (PCM, ADPCM, GSM): a packet of whole blocks is
// whole whatever its size.
bool CodedInBlocks(const AVCodecParameters* p);

// Whether the file's duration is the libraries' guess from its bit rate, which is no duration:
// it is wrong for every stream whose rate varies (a raw MPEG video of 4 s opens as 39 ms).
bool DurationGuessed(const AVFormatContext* context);

// Whether the streams' lengths are ones the file states (sample counts and edit lists, a sound
// file's sample count), not measured from the time stamps of its packets (MPEG-TS and program
// streams, where a last packet of several sound frames ends past the last time stamp) or guessed
// from the bit rate. Only a stated length cuts decoded sound.
bool LengthsStated(const AVFormatContext* context);

// Where the stream's last packet ends, in its time base, as the file tells it (its header's
// length, or the time stamps of its last packets; never a guess from the bit rate);
// AV_NOPTS_VALUE when it does not.
int64_t KnownEnd(const AVFormatContext* context, const AVStream* stream);

// What a failed read of the file means whatever streams are read: a read error, or a demuxer
// that did not get past what it found, the file cannot be read on; a demuxer that did met damage.
// `before`: where the reading stood when it began.
ReadStep FileReadFailed(const AVFormatContext* context, int read, int64_t before);

// The next frame of one of `streams` (`*which`: its place there) into `frame`. Damaged packets
// and frames are skipped, up to a budget of them in a row without a frame between. Where reading
// stops, JudgeEnd tells the end from a file that cannot be read on (Unreadable): the decoders
// give what they hold first, but nothing more once the file changed or a read broke off. A
// packet marked `skipNothingNext` says its decoder skips no samples unless it tells its own.
[[nodiscard]] ReadStep ReadFrame(AVFormatContext* context, std::span<StreamDecoding> streams,
                                 AVPacket* packet, AVFrame* frame, size_t* which = nullptr);
// Whether the stream is sound this layer plays: a decoder for it and a rate and channel count in
// range.
bool PlayableSound(const AVStream* stream);
// Of the streams `candidates` (in file order), the one a movie plays and exports: the first marked
// default, else the first; -1 for none. The player and the exporter take the same sound by it.
int ChooseStream(const AVFormatContext* context, std::span<const int> candidates);

// The one video stream a movie shows, plays and exports, of the streams with a decoder that are
// no attached picture: as ChooseStream chooses; -1 for none.
int ChooseVideoStream(const AVFormatContext* context);
// A movie's length in microseconds, of StreamDurations's `streamMicros`: the file's own (never
// the bit rate's guess), or the longest of the streams it shows or plays when that is longer.
int64_t MovieDuration(const AVFormatContext* context, std::span<const int64_t> streamMicros);

// A video stream's frame rate: its average, else the rate it is coded at, else 25 frames a second.
AVRational FrameRate(const AVStream* stream);
// How long a frame lasts by FrameRate, in the stream's time base: at least one unit.
int64_t FrameStep(const AVStream* stream);
// The frame's time in its stream's time base: counted (`counted`), without a time stamp, or with
// one that does not move on from `previous` (the frame before's, AV_NOPTS_VALUE for none), a
// frame after the previous, `step` later (raw streams, files stamped 0 throughout); else its time
// stamp. AV_NOPTS_VALUE for a first frame whose time is not read. Which frames show at all, and
// when stamps are none to read times by, ShownPictures decides (ShownPictures.h).
int64_t FramePts(const AVFrame* frame, int64_t previous, int64_t step, bool counted);

} // namespace zr::media
