#pragma once

#include "swftk/ZR_SwfReader.h"

#include <algorithm>
#include <cstdint>

namespace swftk {

// Where the body of the tag being read ends: the declared length from the reader's position,
// never past the data. Counts and lengths read from a body are checked against it.
inline std::uint64_t BodyEnd(const CZR_SwfReader& reader) {
    return std::min<std::uint64_t>(reader.position + reader.currentTagLength,
                                   reader.Bytes().size());
}

// Bytes left before end (0 when the reader is at or past it).
inline std::uint64_t BytesLeft(const CZR_SwfReader& reader, std::uint64_t end) {
    return reader.position < end ? end - reader.position : 0;
}

} // namespace swftk
