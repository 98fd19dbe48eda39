#pragma once

// Every reader of the movie engine taken through one file: the opening (with its duration), the
// sound read of the whole, the frame at a few times, the player on a device that takes every
// sample on its own thread as soon as it is there, and the export. Each says what it gave, how
// it ended, whether it outlived its bound and whether it left threads or files behind (the
// movie's own readers: once it is closed). A call into the engine that does not come back within
// the bound ends the process, saying which it was.

#include "platform/media/AvMovie.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zr::media_test {

enum class Reader { Open, Sound, Frames, Player, Export };
const char* ReaderName(Reader reader);

struct ReaderRun {
    Reader reader = Reader::Open;
    bool ran = false;          // the movie opened and has what this reader reads
    bool failed = false;       // it said it could not give all
    bool hung = false;         // it outlived its bound
    bool leftBehind = false;   // threads or files it made are still there
    int64_t sampleFrames = -1; // sample frames at the sound's own rate; -1: no sound asked
    int64_t pictures = -1;     // -1: no picture asked
    std::string reason;        // why it failed, as the engine says it
    // The samples given (the sound read's and the player's), interleaved.
    std::vector<int16_t> samples;
    int channels = 0;
    int rate = 0;
};

// The threads of the process, the test's own started: those left once a movie is closed are its
// readers'.
size_t ThreadsBeforeReading();
// Opens the file; the movie stays in `movie` (null when it did not open).
ReaderRun RunOpen(const std::string& path, std::unique_ptr<media::AvMovie>* movie);
ReaderRun RunSoundRead(media::AvMovie& movie);
// The frames at the movie's start, middle and end, and where `lostEndMicros` is given (> 0) at
// that time too: the end the whole file had, past a cut that lost pictures.
ReaderRun RunFrames(media::AvMovie& movie, int64_t lostEndMicros = 0);
ReaderRun RunPlayer(const media::AvMovie& movie);
// Exports into `folder` at a small size, counting what the export holds with ffmpeg: its sound's
// sample frames at `soundRate`, the source's own (0: as written; an export writes sound of a rate
// above kExportMaxSoundRate at that rate).
ReaderRun RunExport(const std::string& path, const std::filesystem::path& folder, int soundRate);

// Runs of digital silence (every channel 0) at least `shortest` sample frames long.
struct SilentRun {
    int64_t start = 0;
    int64_t length = 0;
};
std::vector<SilentRun> SilentRuns(const std::vector<int16_t>& samples, int channels,
                                  int64_t shortest);

} // namespace zr::media_test
