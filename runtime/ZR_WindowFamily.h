#pragma once

// The "Window." family: the movie opens, closes, moves, sizes, shows, orders, retitles, drags,
// fades and masks the projector's windows by their names (argument 0, compared exactly). It keeps
// no state: every call looks its window up afresh, so a window that has been closed answers as a
// name without a window, and one opened again is found again.

#include "runtime/ZR_ApiFamily.h"

class CZR_VistrobeWindow;

// What a movie may ask of a window's geometry: widths and heights from 1 to the extent limit,
// positions within the position limit on either side. Buffers stay bounded and every edge stays
// within 16-bit coordinates.
inline constexpr int kZR_MovieWindowExtentMax = 8192;
inline constexpr int kZR_MovieWindowPositionMax = 16384;
int ZR_MovieWindowExtent(int32_t asked);
int ZR_MovieWindowPosition(int32_t asked);

class CZR_ApiWindow : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;

    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

private:
    // Creates a further window from the project's settings of that name and shows it.
    char* Open(const ZR_ApiArgs& args);
    // The first open window of the name in argument 0; null when there is none.
    CZR_VistrobeWindow* FindOpenWindow(const ZR_ApiArgs& args) const;
};
