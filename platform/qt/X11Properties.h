#pragma once

// Decoding of the raw property bytes an X11 window manager and its clients leave on windows
// (EWMH and ICCCM). Property values come from other programs: every length is checked against
// the bytes at hand and names are bounded, whatever the property claims.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zr::qt::x11 {

// Names longer than this (in bytes of UTF-8) are cut at a character boundary.
constexpr size_t kMaxNameBytes = 1024;

// The 32-bit items of a property of format 32 (a trailing partial item is ignored); empty for
// other formats.
std::vector<uint32_t> Cardinals(const uint8_t* bytes, size_t size, uint8_t format);

// A title property's text as UTF-8: UTF8_STRING (`utf8`) kept where it is valid, each invalid
// byte replaced by U+FFFD; STRING read as Latin-1. The text ends at a NUL and is bounded by
// kMaxNameBytes.
std::string NameText(const uint8_t* bytes, size_t size, bool utf8);

// Four cardinals: left, right, top, bottom; zeros when the property holds fewer.
struct FrameExtents {
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t top = 0;
    uint32_t bottom = 0;
};
FrameExtents FrameExtentsFrom(const std::vector<uint32_t>& items);

// The window level of a window's state atoms: above, else below, else normal.
int32_t LevelFromStates(const std::vector<uint32_t>& states, uint32_t above, uint32_t below);

} // namespace zr::qt::x11
