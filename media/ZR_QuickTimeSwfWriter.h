#pragma once

// Writes a movie file of our own: player user data (no controller, loop, play on open), a
// Flash track carrying a SWF file as one sample, uncompressed 32-bit video frames (bytes alpha,
// red, green, blue) taken from ports, caller pixels or images, and sound from other movie files
// as 16-bit samples. Sample data go into a temporary file of the writer's own in the work folder
// as they are added; Finish writes the movie (its header first when flattening, after the data
// otherwise) through the file layer's atomic save and removes the temporary file. Writers are
// used from the thread that runs the toolbox; several may be writing at once.

#include "foundation/ZR_Path.h"
#include "media/ZR_Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using zr::tb::CGrafPtr;

// A test frame into the current port: the box painted red and the number in blue, its size a
// third of the box's bottom, starting at the middle of the box's right and bottom.
void ZR_DrawNumberFrame(const int* number, const Rect* box);

enum class ZR_MovieWriterStatus {
    kOk,
    kBadArgument, // sizes, rate, options, pixels or sound the writer cannot take
    kNoMovie,     // Create has not run (or failed), no video track, or its movie is done
    kFileError,   // the temporary file or the output could not be written, a source not read
};

class CZR_QuickTimeSwfWriter {
public:
    // Create's option bits.
    static constexpr unsigned kFlatten = 1;
    static constexpr unsigned kPlayOnOpen = 2;
    static constexpr unsigned kLoop = 4;
    static constexpr unsigned kController = 8;
    // The time scale of the movie itself.
    static constexpr int32_t kMovieTimeScale = 600;
    static constexpr int32_t kMaxSide = 0x7FFF;

    // The movie being written, which lasts until its writer's Finish.
    struct Movie;

    CZR_QuickTimeSwfWriter();
    // Finishes what was begun.
    ~CZR_QuickTimeSwfWriter();
    CZR_QuickTimeSwfWriter(const CZR_QuickTimeSwfWriter&) = delete;
    CZR_QuickTimeSwfWriter& operator=(const CZR_QuickTimeSwfWriter&) = delete;

    // The frame rate is truncated to whole frames; rates below 1 are refused. A movie already
    // begun is finished first.
    [[nodiscard]] bool Create(const CZR_Path& path, int width, int height, double frameRate,
                              unsigned options);
    // A video track of the writer's size and time scale in its own movie, or in `target` (another
    // writer's, from GetMovie): the frames added next go into that track, and the movie's own
    // Finish writes them. Once that movie is finished, frames are refused with kNoMovie.
    [[nodiscard]] bool AddVideoTrack();
    [[nodiscard]] bool AddVideoTrackTo(const std::weak_ptr<Movie>& target);
    std::weak_ptr<Movie> GetMovie() const { return movie; }
    // The SWF file as one sample lasting as long as its header says; graphicsMode and colour
    // (0x00BBGGRR) are how the track is drawn.
    [[nodiscard]] bool AddFlashTrack(const CZR_Path& swf, long graphicsMode, int colour);
    // The source port's pixels scaled to the movie's size.
    [[nodiscard]] bool AddFrameFromPort(CGrafPtr source);
    // width × height RGBA pixels whose rows are rowBytes (at least width × 4) apart.
    [[nodiscard]] bool AddFrameFromRgba(const unsigned char* pixels, short rowBytes);
    [[nodiscard]] bool AddFrameFromRgbaPacked(const unsigned char* pixels);
    // A 24-bit image at least as wide and as high as the movie; its top-left part is taken.
    [[nodiscard]] bool AddFrameFromImage(const CZR_Image* image);
    // Fills the frame buffer from packed RGB pixels without adding a frame; the rows filled.
    int FillFromRgb(const unsigned char* pixels);
    // The sound of another movie file, decoded by the movie engine, as a sound track of 16-bit
    // samples at its own rate from the movie's start. AddSoundTrack takes "_0aacc01.mov" next to
    // the application bundle. A source that does not open (kFileError) or has no sound
    // (kBadArgument) adds no track.
    [[nodiscard]] bool AddSoundTrack();
    [[nodiscard]] bool AddSoundFromFile(const CZR_Path& path);
    // Writes the output and removes the temporary file; true when there was nothing to write,
    // false (the output untouched) when the sample data or the output could not be written.
    [[nodiscard]] bool Finish();

    ZR_MovieWriterStatus GetLastStatus() const { return status; }

    int32_t frameCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 12;
    int32_t timeScale = 600;
    int32_t frameDuration = 0;
    bool flatten = false;
    bool controller = true;
    bool loop = false;
    bool playOnOpen = false;

private:
    [[nodiscard]] bool Fail(ZR_MovieWriterStatus why);
    [[nodiscard]] bool AddOffscreenFrame();

    std::shared_ptr<Movie> movie;
    // Where the frames go: a track of this movie or of another writer's.
    std::weak_ptr<Movie> videoMovie;
    size_t videoTrack = 0;
    ZR_MovieWriterStatus status = ZR_MovieWriterStatus::kOk;
};
