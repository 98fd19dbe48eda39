#pragma once

// The narrow interface between programs and the movie engine module: the module fills a table of
// the engine's entry points, the program gives it its sound device and its file layer's injected
// faults (the module's own copy of the file layer asks the program's). Both sides are built
// together; the version refuses a module left over from another build of the interface.

#include "platform/files/FileErrors.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

constexpr uint32_t kMovieEngineVersion = 2;
// The module's one exported entry: const MovieEngineTable* (const MovieEngineHost*).
constexpr const char* kMovieEngineEntry = "zr_movie_engine_table";

struct MovieEngineHost {
    uint32_t version = kMovieEngineVersion;
    // The program's sound device (AudioOutput.h), which the engine's playback opens.
    std::unique_ptr<AudioOutput> (*openAudioOutput)(const AudioFormat& wanted,
                                                    AudioSource& source) = nullptr;
    // The program's file fault hook (FileErrors.h), which the export's writes go through.
    int (*injectedFault)(ZR_FileOp op, const std::string& path) = nullptr;
};

struct MovieEngineTable {
    uint32_t version = kMovieEngineVersion;

    std::unique_ptr<AvMovie> (*openFile)(const std::string& path);
    std::unique_ptr<AvMovie> (*openBytes)(std::span<const uint8_t> bytes);
    // Runs the destructor in place; the caller frees the memory.
    void (*destroyMovie)(AvMovie* movie);
    const MovieTrack* (*videoTrack)(const AvMovie& movie);
    const MovieTrack* (*soundTrack)(const AvMovie& movie);
    const AvDemuxer& (*demuxer)(const AvMovie& movie);
    bool (*frameAt)(AvMovie& movie, int64_t micros, StillImage* out);
    bool (*drawArgbAt)(AvMovie& movie, int64_t micros, uint8_t* pixels, long rowBytes, int width,
                       int height);
    bool (*readSound)(AvMovie& movie, int64_t first, int64_t count, int rate, int channels,
                      std::vector<int16_t>* out);
    const char* (*demuxerNames)();

    std::unique_ptr<MoviePlayback> (*startPlayback)(const AvMovie& movie, int64_t micros,
                                                    int16_t volume);
    void (*destroyPlayback)(MoviePlayback* playback);
    void (*seek)(MoviePlayback& playback, int64_t micros);
    bool (*takeFrameDue)(MoviePlayback& playback, int64_t micros);
    const PlaybackFrame* (*currentFrame)(const MoviePlayback& playback);
    bool (*drawCurrentFrame)(MoviePlayback& playback, uint8_t* pixels, long rowBytes, int width,
                             int height);
    void (*setVolume)(MoviePlayback& playback, int16_t volume);
    bool (*soundClock)(const MoviePlayback& playback, int64_t* micros);
    MovieStop (*failure)(const MoviePlayback& playback);
    size_t (*waitingFrames)(const MoviePlayback& playback);
    bool (*nextFrameMicros)(const MoviePlayback& playback, int64_t* micros);
    bool (*drained)(const MoviePlayback& playback);
    void (*freeFrame)(AVFrame* frame);
    void (*freeScaler)(SwsContext* scaler);

    bool (*exportCodecAvailable)(ExportVideoCodec codec);
    bool (*exportOptionsValid)(const MovieExportOptions& options);
    ExportStatus (*exportMovie)(const std::string& source, const std::string& destination,
                                const MovieExportOptions& options, bool replace,
                                const ExportProgress& progress);
};

using MovieEngineEntry = const MovieEngineTable* (*)(const MovieEngineHost* host);

} // namespace zr::media
