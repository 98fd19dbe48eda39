// The program's side of the movie engine module: finding and loading it, and the engine's
// functions as AvMovie.h, MoviePlayback.h and MovieExport.h declare them, each calling through the
// module's table. An engine object exists only once the module is loaded, so its members call
// straight through; the entry points that make objects fail cleanly without the module.

#include "platform/media/MovieEngine.h"

#include "platform/media/MovieEngineTable.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

namespace zr::media {
namespace {

namespace fs = std::filesystem;

struct ModuleState {
    std::mutex lock;
    std::vector<std::string> folders;
    bool foldersSet = false;
};

ModuleState& Modules() {
    static ModuleState state;
    return state;
}

std::vector<std::string> DefaultFolders() {
    std::vector<std::string> folders;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(exe.parent_path().string());
        folders.push_back((exe.parent_path() / ".." / "Frameworks").string());
    }
#ifdef ZR_MODULE_BUILD_DIR
    // Programs and tests run from the build tree, where no bundle holds the module.
    folders.push_back(ZR_MODULE_BUILD_DIR);
#endif
    return folders;
}

struct Engine {
    const MovieEngineTable* table = nullptr;
    std::string error;
};

const MovieEngineHost kHost{kMovieEngineVersion, &OpenAudioOutput, &zr::files::injectedFault};

struct ModuleClose {
    void operator()(void* module) const { dlclose(module); }
};

Engine LoadEngine() {
    Engine engine;
    // Closed again unless it proves to be the engine; once it is, it stays for good.
    std::unique_ptr<void, ModuleClose> module(OpenOwnModule(kMovieEngineModule, &engine.error));
    if (!module) {
        return engine;
    }
    auto entry = reinterpret_cast<MovieEngineEntry>(dlsym(module.get(), kMovieEngineEntry));
    engine.table = entry ? entry(&kHost) : nullptr;
    if (!engine.table) {
        engine.error = std::string(kMovieEngineModule) + " is no movie engine of this version";
        return engine;
    }
    (void)module.release();
    return engine;
}

const Engine& TheEngine() {
    static const Engine engine = [] {
        Engine loaded = LoadEngine();
        if (!loaded.table) {
            std::fprintf(stderr, "Movies cannot be opened: %s\n", loaded.error.c_str());
        }
        return loaded;
    }();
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

bool LoadMovieEngine() {
    return TableIfLoaded() != nullptr;
}

std::string MovieEngineError() {
    return TheEngine().error;
}

void SetModuleFolders(std::vector<std::string> folders) {
    ModuleState& state = Modules();
    std::lock_guard hold(state.lock);
    state.folders = std::move(folders);
    state.foldersSet = true;
}

void* OpenOwnModule(const char* fileName, std::string* error) {
    ModuleState& state = Modules();
    std::lock_guard hold(state.lock);
    const std::vector<std::string> folders = state.foldersSet ? state.folders : DefaultFolders();
    std::string problems;
    for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / fileName;
        std::error_code missing;
        if (!fs::is_regular_file(path, missing)) {
            continue;
        }
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return module;
        }
        const char* why = dlerror();
        problems += std::string(problems.empty() ? "" : "; ") + (why ? why : path.string());
    }
    *error = problems.empty() ? std::string(fileName) + " was not found" : problems;
    return nullptr;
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
