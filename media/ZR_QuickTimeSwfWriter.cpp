/*
 * Builds a QuickTime movie file from video frames, a copied SWF file and sound taken from another
 * movie. Create opens the output through an atomic file writer and makes a temporary sample file
 * and a 32-bit offscreen. Each Add call appends sample bytes to the temporary file and records
 * their offsets, sizes and timing in a TrackRecord of the shared Movie. Finish lays out the ftyp,
 * moov and mdat boxes, with moov first or last, copies the samples in after their header and
 * commits the file. The Movie's destructor deletes the temporary file, and any failed write leaves
 * a status for the caller.
 */
#include "media/ZR_QuickTimeSwfWriter.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "media/ZR_AtomContainer.h"
#include "media/ZR_Movie.h"
#include "media/ZR_SoundResource.h"
#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Base name of the temporary sample file; CreateSampleFile adds "-1", "-2" and so on when the
// plain name is taken.
constexpr char kTempStem[] = "__qtphat";
constexpr char kTempExtension[] = ".mov";
// Writers at once in one process: the first takes the plain name, the others a numbered one.
constexpr int kMaxTempFiles = 1000;
// Name of the movie that AddSoundTrack looks for next to the application.
constexpr char kSoundSourceName[] = "_0aacc01.mov";
constexpr OSType kMovieFileType = ZR_FourCC("MooV");
constexpr OSType kMovieCreator = ZR_FourCC("TVOD");
constexpr uint32_t kVideoHandler = ZR_FourCC("vide");
constexpr uint32_t kFlashHandler = ZR_FourCC("flsh");
constexpr uint32_t kSoundHandler = ZR_FourCC("soun");
// Sound data are cut into chunks of about this size.
constexpr uint32_t kSoundChunkBytes = 65536;
constexpr int16_t kDitherCopy = 0x40;
constexpr uint16_t kLosslessQuality = 0x3FF;
// Block size, 1 MiB, used for copying SWF files and sample data.
constexpr size_t kCopyBlock = size_t(1) << 20;
// Compressed SWF bytes read to find the header fields (a rectangle of at most 17 bytes and
// four bytes of rate and count follow the 8-byte signature).
constexpr size_t kSwfHeaderProbe = 4096;

// Closes the file when its holder goes away, so every early return in the writer releases it.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<FILE, FileCloser>;

class Offscreen {
public:
    Offscreen() = default;
    ~Offscreen() {
        if (world) {
            zr::tb::DisposeGWorld(world);
        }
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // QuickDraw rectangles are top, left, bottom, right, so the height comes before the width.
    [[nodiscard]] bool Make(int width, int height) {
        return zr::tb::NewGWorld(&world, 32, Rect{0, 0, int16_t(height), int16_t(width)}) == noErr;
    }
    GWorldPtr Get() const { return world; }

private:
    GWorldPtr world{};
};

// Everything Finish needs to describe one track: its sample description, where each chunk lies in
// the sample data, how many samples each chunk holds, and runs of sample durations in the track's
// own time scale.
struct TrackRecord {
    uint32_t handler = 0;
    int32_t timeScale = 0;
    int32_t width = 0; // the track's size; 0 × 0 for sound
    int32_t height = 0;
    int16_t volume = 0;
    int16_t graphicsMode = kDitherCopy;
    uint16_t opColor[3] = {0x8000, 0x8000, 0x8000};
    Bytes description;
    uint32_t sampleSize = 0;            // the size of every sample when they share one (sound)
    std::vector<uint32_t> sizes;        // else each sample's
    std::vector<uint64_t> chunkOffsets; // into the sample data
    std::vector<uint32_t> chunkSamples;
    std::vector<std::pair<uint32_t, uint32_t>> timing; // runs of samples: count and duration

    // Equal durations extend the last run, so all video frames of one writer, each lasting 10
    // units, end up in a single run.
    void AddTiming(uint32_t count, uint32_t duration) {
        if (!timing.empty() && timing.back().second == duration) {
            timing.back().first += count;
        } else {
            timing.emplace_back(count, duration);
        }
    }
    uint64_t SampleCount() const {
        uint64_t count = 0;
        for (const auto& run : timing) {
            count += run.first;
        }
        return count;
    }
    uint64_t MediaDuration() const {
        uint64_t duration = 0;
        for (const auto& [count, delta] : timing) {
            duration += uint64_t(count) * delta;
        }
        return duration;
    }
    // True when the media length converts to movie time with no remainder; Track writes an edit
    // list only in that case.
    bool MovieDurationIsExact() const {
        return timeScale > 0 &&
               MediaDuration() * CZR_QuickTimeSwfWriter::kMovieTimeScale % uint64_t(timeScale) == 0;
    }
    uint32_t MovieDuration() const {
        if (timeScale <= 0) {
            return 0;
        }
        // Rounded to the nearest movie unit and clamped to 32 bits.
        const uint64_t d =
            (MediaDuration() * CZR_QuickTimeSwfWriter::kMovieTimeScale + uint64_t(timeScale) / 2) /
            uint64_t(timeScale);
        return uint32_t(std::min<uint64_t>(d, UINT32_MAX));
    }
};

// Big-endian boxes with sizes patched when each one ends.
class BoxWriter {
public:
    // Writes a placeholder size and the type and remembers where the box starts, so End can fill
    // in the size.
    void Begin(uint32_t type) {
        open.push_back(out.size());
        U32(0);
        U32(type);
    }
    // Boxes must be ended in the reverse order they were begun; the size counts the 8-byte header
    // and everything written since.
    void End() {
        const size_t start = open.back();
        open.pop_back();
        const auto size = uint32_t(out.size() - start);
        for (int i = 0; i < 4; ++i) {
            out[start + size_t(i)] = uint8_t(size >> (24 - 8 * i));
        }
    }
    void U8(uint32_t v) { out.push_back(uint8_t(v)); }
    void U16(uint32_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    void Zero(size_t n) { out.insert(out.end(), n, 0); }
    void Append(const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
    void Matrix() {
        // The identity matrix in QuickTime's fixed-point layout.
        for (const uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
            U32(v);
        }
    }

    Bytes out;

private:
    void Put(uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            out.push_back(uint8_t(v >> (8 * i)));
        }
    }
    std::vector<size_t> open;
};

// A sample description for uncompressed 32-bit frames of width × height; its data size field is
// width·height·4, e.g. 1228800 for 640 × 480.
Bytes RawVideoDescription(int width, int height) {
    BoxWriter b;
    b.Begin(ZR_FourCC("raw "));
    b.Zero(6);
    b.U16(1); // data reference index
    b.U16(0); // version
    b.U16(0); // revision
    b.U32(0); // vendor
    b.U32(0); // temporal quality
    b.U32(kLosslessQuality);
    b.U16(uint32_t(width));
    b.U16(uint32_t(height));
    b.U32(0x00480000); // 72 dpi
    b.U32(0x00480000);
    b.U32(uint32_t(width) * uint32_t(height) * 4);
    b.U16(1);   // frames per sample
    b.Zero(32); // compressor name
    b.U16(32);  // depth
    b.U16(0xFFFF);
    b.End();
    return b.out;
}

// Size 28, data reference index 1, every other byte 0.
Bytes FlashDescription() {
    Bytes d(28, 0);
    d[3] = 28;
    d[15] = 1;
    return d;
}

// Used for both the media handler (mhlr) and the data handler (dhlr) of a track.
void MediaHandler(BoxWriter& b, uint32_t componentType, uint32_t subtype) {
    b.Begin(ZR_FourCC("hdlr"));
    b.U32(0);
    b.U32(componentType);
    b.U32(subtype);
    b.U32(0); // manufacturer
    b.U32(0); // flags
    b.U32(0); // flags mask
    b.U8(0);  // empty name
    b.End();
}

// Writes stsd, stts, stsc, stsz and then the chunk offsets as one stbl box. Recorded offsets are
// relative to the sample data, so dataStart, where the data begin in the finished file, is added
// to each.
void SampleTable(BoxWriter& b, const TrackRecord& t, uint64_t dataStart, bool wide) {
    b.Begin(ZR_FourCC("stbl"));
    b.Begin(ZR_FourCC("stsd"));
    b.U32(0);
    b.U32(1);
    b.Append(t.description);
    b.End();

    b.Begin(ZR_FourCC("stts"));
    b.U32(0);
    b.U32(uint32_t(t.timing.size()));
    for (const auto& [count, delta] : t.timing) {
        b.U32(count);
        b.U32(delta);
    }
    b.End();

    // Runs of chunks with the same number of samples.
    std::vector<std::pair<uint32_t, uint32_t>> runs; // first chunk (from 1), samples
    // E.g. chunk sample counts 16384, 16384, 7232 give the runs (1, 16384) and (3, 7232); every
    // run uses description 1.
    for (size_t i = 0; i < t.chunkSamples.size(); ++i) {
        if (runs.empty() || runs.back().second != t.chunkSamples[i]) {
            runs.emplace_back(uint32_t(i + 1), t.chunkSamples[i]);
        }
    }
    b.Begin(ZR_FourCC("stsc"));
    b.U32(0);
    b.U32(uint32_t(runs.size()));
    for (const auto& [first, samples] : runs) {
        b.U32(first);
        b.U32(samples);
        b.U32(1);
    }
    b.End();

    b.Begin(ZR_FourCC("stsz"));
    b.U32(0);
    // A nonzero shared size (sound) goes with an empty size list; otherwise the shared size is 0
    // and each sample's size follows.
    b.U32(t.sampleSize);
    b.U32(uint32_t(std::min<uint64_t>(t.SampleCount(), UINT32_MAX)));
    for (const uint32_t s : t.sizes) {
        b.U32(s);
    }
    b.End();

    // With wide the offsets are 64-bit; otherwise each sum is written in 32 bits, and Finish
    // chooses wide when the file could exceed that.
    b.Begin(wide ? ZR_FourCC("co64") : ZR_FourCC("stco"));
    b.U32(0);
    b.U32(uint32_t(t.chunkOffsets.size()));
    for (const uint64_t o : t.chunkOffsets) {
        if (wide) {
            b.U64(dataStart + o);
        } else {
            b.U32(uint32_t(dataStart + o));
        }
    }
    b.End();
    b.End();
}

// vmhd for video, smhd for sound, gmhd for anything else.
void MediaInformationHeader(BoxWriter& b, const TrackRecord& t) {
    if (t.handler == kSoundHandler) {
        b.Begin(ZR_FourCC("smhd"));
        b.U32(0);
        b.U16(0); // balance
        b.U16(0);
        b.End();
        return;
    }
    const bool video = t.handler == kVideoHandler;
    if (video) {
        b.Begin(ZR_FourCC("vmhd"));
        b.U32(1);
    } else {
        b.Begin(ZR_FourCC("gmhd"));
        b.Begin(ZR_FourCC("gmin"));
        b.U32(0);
    }
    b.U16(uint16_t(t.graphicsMode));
    for (const uint16_t c : t.opColor) {
        b.U16(c);
    }
    // gmhd wraps a gmin box, so the non-video case closes gmin here and gmhd below.
    if (!video) {
        b.U16(0); // balance
        b.U16(0);
        b.End();
    }
    b.End();
}

// Writes one trak: its header, an edit list when the duration is exact, then mdia with its
// handler, the media information, a data reference to this file and the sample table.
void Track(BoxWriter& b, const TrackRecord& t, uint32_t id, uint64_t dataStart, bool wide) {
    const uint32_t movieDuration = t.MovieDuration();
    b.Begin(ZR_FourCC("trak"));
    b.Begin(ZR_FourCC("tkhd"));
    b.U32(0x0F); // enabled, in movie, in preview, in poster
    b.U32(0);
    b.U32(0);
    b.U32(id);
    b.U32(0);
    b.U32(movieDuration);
    b.Zero(8);
    b.U16(0); // layer
    b.U16(0); // alternate group
    b.U16(uint32_t(t.volume));
    b.U16(0);
    b.Matrix();
    // The track size is written in 16.16 fixed point.
    b.U32(uint32_t(t.width) << 16);
    b.U32(uint32_t(t.height) << 16);
    b.End();

    // The edit says how long the media plays in movie time; where that is no whole number of
    // movie units (sound at most rates), the track goes without one and plays all of its media.
    if (t.SampleCount() > 0 && t.MovieDurationIsExact()) {
        b.Begin(ZR_FourCC("edts"));
        b.Begin(ZR_FourCC("elst"));
        b.U32(0);
        b.U32(1);
        b.U32(movieDuration);
        b.U32(0);       // media time
        b.U32(0x10000); // rate 1.0
        b.End();
        b.End();
    }

    b.Begin(ZR_FourCC("mdia"));
    b.Begin(ZR_FourCC("mdhd"));
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U32(uint32_t(t.timeScale));
    b.U32(uint32_t(std::min<uint64_t>(t.MediaDuration(), UINT32_MAX)));
    b.U16(0); // language
    b.U16(0); // quality
    b.End();
    MediaHandler(b, ZR_FourCC("mhlr"), t.handler);

    b.Begin(ZR_FourCC("minf"));
    MediaInformationHeader(b, t);
    MediaHandler(b, ZR_FourCC("dhlr"), ZR_FourCC("alis"));
    b.Begin(ZR_FourCC("dinf"));
    b.Begin(ZR_FourCC("dref"));
    b.U32(0);
    b.U32(1);
    b.Begin(ZR_FourCC("alis"));
    b.U32(1); // the data are in this file
    b.End();
    b.End();
    b.End();
    SampleTable(b, t, dataStart, wide);
    b.End(); // minf
    b.End(); // mdia
    b.End(); // trak
}

Bytes FileType() {
    BoxWriter b;
    b.Begin(ZR_FourCC("ftyp"));
    b.U32(ZR_FourCC("qt  "));
    b.U32(0);
    b.U32(ZR_FourCC("qt  "));
    b.End();
    return b.out;
}

Bytes MediaDataHeader(uint64_t dataSize) {
    BoxWriter b;
    // The 8-byte header holds sizes up to 32 bits; larger data use size 1 followed by a 64-bit
    // size, which makes the header 16 bytes. E.g. 100 bytes of data give a size of 108.
    if (dataSize + 8 <= UINT32_MAX) {
        b.U32(uint32_t(dataSize + 8));
        b.U32(ZR_FourCC("mdat"));
    } else {
        b.U32(1);
        b.U32(ZR_FourCC("mdat"));
        b.U64(dataSize + 16);
    }
    return b.out;
}

// Frame rate (8.8) and frame count from the SWF header; false when the file is no SWF.
bool ReadSwfTiming(FILE* file, unsigned& rate, unsigned& frames) {
    unsigned char head[8];
    // The signature is 'F' or 'C' followed by 'W' and 'S'; 'F' files are uncompressed, and 'C'
    // files are zlib-compressed after the 8-byte header.
    if (std::fread(head, 1, sizeof head, file) != sizeof head || head[1] != 'W' || head[2] != 'S') {
        return false;
    }
    Bytes body(32);
    size_t have = 0;
    if (head[0] == 'F') {
        // 32 bytes cover the largest rectangle plus the rate and count fields after it.
        have = std::fread(body.data(), 1, body.size(), file);
    } else if (head[0] == 'C') {
        Bytes packed(kSwfHeaderProbe);
        const size_t packedSize = std::fread(packed.data(), 1, packed.size(), file);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) {
            return false;
        }
        z.next_in = packed.data();
        z.avail_in = uInt(packedSize);
        z.next_out = body.data();
        z.avail_out = uInt(body.size());
        (void)inflate(&z, Z_SYNC_FLUSH);
        // Only the start of the stream is needed, so the inflate result is not checked; have
        // counts whatever came out.
        have = body.size() - z.avail_out;
        inflateEnd(&z);
    } else {
        return false;
    }
    if (have < 1) {
        return false;
    }
    // The rectangle's first 5 bits give its field width n, and it holds four such fields, so it
    // takes 5 + 4n bits rounded up to whole bytes. E.g. n = 15 gives 9 bytes, which puts the rate
    // at bytes 9–10 and the count at 11–12.
    const size_t rectBytes = (5 + 4 * size_t(body[0] >> 3) + 7) / 8;
    if (have < rectBytes + 4) {
        return false;
    }
    // Both fields are little-endian 16-bit values.
    rate = body[rectBytes] | unsigned(body[rectBytes + 1]) << 8;
    frames = body[rectBytes + 2] | unsigned(body[rectBytes + 3]) << 8;
    return true;
}

} // namespace

// Held through shared_ptr so that another writer can keep a weak reference to it for its video
// track. It owns the output, the temporary sample file and the tracks until Finish writes them.
struct CZR_QuickTimeSwfWriter::Movie {
    CZR_Path outputPath;
    CZR_AtomicFileWriter output;
    CZR_Path tempPath;
    FileHolder samples;
    uint64_t dataSize = 0;
    // A write to the sample data failed: the offsets no longer hold, so nothing more is added
    // and the movie is not saved.
    bool broken = false;
    Offscreen offscreen;
    std::vector<TrackRecord> tracks;
    Bytes userData;

    ~Movie() {
        // The sample file is closed before it is deleted.
        samples.reset();
        if (!tempPath.IsEmpty()) {
            (void)ZR_FileDelete(tempPath, true);
        }
    }

    [[nodiscard]] bool WriteData(const void* bytes, size_t size) {
        // Once broken, the short-circuit skips any further fwrite, so dataSize stays the size of
        // what was actually written.
        broken = broken || std::fwrite(bytes, 1, size, samples.get()) != size;
        if (broken) {
            return false;
        }
        dataSize += size;
        return true;
    }

    [[nodiscard]] bool AppendSample(TrackRecord& track, const void* bytes, size_t size,
                                    uint32_t duration) {
        // Each sample becomes its own chunk at the current end of the data.
        const uint64_t at = dataSize;
        if (!WriteData(bytes, size)) {
            return false;
        }
        track.chunkOffsets.push_back(at);
        track.chunkSamples.push_back(1);
        track.sizes.push_back(uint32_t(size));
        track.AddTiming(1, duration);
        return true;
    }

    // One sample a frame lasting one unit of the rate, as sound media keeps them.
    [[nodiscard]] bool AppendSound(const ZR_SoundSamples& sound, const unsigned char* resource) {
        const uint64_t at = dataSize;
        if (!WriteData(resource + sound.dataOffset, sound.bytes)) {
            return false;
        }
        TrackRecord track;
        track.handler = kSoundHandler;
        track.timeScale = int32_t(sound.timeScale);
        track.volume = 0x100;
        track.description = sound.description;
        track.sampleSize = sound.frameBytes;
        // Each chunk holds as many whole frames as fit in kSoundChunkBytes, and at least one; e.g.
        // 4-byte frames give 16384 frames per chunk.
        const uint32_t chunkFrames = std::max(kSoundChunkBytes / sound.frameBytes, 1u);
        for (uint32_t done = 0; done < sound.frames; done += chunkFrames) {
            track.chunkOffsets.push_back(at + uint64_t(done) * sound.frameBytes);
            track.chunkSamples.push_back(std::min(chunkFrames, sound.frames - done));
        }
        // Every frame lasts one unit of the sound's time scale, so the media duration equals the
        // frame count.
        track.AddTiming(sound.frames, 1);
        tracks.push_back(std::move(track));
        return true;
    }

    Bytes MovieHeader(uint64_t dataStart, bool wide) const {
        BoxWriter b;
        uint32_t duration = 0;
        for (const TrackRecord& t : tracks) {
            // The movie lasts as long as its longest track.
            duration = std::max(duration, t.MovieDuration());
        }
        b.Begin(ZR_FourCC("moov"));
        b.Begin(ZR_FourCC("mvhd"));
        b.U32(0);
        b.U32(0);
        b.U32(0);
        b.U32(kMovieTimeScale);
        b.U32(duration);
        b.U32(0x10000); // rate
        b.U16(0x100);   // volume
        b.Zero(10);
        b.Matrix();
        b.Zero(24); // preview, poster, selection and current times
        // The next track ID is one past the IDs 1 to n given to the tracks below.
        b.U32(uint32_t(tracks.size() + 1));
        b.End();
        for (size_t i = 0; i < tracks.size(); ++i) {
            Track(b, tracks[i], uint32_t(i + 1), dataStart, wide);
        }
        if (!userData.empty()) {
            b.Begin(ZR_FourCC("udta"));
            b.Append(userData);
            b.End();
        }
        b.End();
        return b.out;
    }

    [[nodiscard]] bool CopySamples() {
        // The file was opened for update, so it is flushed and rewound before what was written is
        // read back.
        if (std::fflush(samples.get()) != 0 || std::fseek(samples.get(), 0, SEEK_SET) != 0) {
            return false;
        }
        Bytes block(kCopyBlock);
        for (uint64_t left = dataSize; left > 0;) {
            const size_t want = size_t(std::min<uint64_t>(left, block.size()));
            if (std::fread(block.data(), 1, want, samples.get()) != want ||
                !output.Write(block.data(), want)) {
                return false;
            }
            left -= want;
        }
        return true;
    }
};

namespace {

// Wraps the data in a box of the given type and appends it to the movie's user data, which
// MovieHeader places in a udta box.
void AddUserData(Bytes& userData, uint32_t type, const Bytes& data) {
    BoxWriter b;
    b.Begin(type);
    b.Append(data);
    b.End();
    userData.insert(userData.end(), b.out.begin(), b.out.end());
}

// The sample data's file in the work folder, made exclusively so that no two writers share it;
// `path` names it.
FILE* CreateSampleFile(CZR_Path& path) {
    // Tries the plain name, then name-1 up to name-999; only a clash with an existing file
    // (EEXIST) moves on to the next name.
    for (int i = 0; i < kMaxTempFiles; ++i) {
        const std::string name = std::string(kTempStem) +
                                 (i == 0 ? std::string() : "-" + std::to_string(i)) +
                                 kTempExtension;
        if (!ZR_PathInTempFolder(path, name.c_str(), true)) {
            return nullptr;
        }
        // Cleared so that a failure which sets no errno is not taken for a name clash.
        errno = 0;
        // The "x" mode makes the open fail if the file already exists.
        if (FILE* file = ZR_FileOpen(path, "wb+x")) {
            return file;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

// Paints the box red, then draws the number in blue starting at half the box's right and bottom
// values, at a text size of a third of its bottom.
void ZR_DrawNumberFrame(const int* number, const Rect* box) {
    zr::tb::ForeColor(zr::tb::redColor);
    zr::tb::PaintRect(*box);
    zr::tb::ForeColor(zr::tb::blueColor);
    zr::tb::MoveTo(int16_t(box->right / 2), int16_t(box->bottom / 2));
    zr::tb::TextSize(int16_t(box->bottom / 3));
    zr::tb::DrawText(std::to_string(*number));
}

CZR_QuickTimeSwfWriter::CZR_QuickTimeSwfWriter() = default;

CZR_QuickTimeSwfWriter::~CZR_QuickTimeSwfWriter() {
    (void)Finish();
}

// Records the reason and returns false, so callers can return the result directly.
bool CZR_QuickTimeSwfWriter::Fail(ZR_MovieWriterStatus why) {
    status = why;
    return false;
}

bool CZR_QuickTimeSwfWriter::Create(const CZR_Path& path, int newWidth, int newHeight,
                                    double newFrameRate, unsigned options) {
    // A movie that is still open is finished first; if that fails, the new one is not started.
    if (movie && !Finish()) {
        return false;
    }
    status = ZR_MovieWriterStatus::kOk;
    // The negated rate test also refuses a NaN rate.
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide ||
        int64_t(newWidth) * newHeight > zr::media::kMaxImagePixels || !(newFrameRate >= 1) ||
        newFrameRate > 1e6) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    width = newWidth;
    height = newHeight;
    // The rate is truncated to whole frames per second, and each frame lasts 10 units of a scale
    // of rate·10; e.g. 29.97 gives a scale of 290.
    frameRate = int32_t(newFrameRate);
    frameDuration = 10;
    timeScale = frameRate * 10;
    flatten = (options & kFlatten) != 0;
    playOnOpen = (options & kPlayOnOpen) != 0;
    loop = (options & kLoop) != 0;
    controller = (options & kController) != 0;
    frameCount = 0;

    // Built aside and moved into movie only when every step succeeds, so a failed Create leaves no
    // movie, and the discarded Movie deletes any temporary file it had made.
    auto made = std::make_shared<Movie>();
    made->outputPath = path;
    const ZR_FILEINFO info{kMovieCreator, kMovieFileType};
    if (!made->output.Open(path, &info, true)) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    CZR_Path tempPath;
    made->samples.reset(CreateSampleFile(tempPath));
    if (!made->samples) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    made->tempPath = tempPath;
    // Each option adds its user-data entry only in the case tested.
    if (!controller) {
        AddUserData(made->userData, ZR_FourCC("ptyc"), {'n', 'o', 'n', 'e'});
    }
    if (loop) {
        AddUserData(made->userData, ZR_FourCC("LOOP"), {0, 0, 0, 0});
    }
    if (playOnOpen) {
        AddUserData(made->userData, ZR_FourCC("play"), {1});
    }
    if (!made->offscreen.Make(width, height)) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    movie = std::move(made);
    return true;
}

bool CZR_QuickTimeSwfWriter::AddVideoTrack() {
    return AddVideoTrackTo(movie);
}

// The track may go into another writer's movie, but its size and the frames come from this writer.
// videoMovie is weak, so adding frames fails with kNoMovie once that movie has been finished.
bool CZR_QuickTimeSwfWriter::AddVideoTrackTo(const std::weak_ptr<Movie>& target) {
    const std::shared_ptr<Movie> into = target.lock();
    if (!movie || !into) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    TrackRecord track;
    track.handler = kVideoHandler;
    track.timeScale = timeScale;
    track.width = width;
    track.height = height;
    track.description = RawVideoDescription(width, height);
    into->tracks.push_back(std::move(track));
    videoMovie = into;
    // Kept as an index rather than a reference, since adding later tracks may reallocate the
    // vector.
    videoTrack = into->tracks.size() - 1;
    return true;
}

bool CZR_QuickTimeSwfWriter::AddFlashTrack(const CZR_Path& swf, long graphicsMode, int colour) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    const FileHolder file(ZR_FileOpen(swf, "rb"));
    if (!file) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    unsigned rate = 0;
    unsigned frames = 0;
    // A file that is not a SWF, or whose rate is 0, is refused.
    if (!ReadSwfTiming(file.get(), rate, frames) || rate == 0) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    // The rate is frames per second in 8.8 fixed point: a time scale of rate/256 units per
    // second with 1 unit a frame, kept whole by dividing both by their common factor.
    const unsigned common = std::gcd(rate, 256u);
    TrackRecord track;
    track.handler = kFlashHandler;
    // E.g. 12.5 fps is stored as 3200; the common factor 128 gives a scale of 25 and 2 units per
    // frame, so 25 frames last 50 units, or two seconds.
    track.timeScale = int32_t(rate / common);
    track.width = width;
    track.height = height;
    track.volume = 0x100;
    track.graphicsMode = int16_t(graphicsMode);
    for (int i = 0; i < 3; ++i) {
        // Byte i of colour becomes component i, multiplied by 257 to spread 0–255 over 0–65535;
        // e.g. 0x80 gives 0x8080.
        track.opColor[i] = uint16_t(((unsigned(colour) >> (8 * i)) & 0xFF) * 257);
    }
    track.description = FlashDescription();
    const uint32_t duration = std::max(frames, 1u) * (256 / common);

    // The whole SWF file, header included, is stored as the track's single sample.
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    Bytes block(kCopyBlock);
    const uint64_t start = movie->dataSize;
    // A short read ends the loop; the ferror check below tells a read error from the end of the
    // file.
    for (size_t got; (got = std::fread(block.data(), 1, block.size(), file.get())) > 0;) {
        if (!movie->WriteData(block.data(), got)) {
            return Fail(ZR_MovieWriterStatus::kFileError);
        }
    }
    // What was copied of a file that fails to read stays unreferenced in the data.
    const uint64_t size = movie->dataSize - start;
    // A sample size must fit in 32 bits.
    if (std::ferror(file.get()) || size > UINT32_MAX) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    track.chunkOffsets.push_back(start);
    track.chunkSamples.push_back(1);
    track.sizes.push_back(uint32_t(size));
    track.AddTiming(1, duration);
    movie->tracks.push_back(std::move(track));
    return true;
}

bool CZR_QuickTimeSwfWriter::AddOffscreenFrame() {
    const std::shared_ptr<Movie> into = videoMovie.lock();
    if (!movie || !into) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    const GWorldPtr world = movie->offscreen.Get();
    const uint8_t* base = zr::tb::GetPixBaseAddr(world);
    const auto rowBytes = size_t(zr::tb::GetPixRowBytes(world));
    // Only width·4 bytes of each row are copied, dropping the world's row padding, so each sample
    // matches the size in the raw description.
    const size_t row = size_t(width) * 4;
    Bytes frame(row * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame.data() + row * size_t(y), base + rowBytes * size_t(y), row);
    }
    // The frame is appended to whichever movie holds the video track, which may belong to another
    // writer.
    TrackRecord& track = into->tracks[videoTrack];
    if (!into->AppendSample(track, frame.data(), frame.size(), uint32_t(frameDuration))) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    frameCount += 1;
    return true;
}

bool CZR_QuickTimeSwfWriter::AddFrameFromPort(CGrafPtr source) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    if (!zr::tb::IsValidPort(source)) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    const GWorldPtr world = movie->offscreen.Get();
    // CopyBits scales the whole source port onto the whole offscreen.
    zr::tb::CopyBits(source, world, zr::tb::GetPortBounds(source), zr::tb::GetPortBounds(world),
                     zr::tb::srcCopy, nullptr);
    return AddOffscreenFrame();
}

namespace {

// Fills a 32-bit world from pixels of `channels` bytes (red, green, blue and, with 4, alpha).
void FillWorld(GWorldPtr world, int width, int height, const unsigned char* pixels, size_t rowBytes,
               int channels) {
    uint8_t* base = zr::tb::GetPixBaseAddr(world);
    const auto worldRow = size_t(zr::tb::GetPixRowBytes(world));
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = pixels + rowBytes * size_t(y);
        uint8_t* dst = base + worldRow * size_t(y);
        for (int x = 0; x < width; ++x, src += channels, dst += 4) {
            // The world holds alpha, red, green, blue in that order; 3-channel sources get an
            // opaque alpha of 0xFF.
            dst[0] = channels == 4 ? src[3] : 0xFF;
            dst[1] = src[0];
            dst[2] = src[1];
            dst[3] = src[2];
        }
    }
}

} // namespace

bool CZR_QuickTimeSwfWriter::AddFrameFromRgba(const unsigned char* pixels, short rowBytes) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    // Rows may be padded but must hold at least width·4 bytes.
    if (!pixels || rowBytes < width * 4) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    FillWorld(movie->offscreen.Get(), width, height, pixels, size_t(rowBytes), 4);
    return AddOffscreenFrame();
}

bool CZR_QuickTimeSwfWriter::AddFrameFromRgbaPacked(const unsigned char* pixels) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    if (!pixels) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    FillWorld(movie->offscreen.Get(), width, height, pixels, size_t(width) * 4, 4);
    return AddOffscreenFrame();
}

bool CZR_QuickTimeSwfWriter::AddFrameFromImage(const CZR_Image* image) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    // A larger image is accepted, but only its top-left width × height part is used, reading its
    // rows width·3 bytes apart.
    if (!image || !image->pixels || image->bitsPerPixel != 24 || image->width < width ||
        image->height < height) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    FillWorld(movie->offscreen.Get(), width, height, image->pixels, size_t(image->width) * 3, 3);
    return AddOffscreenFrame();
}

// Fills the offscreen without adding a frame; returns the number of rows filled, or 0 when there
// is no movie or no pixels.
int CZR_QuickTimeSwfWriter::FillFromRgb(const unsigned char* pixels) {
    if (!movie || !pixels) {
        return 0;
    }
    FillWorld(movie->offscreen.Get(), width, height, pixels, size_t(width) * 3, 3);
    return height;
}

bool CZR_QuickTimeSwfWriter::AddSoundTrack() {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    CZR_Path source;
    // Fails with a file error when no path next to the application can be formed.
    if (!ZR_PathNextToApplication(source, kSoundSourceName, false)) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    return AddSoundFromFile(source);
}

bool CZR_QuickTimeSwfWriter::AddSoundFromFile(const CZR_Path& path) {
    if (!movie) {
        return Fail(ZR_MovieWriterStatus::kNoMovie);
    }
    const std::string file = zr::fileSystemPath(path);
    CZR_Movie source;
    if (file.empty() || !source.OpenFile(file.c_str())) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    if (!source.HasSound()) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    Bytes resource;
    if (!source.ExportSoundToResource(&resource)) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    // The resource's header is read as any sound resource's would be: the samples it claims
    // must lie inside it.
    ZR_SoundSamples sound;
    if (!ZR_ReadSoundSamples(resource.data(), resource.size(), &sound)) {
        return Fail(ZR_MovieWriterStatus::kBadArgument);
    }
    // On success the sound's bytes are in the sample data and a new sound track refers to them.
    return movie->AppendSound(sound, resource.data()) ? true
                                                      : Fail(ZR_MovieWriterStatus::kFileError);
}

bool CZR_QuickTimeSwfWriter::Finish() {
    // A video track in another writer's movie is written by that movie's Finish.
    videoMovie.reset();
    videoTrack = 0;
    if (!movie) {
        return true;
    }
    // Moving the movie out leaves movie null, so a second call, or the destructor's call, returns
    // true at once. The Movie and its temporary file go away when done does.
    const std::shared_ptr<Movie> done = std::move(movie);
    if (done->broken) {
        return Fail(ZR_MovieWriterStatus::kFileError);
    }
    const Bytes fileType = FileType();
    // Offsets wider than 32 bits need 64-bit chunk offsets, which make the header larger.
    const Bytes probe = done->MovieHeader(0, false);
    // The bound uses the largest mdat header (16 bytes), and the 32-bit probe header stands in for
    // the header size.
    const uint64_t largest = fileType.size() + probe.size() + 16 + done->dataSize;
    const bool wide = largest > UINT32_MAX;
    const Bytes dataHeader = MediaDataHeader(done->dataSize);
    bool ok = done->output.Write(fileType.data(), fileType.size());
    // Flattened movies put moov before mdat, so its offsets must include its own size. That size
    // does not depend on the offset values, so a first build with 0 measures it.
    if (flatten) {
        const size_t headerSize = done->MovieHeader(0, wide).size();
        const Bytes header =
            done->MovieHeader(fileType.size() + headerSize + dataHeader.size(), wide);
        ok = ok && done->output.Write(header.data(), header.size()) &&
             done->output.Write(dataHeader.data(), dataHeader.size()) && done->CopySamples();
    } else {
        // Otherwise mdat comes first, and moov is written after the samples.
        const Bytes header = done->MovieHeader(fileType.size() + dataHeader.size(), wide);
        ok = ok && done->output.Write(dataHeader.data(), dataHeader.size()) &&
             done->CopySamples() && done->output.Write(header.data(), header.size());
    }
    // The output is committed only when every write before it succeeded.
    ok = ok && done->output.Commit();
    return ok ? true : Fail(ZR_MovieWriterStatus::kFileError);
}
