#pragma once

// Inside the movie engine only: the export of a movie or sound file through the FFmpeg libraries.

#include "platform/media/MovieExport.h"

#include <string>

namespace zr::media {

// As ExportCodecAvailable, ExportOptionsValid and ExportMovie (MovieExport.h).
bool FfmpegExportCodecAvailable(ExportVideoCodec codec);
bool FfmpegExportOptionsValid(const MovieExportOptions& options);
[[nodiscard]] ExportStatus FfmpegExportMovie(const std::string& source,
                                             const std::string& destination,
                                             const MovieExportOptions& options, bool replace,
                                             const ExportProgress& progress);

} // namespace zr::media
