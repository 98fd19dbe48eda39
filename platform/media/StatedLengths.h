#pragma once

// The lengths a file's own header states, in bytes or in time, and what a reader notes to hold its
// content against them (StatedLengths.cpp). For the engine's own sources only.

#include "platform/media/AvHandles.h"
#include "platform/media/AvReading.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zr::media {

struct StreamParameters;

// Big-endian numbers of the boxes and chunks a file's header is read from.
inline uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t Big64(const uint8_t* p) {
    return uint64_t(Big32(p)) << 32 | Big32(p + 4);
}

// Where the file's own header says its content ends, in bytes from its start: a WAV's, AIFF's, AU's
// or CAF's sound data, an AVI's RIFF form, a Matroska or WebM segment, an ASF file's data object, a
// RealMedia file's data chunk. -1 where it states none: the sizes writers leave while streaming (0,
// all ones, a data object or chunk of no packet, an ASF broadcast), other formats, or a header past
// `head`, the file's first bytes. (An MP3's byte count is not taken: a few bytes lost in its middle
// or its last frame are a frame's damage, which its decoder fills in.)
int64_t StatedContentBytes(std::span<const uint8_t> head);
// Where the Ogg page that an Ogg file of `size` bytes, `head` its first bytes, ends inside states
// that it ends; -1 where the file ends at a page's edge or in bytes that are no page, is no Ogg
// file, or ends inside a page's header (which states nothing readable). Bytes between pages are
// passed over. Only its last bytes are read, with `read(at, bytes)`.
int64_t OggCutPageEnd(std::span<const uint8_t> head, int64_t size,
                      const std::function<std::vector<uint8_t>(int64_t, size_t)>& read);
// Where the first top-level box of `type` ('moov') of an MP4 or QuickTime file of `size` bytes
// ends as its size says (which may be past the file's end); -1 where the boxes before it run out
// or make no sense. The boxes are walked with `read(at, bytes)`.
int64_t Mp4BoxEnd(int64_t size, const std::function<std::vector<uint8_t>(int64_t, size_t)>& read,
                  const char (&type)[5]);
// Where the box describing samples that an MP4 or QuickTime file of `size` bytes ends inside
// states that it ends: a movie fragment's ('moof'), or, inside the movie's box, a track's ('trak')
// or the fragments' defaults ('mvex'). No writer over-states them, and what they describe is lost.
// -1 where the file ends elsewhere: at a box's edge, in the samples' data (whose places the index
// holds against the end), in tags. Walked with `read(at, bytes)`.
int64_t Mp4CutBoxEnd(int64_t size,
                     const std::function<std::vector<uint8_t>(int64_t, size_t)>& read);
// Whether an Ogg file holds links one after another (files joined end to end): a stream begins
// after the pages the file opens with, or its last page is of a stream it did not open with.
// `head`: its first bytes; `tail`: bytes from `tailAt` to its end. The duration the libraries
// take from its last page is then the last link's alone.
bool OggLinksChained(std::span<const uint8_t> head, std::span<const uint8_t> tail, int64_t tailAt);
// How long an Ogg file of links joined end to end lasts in microseconds, as its pages state it:
// the sum over its links of the longest of each link's sound streams, its last granule position
// at the rate its first packet states (less an Opus stream's pre-skip). Each link counts from 0 at
// a rate of its own, which the time stamps the libraries give its packets do not follow. The
// file's `size` bytes are walked page by page with `read(at, bytes)`; -1 where a link holds no
// sound stream that tells its rate and length, kOggChainUnreadable where a read fails.
constexpr int64_t kOggChainUnreadable = -2;
int64_t OggChainMicros(int64_t size,
                       const std::function<std::vector<uint8_t>(int64_t, size_t)>& read);
// Whether a file was written while streaming, so that the lengths of its header are placeholders:
// an AVI's RIFF form of the size a writer leaves then (0, all ones), whose frame counts are
// placeholders too; a RealMedia file whose properties state a duration of 0, its streams' an hour.
// `head`: its first bytes.
bool WrittenStreaming(std::span<const uint8_t> head);
// Forgets the durations and frame counts the libraries found: the file states none.
void ForgetLengths(AVFormatContext* context);
// The sample frames of each channel a DSF's header counts (`head`: its first bytes), at the rate
// the libraries give its stream (eight one-bit samples a frame); -1 where it counts none.
int64_t DsfSampleFrames(std::span<const uint8_t> head);
// Takes the sample count of a header the libraries read no length from (DSF, `head` its first
// bytes) for its one stream's length, a length the file states: the libraries' is a guess from
// the bit rate. Nothing where it counts none.
void TakeHeaderSamples(AVFormatContext* context, std::span<const uint8_t> head);
// Where the stream ends in its time base as the header of a sound file states it: a FLAC's, WAV's
// or AIFF's sample count, an MP3's Xing or VBRI frame count; AV_NOPTS_VALUE where it states none.
int64_t StatedEnd(const AVFormatContext* context, const AVStream* stream);
// Gives a reader what the movie found on opening the file, the stated end in time base `base`.
void TakeStatedLength(StreamDecoding& reading, const StreamParameters& known, AVRational base);
// Notes where the sound frame just decoded for `reading` ends, and how long it is.
void NoteDecoded(StreamDecoding& reading, const AVFrame* frame);
// Notes the samples the packet says its decoder drops (AV_PKT_DATA_SKIP_SAMPLES).
void NoteTrimmed(StreamDecoding& reading, const AVPacket* packet);
// How much less the file holds than its header states, and how much less a whole file may hold,
// in microseconds, into `seen`: its bytes against StatedContentBytes, and the sound decoded of
// each stream in use (once read to its end, `decoded`) against StatedEnd.
void SeeShortfall(const AVFormatContext* context, std::span<const StreamDecoding> streams,
                  bool decoded, EndSeen* seen);

} // namespace zr::media
