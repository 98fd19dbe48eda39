#pragma once

// Movie-toolkit checks and the movie wrapper. A movie is a still picture (duration 0) or a movie
// or sound file (see platform/media/Movies.h); time scale 600, box (0, 0, width, height) when
// opened (empty for sound alone).

#include "media/ZR_Image.h"
#include "platform/media/Movies.h"
#include "platform/toolbox/Region.h"

#include <memory>
#include <optional>

using zr::tb::WindowRef;

bool ZR_IsQuickTimePresent();
// The toolkit's major and minor version (high 16 bits of the 'qtim' answer); 0 when absent.
uint16_t ZR_GetQuickTimeVersion();
bool ZR_HasQuickTimeFeatures();

using TimeValue = int32_t;
using TimeScale = int32_t;
using zr::media::ImageDescription;
using zr::media::SoundDescription;

// The caller's wish for exported sound; zeros take the movie's (format 0: 'twos').
struct ZR_SoundFormat {
    double sampleRate = 0;
    int32_t sampleSize = 0;
    int32_t channels = 0;
    uint32_t format = 0;
};

// Told the progress of a sound export; a cancellation stops it.
class ZR_ExportProgress {
public:
    virtual ~ZR_ExportProgress() = default;
    // The percentage done, 0 to 100.
    virtual void Progress(int percent) = 0;
    virtual bool Cancelled() = 0;
};

class CZR_Movie {
public:
    CZR_Movie();
    ~CZR_Movie();
    CZR_Movie(const CZR_Movie&) = delete;
    CZR_Movie& operator=(const CZR_Movie&) = delete;

    bool Close();
    // Opening again first closes the movie held.
    [[nodiscard]] bool OpenFile(const char* path);
    // There is no resource to open movies from: always false.
    [[nodiscard]] bool OpenFromResource(const char* extension);
    bool IsOpen() const { return movie != nullptr; }

    // Playing runs by the silent clock (platform/media/Movies.h); the time, IsDone and drawing
    // follow it.
    bool Start(bool rewind);
    bool IsDone() const;
    void Stop();
    bool IsPlaying() const;
    TimeScale GetTimeScale() const;
    void SetTimeScale(TimeScale scale);
    TimeValue GetDuration() const;
    TimeValue GetTime() const;
    void SetTime(TimeValue time);
    void GetSize(int* width, int* height) const;
    void SetSize(int width, int height);
    void SetProgressRange(int first, int second);

    bool DrawToGWorld(GWorldPtr* target, const Rect* box);
    // The dark pixels of the frame at its own size, read from its decoded rows as
    // BitMapToPixelMask reads them after DrawToGWorld. False when there is no frame, the box has
    // another size or the frame has alpha.
    bool GetDarkMask(zr::tb::PixelMask* out);
    // Then one byte per pixel of the target into the mask world: 0 for opaque white, else 255.
    bool DrawToGWorldWithMask(GWorldPtr* target, const Rect* box, GWorldPtr* mask);
    bool DrawToWindow(WindowRef window, const Rect* box);

    // RGBA bytes of the frame (or of `part`, box-local); only the count without a buffer. 0 when
    // no movie is held or the part does not lie inside the box.
    int GetFramePixels(TimeValue time, unsigned char* buffer, const Rect* part);
    // The frame into `image` at 24 or 32 bits; moves the box to the origin. False for another
    // depth, no movie, or a part outside the box.
    bool GetFrameImage(TimeValue time, CZR_Image* image, const Rect* part, int bitsPerPixel);
    int GetFramePixelsScaled(TimeValue time, unsigned char* buffer, const Rect* destination,
                             const Rect* source, int bitsPerPixel);
    int GetFrameAlpha(TimeValue time, unsigned char* buffer, const Rect* destination,
                      const Rect* source);
    // "hh:mm:ss.hh" into a buffer of at least 32 bytes.
    bool GetDurationText(char* text) const;

    // Media information: false (and "N.A" for the names) when the movie has no such media.
    bool GetSoundDescription(SoundDescription* out) const;
    bool GetVideoDescription(ImageDescription* out) const;
    bool HasVideo() const;
    bool HasSound() const;
    // The names never run past `size` bytes, terminator included.
    bool GetSoundCodecName(char* name, size_t size = 256) const;
    bool GetVideoCodecName(char* name, size_t size = 32) const;
    double GetFrameRate() const;

    // Sound export. The format of the chunks; false for a format other than 8- or 16-bit 'twos'
    // or 'sowt', or a movie without sound.
    [[nodiscard]] bool PrepareSoundExport(const ZR_SoundFormat* format);
    // The sound (the first `milliseconds` of it when not 0) as 16-bit little-endian samples into
    // a 'WAVE' or 'AIFF' file; false on failure or cancellation. The held movie is unchanged.
    [[nodiscard]] bool ExportSoundToFile(const char* path, uint32_t fileType, uint32_t milliseconds,
                                         ZR_ExportProgress* progress);
    // The whole sound as a sound resource in its published big-endian layout, as a sound
    // exporter puts a movie into memory: format 1, one extended header, 16-bit big-endian
    // samples at the track's rate (halved until the header's 16.16 field holds it). False
    // without sound, on a decoding failure, or for no samples at all.
    [[nodiscard]] bool ExportSoundToResource(std::vector<unsigned char>* resource);
    // Raw samples of movie time [start, start + length) (length 0: to the end), never past the
    // end; the array is the caller's (array delete). Null without PrepareSoundExport or past the
    // end.
    unsigned char* ReadSoundChunk(unsigned start, unsigned length, long* size, long* position);
    unsigned char* ReadNextSoundChunk(unsigned length, long* size);

    std::unique_ptr<zr::media::Movie> movie;
    int progressFirst = 0;
    int progressSecond = 0;
    TimeValue exportPosition = 0;
    std::optional<ZR_SoundFormat> soundExport; // set by PrepareSoundExport
    ZR_ExportProgress* progress = nullptr;

private:
    // The frame at box size, RGBA (alpha 255), for the scaling readers.
    std::vector<uint8_t> RenderWholeFrame();
    bool PartInsideBox(const Rect* part, Rect* out) const;
};

// The duration text of a movie of `duration` units at `scale` units per second.
void ZR_FormatDuration(TimeValue duration, TimeScale scale, char* text);
