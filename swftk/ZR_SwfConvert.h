#pragma once

class CZR_Path;

namespace swftk {

// Reasons of a failed conversion, kept process-wide; a success does not reset them.
enum : unsigned {
    kSwfConvertNotSwf = 2,        // compression: the source is not a movie
    kSwfConvertNotCompressed = 3, // expansion: the source is not a compressed movie
    kSwfConvertCannotOpen = 5,    // the source cannot be opened
    kSwfConvertCannotCreate = 7,  // the output cannot be created
};

// The first three bytes are "FWS" or "CWS".
[[nodiscard]] bool IsSwfFile(const CZR_Path& path);
// The first three bytes are "CWS"; a file that does not open sets the error 5.
[[nodiscard]] bool IsCompressedSwf(const CZR_Path& path);
// "FWS" to "CWS" (zlib level 9) and back. The output streams through small buffers into the
// file layer's temporary file, renamed over the destination once complete, so memory does not
// grow with the movie, a failure leaves the source and any existing destination as they were,
// and source and destination may be the same file (with overwrite). An expansion ends at the
// declared length; a failed save gives the error 7.
[[nodiscard]] bool CompressSwf(const CZR_Path& source, const CZR_Path& destination, bool overwrite);
[[nodiscard]] bool DecompressSwf(const CZR_Path& source, const CZR_Path& destination,
                                 bool overwrite);
unsigned GetConversionError();
// Converts the file under its own name; with keepBackup the original stays as "name~".
[[nodiscard]] bool CompressSwfInPlace(const CZR_Path& path, bool keepBackup);
[[nodiscard]] bool DecompressSwfInPlace(const CZR_Path& path, bool keepBackup);

} // namespace swftk
