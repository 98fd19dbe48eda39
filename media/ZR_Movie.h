#pragma once

// Movie-toolkit checks and the movie wrapper. Movies here are still pictures (see
// platform/media/Movies.h): duration 0, time scale 600, box (0, 0, width, height) when opened.

#include "media/ZR_Image.h"
#include "platform/media/Movies.h"
#include "platform/toolbox/Region.h"

#include <memory>

using zr::tb::WindowRef;

bool ZR_IsQuickTimePresent();
// The toolkit's major and minor version (high 16 bits of the 'qtim' answer); 0 when absent.
uint16_t ZR_GetQuickTimeVersion();
bool ZR_HasQuickTimeFeatures();

using TimeValue = int32_t;
using TimeScale = int32_t;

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

    bool Start(bool rewind);
    bool IsDone() const;
    TimeScale GetTimeScale() const;
    void SetTimeScale(TimeScale scale);
    TimeValue GetDuration() const;
    TimeValue GetTime() const;
    void SetTime(TimeValue time);
    void GetSize(int* width, int* height) const;
    void SetSize(int width, int height);
    void SetProgressRange(int first, int second);

    bool DrawToGWorld(GWorldPtr* target, const Rect* box);
    // The dark pixels of the frame at its own size, read from its decoded rows as BitMapToRegion
    // reads them after DrawToGWorld. False when there is no frame, the box has another size or
    // the frame has alpha.
    bool GetDarkRegion(zr::tb::Region* out);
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

    std::unique_ptr<zr::media::Movie> movie;
    int progressFirst = 0;
    int progressSecond = 0;

private:
    // The frame at box size, RGBA (alpha 255), for the scaling readers.
    std::vector<uint8_t> RenderWholeFrame();
    bool PartInsideBox(const Rect* part, Rect* out) const;
};

// The duration text of a movie of `duration` units at `scale` units per second.
void ZR_FormatDuration(TimeValue duration, TimeScale scale, char* text);
