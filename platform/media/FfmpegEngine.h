#pragma once

// Inside the movie engine only: the FFmpeg classes behind the interfaces of AvMovie.h and
// MoviePlayback.h, and the functions the engine's table (FfmpegEngine.cpp) hands out. Programs
// never include this header; they call through the interfaces.

#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

class AvDemuxer;
struct AvVideoState;
struct AvSoundState;

// A movie or sound file opened through the FFmpeg libraries (AvMovie.cpp).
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

    // The opened container, for a second reader of the same bytes (AvInternal.h).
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

// The engine's playback of a movie it opened (MoviePlayback.cpp).
std::unique_ptr<MoviePlayback> StartFfmpegPlayback(const FfmpegMovie& movie, int64_t micros,
                                                   int16_t volume);

// As MovieDemuxerNames (AvMovie.cpp).
const char* FfmpegDemuxerNames();

// As ExportCodecAvailable, ExportOptionsValid and ExportMovie (MovieExport.cpp).
bool FfmpegExportCodecAvailable(ExportVideoCodec codec);
bool FfmpegExportOptionsValid(const MovieExportOptions& options);
[[nodiscard]] ExportStatus FfmpegExportMovie(const std::string& source,
                                             const std::string& destination,
                                             const MovieExportOptions& options, bool replace,
                                             const ExportProgress& progress);

} // namespace zr::media
