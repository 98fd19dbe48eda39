#pragma once

// Inside the movie engine only: the movie or sound file behind the AvMovie interface. Programs
// never include this header; they call through the interface.

#include "platform/media/AvMovie.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

class AvDemuxer;
struct AvVideoState;
struct AvSoundState;

// A movie or sound file opened through the FFmpeg libraries.
class FfmpegMovie final : public AvMovie {
public:
    static std::unique_ptr<FfmpegMovie> OpenFile(const std::string& path);
    static std::unique_ptr<FfmpegMovie> OpenBytes(std::span<const uint8_t> bytes);
    ~FfmpegMovie() override;

    const std::vector<MovieTrack>& Tracks() const override { return tracks_; }
    int64_t DurationMicros() const override { return durationMicros_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int Quarters() const override { return quarters_; }
    const MovieTrack* VideoTrack() const override;
    const MovieTrack* SoundTrack() const override;
    [[nodiscard]] bool FrameAt(int64_t micros, StillImage* out) override;
    [[nodiscard]] bool DrawArgbAt(int64_t micros, uint8_t* pixels, long rowBytes, int width,
                                  int height) override;
    [[nodiscard]] bool ReadSound(int64_t first, int64_t count, int rate, int channels,
                                 std::vector<int16_t>* out) override;

    // The opened container, for a second reader of the same bytes (AvDemuxer.h).
    const AvDemuxer& Demuxer() const;

private:
    FfmpegMovie();
    // Makes the frame showing at the time the current one of the video state.
    bool DecodeAt(int64_t micros);
    static std::unique_ptr<FfmpegMovie> Open(std::unique_ptr<AvDemuxer> demuxer);

    std::unique_ptr<AvDemuxer> demuxer_;
    std::vector<MovieTrack> tracks_;
    int64_t durationMicros_ = 0;
    int width_ = 0;
    int height_ = 0;
    int quarters_ = 0;
    std::unique_ptr<AvVideoState> video_;
    std::unique_ptr<AvSoundState> sound_;
};

} // namespace zr::media
