#pragma once

// The sound of an export: the decoded samples converted to the encoder's rate, sample format and
// channels and encoded as PCM, at its time stamps (a gap between them is silence), cut at the
// length the file states for the stream. Inside the movie engine only.

#include "platform/media/AvHandles.h"
#include "platform/media/ExportMuxer.h"
#include "platform/media/ExportSource.h"
#include "platform/media/MovieExport.h"
#include "platform/media/SoundConverter.h"
#include "platform/media/SoundGaps.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zr::media {

class SoundEncodeStage {
public:
    SoundEncodeStage(const ExportSource& source, ExportMuxer& muxer)
        : source_(source), muxer_(muxer) {}

    // Opens the encoder and adds its stream to the output; `exported`, when set, is told the time
    // exported as each frame of sound is encoded.
    [[nodiscard]] bool Open(const MovieExportOptions& options, ExportedSeconds exported);
    bool Opened() const { return encoder_ != nullptr; }
    // Whether the source gave a frame of sound.
    bool TookSound() const { return decoded_; }
    // Converts the decoded samples (null: what the conversion still holds) and encodes them.
    ExportStatus Take(const AVFrame* frame);
    // The conversion and the encoder give their rest.
    ExportStatus Finish();

private:
    int64_t SoundLimit() const;
    // Converts `frame` (null: what the conversion still holds) and encodes what it gives.
    ExportStatus Convert(const AVFrame* frame);
    // Encodes the slice in `converted_`, as far as the stream's length.
    ExportStatus EncodeConverted();
    // Encodes `frames` sample frames of silence.
    ExportStatus EncodeSilence(int64_t frames);

    const ExportSource& source_;
    ExportMuxer& muxer_;
    ExportedSeconds exported_;
    CodecPtr encoder_;
    const AVStream* out_ = nullptr;
    std::optional<SoundConverter> converter_;
    SoundGaps gaps_;                 // the sound kept at its time stamps
    std::vector<uint8_t> converted_; // the bytes of the slice of samples converted last
    int64_t samples_ = 0;
    bool decoded_ = false; // a sound frame came from the source
};

} // namespace zr::media
