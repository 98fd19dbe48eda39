// The program's side of the movie engine module: finding and loading it, checking its table, and
// the functions of AvMovie.h, MoviePlayback.h and MovieExport.h that make engine objects or answer
// without one, each calling a factory of the table. Without the module they fail cleanly.

#include "platform/media/MovieEngine.h"

#include "platform/media/FileHead.h"
#include "platform/media/MovieEngineTable.h"
#include "platform/system/OwnModules.h"

#include <string>

namespace zr::media {
namespace {

struct Engine {
    const MovieEngineTable* table = nullptr;
    std::string error;
};

const MovieEngineHost kHost{kMovieEngineVersion, &OpenAudioOutput, &zr::files::injectedFault};

Engine LoadEngine() {
    Engine engine;
    // Closed again unless it proves to be the engine; once it is, it stays for good.
    platform::LateLibrary module = platform::OpenOwnModule(platform::kMovieEngineModule);
    MovieEngineEntry entry = nullptr;
    module.Resolve(kMovieEngineEntry, &entry);
    const MovieEngineTable* table = entry ? entry(&kHost) : nullptr;
    if (const std::string fault = MovieEngineTableFault(table); !fault.empty()) {
        module.Refuse(std::string(platform::kMovieEngineModule) + " " + fault);
    }
    if (!module.Keep("movie files")) {
        engine.error = module.Error();
        return engine;
    }
    engine.table = table;
    return engine;
}

const Engine& TheEngine() {
    static const Engine engine = LoadEngine();
    return engine;
}

// Null without the engine: nothing opens, and exports fail.
const MovieEngineTable* Table() {
    return TheEngine().table;
}

} // namespace

std::string MovieEngineTableFault(const MovieEngineTable* table) {
    if (!table) {
        return "refused this program's host of version " + std::to_string(kMovieEngineVersion);
    }
    // Every table starts with these two, whatever its version.
    if (table->version != kMovieEngineVersion) {
        return "is version " + std::to_string(table->version) + ", this program needs version " +
               std::to_string(kMovieEngineVersion);
    }
    if (table->size < sizeof(MovieEngineTable)) {
        return "has a table of " + std::to_string(table->size) + " bytes, this program needs " +
               std::to_string(sizeof(MovieEngineTable));
    }
    return {};
}

bool MovieFilesOpen() {
    return Table() != nullptr;
}

std::string MovieEngineErrorForTesting() {
    return TheEngine().error;
}

// The engine's objects are made here and nowhere else in the program; what they do is theirs,
// called through their interfaces.

std::unique_ptr<AvMovie> AvMovie::OpenFile(const std::string& path) {
    const MovieEngineTable* table = Table();
    return table ? table->openFile(path) : nullptr;
}

std::unique_ptr<AvMovie> AvMovie::OpenBytes(std::span<const uint8_t> bytes) {
    const MovieEngineTable* table = Table();
    return table ? table->openBytes(bytes) : nullptr;
}

const char* MovieDemuxerNames() {
    const MovieEngineTable* table = Table();
    return table ? table->demuxerNames() : "";
}

const char* LastMovieReadingEnd() {
    const MovieEngineTable* table = Table();
    return table ? table->lastReadingEnd() : "";
}

std::unique_ptr<MoviePlayback> MoviePlayback::Start(const AvMovie& movie, int64_t micros,
                                                    int16_t volume) {
    const MovieEngineTable* table = Table();
    return table ? table->startPlayback(movie, micros, volume) : nullptr;
}

bool ExportCodecAvailable(ExportVideoCodec codec) {
    const MovieEngineTable* table = Table();
    return table && table->exportCodecAvailable(codec);
}

bool ExportOptionsValid(const MovieExportOptions& options) {
    const MovieEngineTable* table = Table();
    return table && table->exportOptionsValid(options);
}

ExportStatus ExportMovie(const std::string& source, const std::string& destination,
                         const MovieExportOptions& options, bool replace,
                         const ExportProgress& progress) {
    // A source that is plainly no movie is refused before the codec libraries are loaded.
    if (!MayBeMovieFile(source)) {
        return ExportStatus::SourceUnreadable;
    }
    const MovieEngineTable* table = Table();
    return table ? table->exportMovie(source, destination, options, replace, progress)
                 : ExportStatus::SourceUnreadable;
}

} // namespace zr::media
