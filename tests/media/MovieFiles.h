#pragma once

// Movie and sound files made by the ffmpeg program from its test pattern and tone sources (once per
// build folder, by tests/support/MadeOnce.h), what ffprobe reports about them, and an export that
// cuts or damages its source once it has opened it.

#include "platform/media/MovieExport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zr::media_test {

struct MovieFile {
    const char* name;
    std::vector<const char*> handlers; // the media handler types of its tracks, in order
    const char* soundFormat;           // the sound description's data format, or null
    const char* videoType;             // the image description's codec type, or null
};

// Every test movie; the files are made on the first call.
const std::vector<MovieFile>& MovieFiles();
// The path of one of them, made first when they are not yet.
std::string MoviePath(const std::string& name);
// A scratch folder for the test's own outputs.
std::string ScratchPath(const std::string& name);
// A file made once per build folder and shared by every test program and pass that asks for it
// (tests/support/MadeOnce.h): `make` writes it to the path it is given. Made again when `recipe`
// (how it is made) or the test source `source` (tests/media/<source>, which holds any edits made
// to its bytes) changes. Empty when it could not be made.
std::string MadeOnceFile(const std::string& name, const std::vector<std::string>& recipe,
                         const std::string& source,
                         const std::function<bool(const std::string& path)>& make);

// Where the packets of the file's streams of a type ("v", "a") lie: position and size each.
std::vector<std::pair<long, long>> PacketPlaces(const std::string& path, const char* stream);
// Where the file's last packet (of any stream) starts and how long it is; -1 and 0 for none.
std::pair<int64_t, int64_t> LastPacket(const std::string& path);

// An MJPEG movie of 10 frames a second, `seconds` long, in the scratch folder, whose frames from
// the 16th on, `damaged` of them, are overwritten with zeros.
std::string DamagedMovie(const std::string& name, int seconds, size_t damaged);

// ffprobe's entries ("width" → "160") of the file's first stream of a type ("video", "audio"),
// and of the format ("format").
std::map<std::string, std::string> Probe(const std::string& path, const std::string& type);

// The bytes of 16-bit samples the file's first sound stream lasts, as ffprobe gives its length;
// npos when the stream has none of its own (PCM in AVI). Decoders give the padding of a coded
// sound's last frame (AAC, MP3) past it, which is no part of the sound.
size_t ProbedSoundBytes(const std::string& path);

// Exports the file to `out` with its sound mono; `strike` runs once the export has opened the
// source (at its first report of progress), to cut or damage the file under it.
media::ExportStatus ExportWithStrike(const std::string& path, const std::string& out,
                                     const std::function<void()>& strike);

} // namespace zr::media_test
