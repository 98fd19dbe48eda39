#pragma once

// The pictures of an export: each decoded picture converted once and encoded for every output
// frame from its own time up to the next picture's, the last one for its own span. Inside the
// movie engine only.

#include "platform/media/AvHandles.h"
#include "platform/media/ExportMuxer.h"
#include "platform/media/ExportSource.h"
#include "platform/media/MovieExport.h"
#include "platform/media/PictureConverter.h"

#include <cstdint>

namespace zr::media {

// The encoder of the codec, or null where this system's libraries have none.
const AVCodec* FindVideoEncoder(ExportVideoCodec codec);

class VideoEncodeStage {
public:
    VideoEncodeStage(ExportSource& source, ExportMuxer& muxer) : source_(source), muxer_(muxer) {}

    // Opens the encoder and adds its stream to the output; `exported` is told the time exported
    // as each output frame is encoded.
    [[nodiscard]] bool Open(const MovieExportOptions& options, ExportedSeconds exported);
    bool Opened() const { return encoder_ != nullptr; }
    // Whether the source gave a picture.
    bool TookPicture() const { return pending_ != nullptr; }
    // Output frames take the picture showing at their time: each picture is sent for every
    // output frame from its own (rounded) frame number up to the next picture's.
    ExportStatus Take(const AVFrame* frame);
    // The last picture runs for its own span, then the encoder gives its rest.
    ExportStatus Finish();

private:
    ExportStatus SendPending(int64_t until);
    // The output frame after the last slot the pending picture's span covers (its own at least).
    int64_t PendingEnd() const;
    int64_t OutputIndex(double seconds) const;
    // Where the time falls among the output frames, in frames, bounded as OutputIndex bounds it.
    double SlotPosition(double seconds) const;

    ExportSource& source_;
    ExportMuxer& muxer_;
    ExportedSeconds exported_;
    CodecPtr encoder_;
    const AVStream* out_ = nullptr;
    AVRational rate_{25, 1};
    int quarters_ = 0;
    PictureConverter converter_;
    FramePtr pending_; // the last picture, converted, not yet sent for all its frames
    int64_t nextIndex_ = 0;
    double lastTime_ = 0;
    double lastSpan_ = 0; // how long the last picture lasts, in seconds
};

} // namespace zr::media
