// The program's side of the movie engine module: finding and loading it, and the engine's
// functions as AvMovie.h, MoviePlayback.h and MovieExport.h declare them, each calling through the
// module's table. An engine object exists only once the module is loaded, so its members call
// straight through; the entry points that make objects fail cleanly without the module.

#include "platform/media/MovieEngine.h"

#include "platform/media/MovieEngineTable.h"
#include "platform/system/OwnModules.h"

#include <new>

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
    engine.table = entry ? entry(&kHost) : nullptr;
    if (!engine.table) {
        module.Refuse(std::string(platform::kMovieEngineModule) +
                      " is no movie engine of this version");
    }
    if (!module.Keep("movie files")) {
        engine.error = module.Error();
    }
    return engine;
}

const Engine& TheEngine() {
    static const Engine engine = LoadEngine();
    return engine;
}

// For calls on engine objects, which exist only once the engine is loaded.
const MovieEngineTable& Table() {
    return *TheEngine().table;
}

// For calls that make objects or answer without one.
const MovieEngineTable* TableIfLoaded() {
    return TheEngine().table;
}

} // namespace

bool LoadMovieEngineForTesting() {
    return TableIfLoaded() != nullptr;
}

std::string MovieEngineErrorForTesting() {
    return TheEngine().error;
}

// --- AvMovie.h -----------------------------------------------------------------------------------

std::unique_ptr<AvMovie> AvMovie::OpenFile(const std::string& path) {
    const MovieEngineTable* table = TableIfLoaded();
    return table ? table->openFile(path) : nullptr;
}

std::unique_ptr<AvMovie> AvMovie::OpenBytes(std::span<const uint8_t> bytes) {
    const MovieEngineTable* table = TableIfLoaded();
    return table ? table->openBytes(bytes) : nullptr;
}

const MovieTrack* AvMovie::VideoTrack() const {
    return Table().videoTrack(*this);
}

const MovieTrack* AvMovie::SoundTrack() const {
    return Table().soundTrack(*this);
}

const AvDemuxer& AvMovie::Demuxer() const {
    return Table().demuxer(*this);
}

bool AvMovie::FrameAt(int64_t micros, StillImage* out) {
    return Table().frameAt(*this, micros, out);
}

bool AvMovie::DrawArgbAt(int64_t micros, uint8_t* pixels, long rowBytes, int width, int height) {
    return Table().drawArgbAt(*this, micros, pixels, rowBytes, width, height);
}

bool AvMovie::ReadSound(int64_t first, int64_t count, int rate, int channels,
                        std::vector<int16_t>* out) {
    return Table().readSound(*this, first, count, rate, channels, out);
}

const char* MovieDemuxerNames() {
    const MovieEngineTable* table = TableIfLoaded();
    return table ? table->demuxerNames() : "";
}

// --- MoviePlayback.h -----------------------------------------------------------------------------

std::unique_ptr<MoviePlayback> MoviePlayback::Start(const AvMovie& movie, int64_t micros,
                                                    int16_t volume) {
    return Table().startPlayback(movie, micros, volume);
}

void MoviePlayback::Seek(int64_t micros) {
    Table().seek(*this, micros);
}

bool MoviePlayback::TakeFrameDue(int64_t micros) {
    return Table().takeFrameDue(*this, micros);
}

const PlaybackFrame* MoviePlayback::CurrentFrame() const {
    return Table().currentFrame(*this);
}

bool MoviePlayback::DrawCurrentFrame(uint8_t* pixels, long rowBytes, int width, int height) {
    return Table().drawCurrentFrame(*this, pixels, rowBytes, width, height);
}

void MoviePlayback::SetVolume(int16_t volume) {
    Table().setVolume(*this, volume);
}

bool MoviePlayback::SoundClock(int64_t* micros) const {
    return Table().soundClock(*this, micros);
}

MovieStop MoviePlayback::Failure() const {
    return Table().failure(*this);
}

size_t MoviePlayback::WaitingFrames() const {
    return Table().waitingFrames(*this);
}

bool MoviePlayback::NextFrameMicros(int64_t* micros) const {
    return Table().nextFrameMicros(*this, micros);
}

bool MoviePlayback::Drained() const {
    return Table().drained(*this);
}

void AvFrameFree::operator()(AVFrame* frame) const {
    Table().freeFrame(frame);
}

void AvScalerFree::operator()(SwsContext* scaler) const {
    Table().freeScaler(scaler);
}

// --- MovieExport.h -------------------------------------------------------------------------------

bool ExportCodecAvailable(ExportVideoCodec codec) {
    const MovieEngineTable* table = TableIfLoaded();
    return table && table->exportCodecAvailable(codec);
}

bool ExportOptionsValid(const MovieExportOptions& options) {
    const MovieEngineTable* table = TableIfLoaded();
    return table && table->exportOptionsValid(options);
}

ExportStatus ExportMovie(const std::string& source, const std::string& destination,
                         const MovieExportOptions& options, bool replace,
                         const ExportProgress& progress) {
    const MovieEngineTable* table = TableIfLoaded();
    return table ? table->exportMovie(source, destination, options, replace, progress)
                 : ExportStatus::SourceUnreadable;
}

// --- Destructors ---------------------------------------------------------------------------------

// The engine's classes hold members only the module knows, so the program cannot compile their
// destructors; these stand in under the destructors' own symbols and let the module run the real
// ones. The memory itself is freed by the caller's delete, as usual.
void DestroyAvMovie(AvMovie* movie) asm("_ZN2zr5media7AvMovieD1Ev");
void DestroyAvMovieBase(AvMovie* movie) asm("_ZN2zr5media7AvMovieD2Ev");
void DestroyPlayback(MoviePlayback* playback) asm("_ZN2zr5media13MoviePlaybackD1Ev");
void DestroyPlaybackBase(MoviePlayback* playback) asm("_ZN2zr5media13MoviePlaybackD2Ev");

void DestroyAvMovie(AvMovie* movie) {
    Table().destroyMovie(movie);
}

void DestroyAvMovieBase(AvMovie* movie) {
    Table().destroyMovie(movie);
}

void DestroyPlayback(MoviePlayback* playback) {
    Table().destroyPlayback(playback);
}

void DestroyPlaybackBase(MoviePlayback* playback) {
    Table().destroyPlayback(playback);
}

} // namespace zr::media
