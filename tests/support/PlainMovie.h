#pragma once

#include <cstdint>
#include <string>

namespace zr::test {

// The bytes of a plain movie with the frame rectangle (twips), rate (8.8 fixed point) and version
// given, and no tags but the end.
std::string PlainMovie(int version, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax,
                       uint16_t rate);

} // namespace zr::test
