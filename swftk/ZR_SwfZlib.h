#pragma once

#include <cstdio>

namespace swftk::detail {

// Deflates at level 9 everything `in` still holds and appends it to `out`. Memory use does not
// depend on the input's size. False on a read, write or zlib error.
bool DeflateStream(std::FILE* in, std::FILE* out);
// Inflates one zlib stream from `in` into `out`; false when the input ends before the stream
// does or the stream is corrupt. Bytes after the stream's end are ignored.
bool InflateStream(std::FILE* in, std::FILE* out);

} // namespace swftk::detail
