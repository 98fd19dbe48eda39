#pragma once

// Small movie and sound files shaped like the ones people have, made by the ffmpeg program
// (MediaTools.h) once per build folder (MadeOnce.h): every picture width from 1 to
// 64 and widths that make frame converters write past tight rows, odd sizes, rotation and pixel
// aspect metadata, a variable frame rate with a long last frame, files whose header holds no
// duration, Opus with pre-skip, an MP3 with a damaged frame, AAC with padding past its length,
// sound that ends before the picture, the sound and movie formats beyond the usual few,
// animated GIFs beside a still one, sound that must come out whole (AAC with many frames to an
// MPEG-TS packet, MP2 in a program stream, WavPack with tags after its last block), two sound
// tracks without a default, raw streams without time stamps and IVF stamped 0, transport streams
// with key frames half a second apart, a transposed picture, and large pictures in movies shorter
// than they take to decode.
// Tests compare what they read with what ffprobe and ffmpeg report about the same files.

#include <filesystem>
#include <string>
#include <vector>

namespace zr::test {

struct CorpusMovie {
    std::string name;  // the file name in the corpus folder
    std::string shape; // what it is made to show: "width", "rotation", "no-duration", ...
    int width = 0;     // the coded picture size (0 for sound only)
    int height = 0;
    bool sound = false;   // has a sound track
    bool duration = true; // the header says how long it is
    int rotation = 0;     // degrees of the display matrix, counterclockwise as ffprobe says
};

// Every corpus movie; they are made on the first call (a few seconds). A movie ffmpeg could not
// make is left out and counted as a test failure.
const std::vector<CorpusMovie>& movieCorpus();
// The corpus folder (made first when it is not yet).
std::filesystem::path movieCorpusFolder();
// The path of one corpus movie.
std::filesystem::path corpusMoviePath(const std::string& name);
// The corpus movies of one shape.
std::vector<CorpusMovie> corpusMovies(const std::string& shape);

} // namespace zr::test
