#pragma once

// The narrow interface between programs and the movie engine module: the module hands out a table
// of the engine's factories, the program gives it its sound device and its file layer's injected
// faults (the module's own copy of the file layer asks the program's). Both sides are built
// together; the version refuses a module left over from another build of the interface.

#include "platform/files/FileErrors.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieEngineVersion.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

// A digest of this header and of those it shares with the module, made by the build.
constexpr uint32_t kMovieEngineVersion = ZR_MOVIE_ENGINE_VERSION;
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

// What the engine makes objects with, or answers without one. Everything else is a virtual
// member of the interfaces those objects are handed out as (AvMovie, MoviePlayback), destruction
// included, so the table names no engine member. It starts with its version and its own size: a
// program refuses a table of another version, or one shorter than its own (MovieEngineTableFault).
struct MovieEngineTable {
    uint32_t version = kMovieEngineVersion;
    uint32_t size = sizeof(MovieEngineTable);

    std::unique_ptr<AvMovie> (*openFile)(const std::string& path) = nullptr;
    std::unique_ptr<AvMovie> (*openBytes)(std::span<const uint8_t> bytes) = nullptr;
    // Null for a movie this engine did not open.
    std::unique_ptr<MoviePlayback> (*startPlayback)(const AvMovie& movie, int64_t micros,
                                                    int16_t volume) = nullptr;
    const char* (*demuxerNames)() = nullptr;
    bool (*exportCodecAvailable)(ExportVideoCodec codec) = nullptr;
    bool (*exportOptionsValid)(const MovieExportOptions& options) = nullptr;
    ExportStatus (*exportMovie)(const std::string& source, const std::string& destination,
                                const MovieExportOptions& options, bool replace,
                                const ExportProgress& progress) = nullptr;
    const char* (*lastReadingEnd)() = nullptr;
};

// Why a program built with this header cannot call through `table`; empty when it can.
std::string MovieEngineTableFault(const MovieEngineTable* table);

// The engine's own table, as the module's entry hands it out; tests that link the engine into
// the program call it directly.
const MovieEngineTable& FfmpegEngineTable();

using MovieEngineEntry = const MovieEngineTable* (*)(const MovieEngineHost* host);

} // namespace zr::media
