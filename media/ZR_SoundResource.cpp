/*
 * Finds a sound resource's sound header through its command list, reads that header into a Samples
 * record, and turns it into a 36-byte sound description, with where the samples start and how many
 * frames and bytes they hold. ZR_ReadSoundSamples builds on ZR_BuildSoundDescription, which builds
 * on ZR_GetSoundHeaderOffset, and each makes its own Reader over the same bytes. Once a Reader's
 * failure flag is set it stays set, so a series of reads needs only one check at its end.
 */
#include "media/ZR_SoundResource.h"

#include "media/ZR_AtomContainer.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kDescriptionSize = 36;
constexpr size_t kStandardHeader = 22;
constexpr size_t kExtendedHeader = 64;
constexpr unsigned kDataOffsetFlag = 0x8000;
constexpr unsigned kSoundCmd = 80;
constexpr unsigned kBufferCmd = 81;
constexpr unsigned kEncodeStandard = 0;
constexpr unsigned kEncodeCompressed = 0xFE;
constexpr unsigned kEncodeExtended = 0xFF;
// Sample sizes are bits per sample; larger ones are no sound data.
constexpr unsigned kMaxSampleSize = 64;

// Reads big-endian fields and remembers when one lay past the end.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data(data), size(size) {}
    // Returns 0 and sets failed for a null buffer or a field not wholly inside it; the test uses
    // size - offset so that offset + width cannot wrap. Bytes are read high first: 01 02 with
    // width 2 gives 0x0102.
    uint32_t At(size_t offset, int width) {
        if (!data || offset > size || size - offset < size_t(width)) {
            failed = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = value << 8 | data[offset + size_t(i)];
        }
        return value;
    }
    bool failed = false;

private:
    const unsigned char* data;
    size_t size;
};

// Writes value big-endian with no bounds check, so callers keep at + width inside the vector;
// every description field ends by byte 36.
void Put(std::vector<unsigned char>& out, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out[at + size_t(i)] = uint8_t(value >> (8 * (width - 1 - i)));
    }
}

struct Samples {
    uint32_t format = 0;
    uint32_t channels = 0;
    uint32_t sampleSize = 0;
    uint32_t sampleRate = 0;
    uint64_t frames = 0;
    uint64_t bytes = 0;
    size_t headerSize = 0;
};

// An unknown compression, or more channels than the packet sizes are known for, leaves format,
// frames and bytes 0.
void ReadCompressed(Reader& r, size_t at, Samples& s) {
    s.channels = r.At(at + 4, 4);
    s.sampleSize = r.At(at + 62, 2);
    const uint64_t packets = r.At(at + 22, 4);
    const uint32_t compression = r.At(at + 56, 2);
    // Format stays 0 here, yet ReadHeader still accepts the header when it fits;
    // ZR_ReadSoundSamples then refuses it as not 'raw '.
    if ((compression != 3 && compression != 4) || s.channels < 1 || s.channels > 2) {
        return;
    }
    // 6 frames a packet; bytes a packet for one and for two channels.
    const bool mac3 = compression == 3;
    // Example: 'MAC6' stereo with 100 packets gives 600 frames and 2400 bytes.
    const uint64_t perPacket = mac3 ? (s.channels == 1 ? 2 : 8) : (s.channels == 1 ? 6 : 24);
    s.format = ZR_FourCC(mac3 ? "MAC3" : "MAC6");
    s.frames = packets * 6;
    s.bytes = packets * perPacket;
}

bool ReadHeader(Reader& r, size_t at, Samples& s) {
    const uint32_t encode = r.At(at + 20, 1);
    s.sampleRate = r.At(at + 8, 4);
    if (encode == kEncodeStandard) {
        s.format = ZR_FourCC("raw ");
        s.channels = 1;
        s.sampleSize = 8;
        s.frames = s.bytes = r.At(at + 4, 4);
        s.headerSize = kStandardHeader;
    } else if (encode == kEncodeExtended) {
        s.format = ZR_FourCC("raw ");
        s.channels = r.At(at + 4, 4);
        s.sampleSize = r.At(at + 48, 2);
        s.frames = r.At(at + 22, 4);
        // Frames is a 4-byte field, so capping channels at 16 bits and the sample size at 64 keeps
        // the product below 2^54. Example: 1000 frames of 2 channels at 16 bits give 4000 bytes.
        if (s.channels > 0xFFFF || s.sampleSize > kMaxSampleSize) {
            return false;
        }
        s.bytes = s.frames * s.channels * s.sampleSize / 8;
        s.headerSize = kExtendedHeader;
    } else if (encode == kEncodeCompressed) {
        s.headerSize = kExtendedHeader;
        ReadCompressed(r, at, s);
    } else {
        return false;
    }
    // The whole header must lie inside the resource.
    (void)r.At(at + s.headerSize - 1, 1);
    return !r.failed;
}

} // namespace

long ZR_GetSoundHeaderOffset(const unsigned char* sound, size_t size) {
    Reader r(sound, size);
    const uint32_t format = r.At(0, 2);
    // Format 1 has 6-byte data-type entries after a count at offset 2, and they are skipped; any
    // other format goes straight to the command count at 4. Example: format 1 with one entry puts
    // the count at 10 and the first command at 12.
    size_t at = 4;
    if (format == 1) {
        at += 6 * size_t(r.At(2, 2));
    }
    const uint32_t commands = r.At(at, 2);
    at += 2;
    for (uint32_t i = 0; i < commands && !r.failed; ++i, at += 8) {
        const uint32_t command = r.At(at, 2);
        if (command == (kDataOffsetFlag | kSoundCmd) || command == (kDataOffsetFlag | kBufferCmd)) {
            const uint32_t offset = r.At(at + 4, 4);
            // The header's fixed part must lie inside the resource.
            (void)r.At(size_t(offset) + kStandardHeader - 1, 1);
            // A header at offset 0 cannot be told apart from no header, since 0 is also the
            // failure result.
            return r.failed ? 0 : long(offset);
        }
    }
    return 0;
}

long ZR_BuildSoundDescription(const unsigned char* sound, size_t size,
                              std::vector<unsigned char>& description, long* dataOffset,
                              long* frames, long* bytes) {
    *dataOffset = 0;
    *frames = 0;
    *bytes = 0;
    // The description is filled before any check, so a failure still leaves a 36-byte one of
    // format 0 with its size and data reference index set.
    description.assign(kDescriptionSize, 0);
    Put(description, 0, kDescriptionSize, 4);
    Put(description, 14, 1, 2); // data reference index
    const long at = ZR_GetSoundHeaderOffset(sound, size);
    Reader r(sound, size);
    Samples s;
    if (at == 0 || !ReadHeader(r, size_t(at), s)) {
        return 0;
    }
    Put(description, 4, s.format, 4);
    Put(description, 24, s.channels, 2);
    Put(description, 26, s.sampleSize, 2);
    Put(description, 32, s.sampleRate, 4);
    *frames = long(s.frames);
    *bytes = long(s.bytes);
    *dataOffset = at + long(s.headerSize);
    return *dataOffset;
}

bool ZR_ReadSoundSamples(const unsigned char* sound, size_t size, ZR_SoundSamples* out) {
    // Work goes into a local record that is moved into *out only after every check passes, so *out
    // is untouched on failure.
    ZR_SoundSamples s;
    long dataOffset = 0;
    long frames = 0;
    long bytes = 0;
    if (!out ||
        ZR_BuildSoundDescription(sound, size, s.description, &dataOffset, &frames, &bytes) == 0) {
        return false;
    }
    Reader r(s.description.data(), s.description.size());
    const uint32_t channels = r.At(24, 2);
    const uint32_t sampleSize = r.At(26, 2);
    // Takes the whole part of the 16.16 rate: 0x56220000 gives 22050, and any rate below 1 Hz
    // gives 0, which is refused below.
    s.timeScale = r.At(32, 4) >> 16;
    if (r.At(4, 4) != ZR_FourCC("raw ") || (sampleSize != 8 && sampleSize != 16) || channels == 0 ||
        s.timeScale == 0 || frames <= 0 || frames > long(UINT32_MAX)) {
        return false;
    }
    s.frames = uint32_t(frames);
    s.frameBytes = channels * sampleSize / 8;
    s.dataOffset = size_t(dataOffset);
    s.bytes = size_t(bytes);
    // The bounds test subtracts instead of adding so that the end of the samples cannot overflow.
    if (s.bytes != size_t(s.frames) * s.frameBytes || s.dataOffset > size ||
        size - s.dataOffset < s.bytes) {
        return false;
    }
    *out = std::move(s);
    return true;
}
