#pragma once

// Movie and sound files through the FFmpeg libraries: the container's streams become tracks with
// a media handler type, a sample description in the toolkit's record layouts, a time scale and a
// duration; video frames decode at a time into RGB; sound decodes into 16-bit samples.
//
// A file whose header holds no duration (recorded by browsers, written to a pipe, raw streams), or
// only one guessed from the bit rate, is measured on opening: from the time stamps of the packets
// in its last 256 KB (then 1 and 4 MB), or, for a raw stream, from those of its first 16 MB,
// carried on in proportion to its size; packets without time stamps count a frame each.
//
// Every installed demuxer is allowed but those that open other files, addresses or devices
// (playlists, manifests, scripts, image sequences, network and device inputs), reading only the
// file named. Picture sizes are checked before anything is sized
// from them, allocations are capped, and a damaged file fails or ends its decoding.

#include "platform/media/StillImage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zr::media {

constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kVideoMedia = FourCC("vide");
constexpr uint32_t kSoundMedia = FourCC("soun");
constexpr uint32_t kMpegMedia = FourCC("MPEG");
constexpr int kMaxTracks = 64;
constexpr int kMaxSoundChannels = 16;

// The toolkit's sound and image descriptions, field for field (native byte order).
#pragma pack(push, 2)
struct SoundDescription {
    int32_t descSize;
    uint32_t dataFormat;
    int32_t resvd1;
    int16_t resvd2;
    int16_t dataRefIndex;
    int16_t version;
    int16_t revlevel;
    int32_t vendor;
    int16_t numChannels;
    int16_t sampleSize;
    int16_t compressionID;
    int16_t packetSize;
    uint32_t sampleRate; // unsigned 16.16
};
struct ImageDescription {
    int32_t idSize;
    uint32_t cType;
    int32_t resvd1;
    int16_t resvd2;
    int16_t dataRefIndex;
    int16_t version;
    int16_t revisionLevel;
    int32_t vendor;
    uint32_t temporalQuality;
    uint32_t spatialQuality;
    int16_t width;
    int16_t height;
    int32_t hRes;
    int32_t vRes;
    int32_t dataSize;
    int16_t frameCount;
    unsigned char name[32]; // length byte, then up to 31 characters
    int16_t depth;
    int16_t clutID;
};
#pragma pack(pop)
static_assert(sizeof(SoundDescription) == 36);
static_assert(sizeof(ImageDescription) == 86);

struct MovieTrack {
    uint32_t handlerType = 0; // kVideoMedia, kSoundMedia or kMpegMedia
    int stream = -1;          // the container's stream index
    int32_t timeScale = 0;    // media time units per second
    int64_t duration = 0;     // in media time units
    int64_t sampleCount = 0;  // frames of a video track, samples of a sound track
    // Of a sound track: the samples its header says the stream holds (decoders give the padding
    // of the last compressed frame too, as AAC has it); 0 when unknown, guessed from the bit
    // rate or measured from time stamps.
    int64_t soundLength = 0;
    double frameRate = 0;     // the rate its frames are counted at (video): its average, else
                              // the rate it is coded at, else 25
    std::string codecName;    // the codec descriptor's long name, else its short name
    SoundDescription sound{}; // for sound tracks
    ImageDescription image{}; // for video and MPEG tracks
};

// An opened movie file: its tracks and its decoders. The movie engine module makes them
// (MovieEngine.h); the program holds and calls them through this interface only.
class AvMovie {
public:
    virtual ~AvMovie() = default;
    AvMovie(const AvMovie&) = delete;
    AvMovie& operator=(const AvMovie&) = delete;

    // Null when the bytes or file are no movie or sound file this layer opens, or the engine is
    // not there.
    static std::unique_ptr<AvMovie> OpenFile(const std::string& path);
    static std::unique_ptr<AvMovie> OpenBytes(std::span<const uint8_t> bytes);

    virtual const std::vector<MovieTrack>& Tracks() const = 0;
    // Of the whole movie, in microseconds.
    virtual int64_t DurationMicros() const = 0;
    // The size the picture is shown at: turned as its display matrix says, pixels made square.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Quarter turns clockwise from the decoded picture to the shown one (0 to 3), plus 4 when the
    // turned picture is then mirrored left to right.
    virtual int Quarters() const = 0;
    // The first video (or MPEG) track, or null.
    virtual const MovieTrack* VideoTrack() const = 0;
    // The sound track played and exported: the first marked default, else the first; or null.
    virtual const MovieTrack* SoundTrack() const = 0;

    // The frame showing at `micros` (the last one that starts at or before it, else the first),
    // as RGB of the stream's picture size, turned upright. False when there is no video or decoding
    // fails.
    [[nodiscard]] virtual bool FrameAt(int64_t micros, StillImage* out) = 0;
    // The same frame scaled to width × height straight into 32-bit A,R,G,B pixels (alpha 255)
    // of rows `rowBytes` apart.
    [[nodiscard]] virtual bool DrawArgbAt(int64_t micros, uint8_t* pixels, long rowBytes, int width,
                                          int height) = 0;

    // Sound of the sound track as interleaved signed 16-bit samples at `rate` and
    // `channels` (0: the track's own): `count` sample frames from sample frame `first`
    // (fewer at the end). Reading on from where the last read stopped continues the decoding.
    // False when the file could not be read on before the sound's end, or its damage went on so
    // long that the sound cannot go on; what was read before stays in `out`.
    [[nodiscard]] virtual bool ReadSound(int64_t first, int64_t count, int rate, int channels,
                                         std::vector<int16_t>* out) = 0;

protected:
    AvMovie() = default;
};

// The demuxers movie files are opened with (every installed one but the refused), as a
// comma-separated list; empty without the engine.
const char* MovieDemuxerNames();

// Why the engine's reader that last stopped reading a movie file stopped: "ended" where it read
// the streams to their end, else why the file could not be read on ("short of what its header
// states", "read error", ...); empty before any stopped, or without the engine. With the
// environment's ZR_MOVIE_DEBUG set, the engine also prints each reason to the standard error.
const char* LastMovieReadingEnd();

} // namespace zr::media
