#pragma once

// The pictures of an export: each decoded picture converted once and encoded once, at its own
// time, the last one for its own span. Inside the movie engine only.

#include "platform/media/AvHandles.h"
#include "platform/media/ExportMuxer.h"
#include "platform/media/ExportSource.h"
#include "platform/media/MovieExport.h"
#include "platform/media/PictureConverter.h"

#include <cstdint>

namespace zr::media {

// The encoder of the codec, or null where this system's libraries have none.
const AVCodec* FindVideoEncoder(ExportVideoCodec codec);

// Where an export puts the pictures, decided here: every picture the source decodes is written
// once, at the time its own stamp gives it, and lasts until the next one.
// - A QuickTime movie at the source's rate keeps each picture's own time, in a time base of
//   1/90,000 s (kStampRate): fine enough for a variable rate, holding milliseconds and the
//   common rates (24, 25, 29.97, 30, 50 and 60 a second) exactly: the time base of MPEG
//   streams and of most phones' movies.
// - An AVI file has one frame rate, as has a movie asked for at a rate: each picture takes the
//   slot nearest its time (of two equally near, the earlier), and slots up to the next picture
//   stay empty (as a frame a writer skipped: players keep showing the picture before). Of two
//   pictures in one slot only the first is written: a slot holds one picture, and moving the
//   second to the next slot would move every later picture off its time. An AVI file's rate,
//   unasked, is never above the highest one may ask for (ExportSource::SlotRate): pictures
//   closer than its slot share one, so the first is kept.
// Nothing is written past the movie's length (when it has one; a frame of tolerance for the
// rounding of its stamps): a picture stamped past it is a damaged stamp, passed over, as the
// movie never reaches its time; put at the end instead, it would push every later picture there
// too (or, in slots, drop them). A gap the movie's length holds is the movie's time (a still
// screen recorded, a recording paused): its slots are written empty, bounded by that length,
// one by one, the progress told and a stop heard as they go (ExportMuxer). A last picture lasts
// to the end at most.
constexpr int kStampRate = 90000;

class VideoEncodeStage {
public:
    VideoEncodeStage(ExportSource& source, ExportMuxer& muxer) : source_(source), muxer_(muxer) {}

    // Opens the encoder and adds its stream to the output; `exported` is told the time exported
    // as the pictures (and an AVI file's empty frames) are written.
    [[nodiscard]] bool Open(const MovieExportOptions& options, ExportedSeconds exported);
    bool Opened() const { return encoder_ != nullptr; }
    // Whether the source gave a picture.
    bool TookPicture() const { return took_; }
    // Places the picture; the one before it is encoded, lasting until this one.
    ExportStatus Take(const AVFrame* frame);
    // The last picture lasts its own span, then the encoder gives its rest.
    ExportStatus Finish();

private:
    // Encodes the pending picture, lasting until `until`.
    ExportStatus SendPending(int64_t until);
    // Where the time falls in the output, in its time base.
    int64_t Place(double seconds) const;

    ExportSource& source_;
    ExportMuxer& muxer_;
    ExportedSeconds exported_;
    CodecPtr encoder_;
    const AVStream* out_ = nullptr;
    bool slotted_ = false;   // the output has one frame rate
    AVRational base_{1, 25}; // the encoder's time base: a slot, or 1/kStampRate
    int quarters_ = 0;
    PictureConverter converter_;
    PictureLengths lengths_; // of the pictures sent whose packets are not yet written
    FramePtr pending_;       // the last picture placed, converted, not yet encoded
    int64_t pendingAt_ = 0;  // where it is placed
    double end_ = 0;         // where the pictures read end, in seconds
    bool took_ = false;      // a picture was converted
};

} // namespace zr::media
