// The movie wrapper's media information and sound export.

#include "foundation/ZR_Files.h"
#include "media/ZR_Movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media = zr::media;

namespace {

constexpr uint32_t kTwos = media::FourCC("twos");
constexpr uint32_t kSowt = media::FourCC("sowt");
constexpr uint32_t kWave = media::FourCC("WAVE");
constexpr uint32_t kAiff = media::FourCC("AIFF");
constexpr uint32_t kAifc = media::FourCC("AIFC");
// PrepareSoundExport accepts rates below kMaxRate + 1 before flooring them, so 768000.5 passes and
// becomes 768000.
constexpr int kMaxRate = 768000;
// Sound files keep 32-bit sizes.
constexpr uint64_t kMaxExportBytes = 0xFFFFFF00u;
// Sample frames decoded between two progress reports.
constexpr int64_t kExportStep = 65536;
// A sound resource's header: its place, its encoding, and the highest rate its 16.16 field holds.
constexpr uint32_t kSampledSynth = 5;
constexpr uint32_t kInitMono = 0x80;
constexpr uint32_t kInitStereo = 0xC0;
constexpr uint32_t kDataOffsetBufferCmd = 0x8051;
constexpr uint32_t kSoundHeaderOffset = 20;
// The sound header begins at byte 20, and its frame count lies 22 bytes in, at byte 42.
// SoundResourceHeader leaves it 0, and ExportSoundToResource fills it in.
constexpr size_t kFrameCountAt = kSoundHeaderOffset + 22;
constexpr uint8_t kExtendedEncode = 0xFF;
constexpr uint8_t kMiddleC = 60;
// The resource's rate field is rate << 16 in four bytes. For example, 96000 is halved once to
// 48000 to fit.
constexpr int kMaxResourceRate = 0xFFFF;

void CopyName(const std::string& text, char* name, size_t size) {
    if (!name || size == 0) {
        return;
    }
    // The text is cut to size − 1 bytes and always terminated; e.g. "N.A" into 3 bytes gives "N.".
    // A null name or a size of 0 writes nothing.
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(name, text.data(), count);
    name[count] = '\0';
}

// Fields wider than the value (runs of zero bytes) take zeros above its eight bytes.
void PutBig(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        // Most significant byte first. Bytes above the eighth are written as zeros, because a
        // shift of 64 or more is not defined; e.g. PutBig(out, 0, 12) writes 12 zero bytes.
        out.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
    }
}

void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
    }
}

void PutTag(std::vector<uint8_t>& out, uint32_t tag) {
    PutBig(out, tag, 4);
}

// A whole positive rate as the 80-bit extended number of an AIFF header.
void PutExtended(std::vector<uint8_t>& out, uint32_t rate) {
    // The rate starts in the top 32 bits of the mantissa, hence the bias plus 31. Each left shift
    // lowers the exponent by one. Example: 44100 needs 16 shifts, giving 16383 + 15, since 2^15 ≤
    // 44100 < 2^16. A rate of 0 writes ten zero bytes.
    int exponent = 16383 + 31;
    uint64_t mantissa = uint64_t(rate) << 32;
    while (mantissa && !(mantissa >> 63)) {
        mantissa <<= 1;
        --exponent;
    }
    PutBig(out, mantissa ? uint64_t(exponent) : 0, 2);
    PutBig(out, mantissa, 8);
}

std::vector<uint8_t> WaveHeader(int rate, int channels, uint32_t dataBytes) {
    std::vector<uint8_t> out;
    PutTag(out, media::FourCC("RIFF"));
    // 36 is the header's own bytes after this field: 'WAVE' (4), the fmt chunk (8 + 16) and the
    // data chunk header (8).
    PutLittle(out, 36 + dataBytes, 4);
    PutTag(out, kWave);
    PutTag(out, media::FourCC("fmt "));
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);
    PutLittle(out, uint64_t(channels), 2);
    PutLittle(out, uint64_t(rate), 4);
    // Bytes per second and bytes per frame follow from 16-bit samples: 44100 Hz stereo gives
    // 176400 and 4.
    PutLittle(out, uint64_t(rate) * uint64_t(channels) * 2, 4);
    PutLittle(out, uint64_t(channels) * 2, 2);
    PutLittle(out, 16, 2);
    PutTag(out, media::FourCC("data"));
    PutLittle(out, dataBytes, 4);
    return out;
}

// AIFF-C, since its 'sowt' compression type is what holds little-endian samples.
std::vector<uint8_t> AifcHeader(int rate, int channels, uint32_t dataBytes) {
    std::vector<uint8_t> out;
    // Frames are bytes divided by bytes per frame; e.g. 4000 bytes of stereo are 1000 frames.
    const uint32_t frames = dataBytes / uint32_t(channels * 2);
    PutTag(out, media::FourCC("FORM"));
    // The FORM size counts 'AIFC' (4), the FVER chunk (12), the COMM chunk (8 + 24) and the SSND
    // header (16), plus the samples.
    PutBig(out, 4 + 12 + 32 + 16 + uint64_t(dataBytes), 4);
    PutTag(out, kAifc);
    PutTag(out, media::FourCC("FVER"));
    PutBig(out, 4, 4);
    PutBig(out, 0xA2805140u, 4);
    PutTag(out, media::FourCC("COMM"));
    PutBig(out, 24, 4);
    PutBig(out, uint64_t(channels), 2);
    PutBig(out, frames, 4);
    PutBig(out, 16, 2);
    PutExtended(out, uint32_t(rate));
    PutTag(out, kSowt);
    PutBig(out, 0, 2); // empty compression name, padded
    PutTag(out, media::FourCC("SSND"));
    PutBig(out, 8 + uint64_t(dataBytes), 4);
    PutBig(out, 0, 4);
    PutBig(out, 0, 4);
    return out;
}

// The samples in the export format's bytes.
void PutSamples(const std::vector<int16_t>& samples, const ZR_SoundFormat& format,
                std::vector<uint8_t>& out) {
    for (int16_t sample : samples) {
        const uint16_t bits = uint16_t(sample);
        // 8-bit output keeps the high byte of each 16-bit sample; e.g. -256 (0xFF00) becomes 0xFF.
        // 16-bit output is little-endian for 'sowt' and big-endian for anything else.
        if (format.sampleSize == 8) {
            out.push_back(uint8_t(bits >> 8));
        } else if (format.format == kSowt) {
            PutLittle(out, bits, 2);
        } else {
            PutBig(out, bits, 2);
        }
    }
}

// The sound from its start, at most `limit` sample frames of it, in the format's bytes; the
// observer hears the progress and may cancel. False on a decoding failure, a cancellation or
// more bytes than a sound file holds.
bool DecodeSound(media::AvMovie& av, int rate, int channels, int64_t limit,
                 const ZR_SoundFormat& format, ZR_ExportProgress* progress,
                 std::vector<uint8_t>& data) {
    const media::MovieTrack* track = av.SoundTrack();
    // Past the stream's own length a decoder gives only the padding of its last frame.
    if (track->soundLength > 0 && track->timeScale > 0) {
        const double own = double(track->soundLength) * rate / track->timeScale;
        if (own < double(limit)) {
            limit = std::llround(own);
        }
    }
    // This is only the divisor for the percentage. It is at least 1, so the division never traps.
    const int64_t expected = std::max<int64_t>(
        std::min(limit, track->sampleCount * rate / std::max(track->timeScale, 1)), 1);
    std::vector<int16_t> samples;
    // The sound is read in steps of kExportStep frames; an empty read ends the loop early. Samples
    // are interleaved, so the frames read are samples / channels.
    for (int64_t done = 0; done < limit;) {
        if (progress && progress->Cancelled()) {
            return false;
        }
        if (!av.ReadSound(done, std::min(kExportStep, limit - done), rate, channels, &samples)) {
            return false;
        }
        if (samples.empty()) {
            break;
        }
        done += int64_t(samples.size()) / channels;
        PutSamples(samples, format, data);
        // Checked after every step, so the data stays within the 32-bit size fields of a sound
        // file.
        if (data.size() > kMaxExportBytes) {
            return false;
        }
        if (progress) {
            progress->Progress(int(std::min<int64_t>(done * 100 / expected, 100)));
        }
    }
    // A cancel that arrives after the last step still fails the decode.
    return !(progress && progress->Cancelled());
}

// A sound resource of format 1 (the sampled synthesizer, one buffer command) up to its
// extended header of 16-bit samples; the samples follow it. The frame count is left 0.
std::vector<uint8_t> SoundResourceHeader(int rate, int channels) {
    std::vector<uint8_t> out;
    PutBig(out, 1, 2); // format
    PutBig(out, 1, 2); // modifiers
    PutBig(out, kSampledSynth, 2);
    PutBig(out, channels == 1 ? kInitMono : channels == 2 ? kInitStereo : 0, 4);
    PutBig(out, 1, 2); // commands
    PutBig(out, kDataOffsetBufferCmd, 2);
    PutBig(out, 0, 2);
    PutBig(out, kSoundHeaderOffset, 4);
    PutBig(out, 0, 4); // samples follow the header
    PutBig(out, uint64_t(channels), 4);
    // The rate as 16.16 fixed point; e.g. 22050 becomes 22050 << 16.
    PutBig(out, uint64_t(rate) << 16, 4);
    PutBig(out, 0, 8); // no loop
    out.push_back(kExtendedEncode);
    out.push_back(kMiddleC);
    // A placeholder that ExportSoundToResource patches at kFrameCountAt.
    PutBig(out, 0, 4); // frames
    PutExtended(out, uint32_t(rate));
    PutBig(out, 0, 12); // no markers, instruments or recording information
    PutBig(out, 16, 2);
    PutBig(out, 0, 14);
    return out;
}
} // namespace

bool CZR_Movie::GetSoundDescription(SoundDescription* out) const {
    const media::MovieTrack* track = movie && movie->av ? movie->av->SoundTrack() : nullptr;
    if (!track || !out) {
        return false;
    }
    *out = track->sound;
    return true;
}

bool CZR_Movie::GetVideoDescription(ImageDescription* out) const {
    const media::MovieTrack* track = movie && movie->av ? movie->av->VideoTrack() : nullptr;
    if (!track || !out) {
        return false;
    }
    // Any video track that is not of the plain video type gets a blank description. It carries the
    // box size and the length-prefixed name "MPEG".
    if (track->handlerType == media::kVideoMedia) {
        *out = track->image;
        return true;
    }
    *out = ImageDescription{};
    out->width = int16_t(movie->box.Width());
    out->height = int16_t(movie->box.Height());
    out->name[0] = 4;
    std::memcpy(out->name + 1, "MPEG", 4);
    return true;
}

bool CZR_Movie::HasVideo() const {
    return movie && movie->av && movie->av->VideoTrack();
}

bool CZR_Movie::HasSound() const {
    return movie && movie->av && movie->av->SoundTrack();
}

bool CZR_Movie::GetSoundCodecName(char* name, size_t size) const {
    const media::MovieTrack* track = movie && movie->av ? movie->av->SoundTrack() : nullptr;
    if (!track || track->codecName.empty()) {
        CopyName("N.A", name, size);
        return false;
    }
    CopyName(track->codecName, name, size);
    return true;
}

bool CZR_Movie::GetVideoCodecName(char* name, size_t size) const {
    ImageDescription description;
    if (!GetVideoDescription(&description) || description.name[0] == 0) {
        CopyName("N.A", name, size);
        return false;
    }
    // The name is length-prefixed and cut at 31 characters; CopyName then cuts it to `size`.
    const size_t length = std::min<size_t>(description.name[0], 31);
    CopyName(std::string(reinterpret_cast<const char*>(description.name + 1), length), name, size);
    return true;
}

double CZR_Movie::GetFrameRate() const {
    const media::MovieTrack* track = movie && movie->av ? movie->av->VideoTrack() : nullptr;
    if (!track) {
        return 0;
    }
    if (track->handlerType == media::kMpegMedia) {
        // For MPEG, the stored rate is narrowed to float before widening back.
        return double(float(track->frameRate));
    }
    if (track->sampleCount <= 0 || track->duration <= 0) {
        return 0;
    }
    // Samples per second of track time; e.g. 300 samples over 6000 units at scale 600 give 30
    // frames per second.
    return double(track->sampleCount) * track->timeScale / double(track->duration);
}

bool CZR_Movie::PrepareSoundExport(const ZR_SoundFormat* format) {
    // Cleared first, so a rejected format leaves no export prepared.
    soundExport.reset();
    if (!HasSound()) {
        return false;
    }
    ZR_SoundFormat wish = format ? *format : ZR_SoundFormat{};
    // A zero format becomes 'twos' and a zero size becomes 16. A rate or channel count of 0 stays,
    // and the chunk readers read it as the track's own.
    wish.format = wish.format ? wish.format : kTwos;
    wish.sampleSize = wish.sampleSize ? wish.sampleSize : 16;
    const bool known = (wish.format == kTwos || wish.format == kSowt) &&
                       (wish.sampleSize == 8 || wish.sampleSize == 16) && wish.channels >= 0 &&
                       wish.channels <= media::kMaxSoundChannels &&
                       std::isfinite(wish.sampleRate) && wish.sampleRate >= 0 &&
                       wish.sampleRate < kMaxRate + 1;
    if (!known) {
        return false;
    }
    // Flooring happens after the range check; e.g. 22050.7 becomes 22050.
    wish.sampleRate = std::floor(wish.sampleRate);
    soundExport = wish;
    return true;
}

unsigned char* CZR_Movie::ReadSoundChunk(unsigned start, unsigned length, long* size,
                                         long* position) {
    // A start past the movie's duration gives null.
    if (!movie || !movie->av || !movie->av->SoundTrack() || !soundExport ||
        movie->duration < int64_t(start)) {
        return nullptr;
    }
    // The position is set before reading, so ReadNextSoundChunk continues from start.
    exportPosition = TimeValue(start);
    if (movie->duration == int64_t(start)) {
        // Nothing is left: the chunk of no samples a read at the end gives.
        if (size) {
            *size = 0;
        }
        if (position) {
            *position = exportPosition;
        }
        // An empty chunk is still a heap array the caller frees with array delete, and size
        // reports 0.
        return new unsigned char[1];
    }
    unsigned char* chunk = ReadNextSoundChunk(length, size);
    if (position) {
        *position = exportPosition;
    }
    return chunk;
}

unsigned char* CZR_Movie::ReadNextSoundChunk(unsigned length, long* size) {
    const media::MovieTrack* track = movie && movie->av ? movie->av->SoundTrack() : nullptr;
    if (!track || !soundExport || movie->timeScale <= 0) {
        return nullptr;
    }
    const int64_t at = exportPosition;
    const int64_t left = int64_t(movie->duration) - at;
    // A chunk never runs past the end, whatever its length.
    const int64_t units = length == 0 ? left : std::min<int64_t>(length, left);
    if (units <= 0) {
        return nullptr;
    }
    // A rate or channel count of 0 in the prepared format falls back to the track's own.
    const int rate = soundExport->sampleRate > 0 ? int(soundExport->sampleRate) : track->timeScale;
    const int channels =
        soundExport->channels > 0 ? soundExport->channels : track->sound.numChannels;
    // Movie time is mapped to sample frames. Example: at 600, 300 units, rate 44100 and scale 600
    // give frames 44100 to 66150.
    const int64_t first = at * rate / movie->timeScale;
    const int64_t end = (at + units) * rate / movie->timeScale;
    std::vector<int16_t> samples;
    if (!movie->av->ReadSound(first, end - first, rate, channels, &samples)) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    PutSamples(samples, *soundExport, bytes);
    // The sound may end before the movie: a chunk past its last sample holds nothing.
    auto* out = new unsigned char[std::max<size_t>(bytes.size(), 1)];
    if (!bytes.empty()) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    if (size) {
        *size = long(bytes.size());
    }
    // The position advances by the whole span asked for, even when fewer samples came back.
    exportPosition = TimeValue(at + units);
    return out;
}

bool CZR_Movie::ExportSoundToFile(const char* path, uint32_t fileType, uint32_t milliseconds,
                                  ZR_ExportProgress* observer) {
    const media::MovieTrack* track = movie && movie->av ? movie->av->SoundTrack() : nullptr;
    if (!path || !track || (fileType != kWave && fileType != kAiff && fileType != kAifc)) {
        return false;
    }
    // The sound track's time scale serves as its sample rate.
    const int rate = track->timeScale;
    const int channels = track->sound.numChannels;
    // A stretch is read from the start; the held movie keeps all of its sound.
    const int64_t limit =
        milliseconds ? int64_t(milliseconds) * rate / 1000 : std::numeric_limits<int64_t>::max();
    // The observer is held in the member only while decoding runs.
    progress = observer;
    std::vector<uint8_t> data;
    // Both file types get 16-bit little-endian samples, so AIFF and AIFC requests are both written
    // with an AIFF-C header.
    const ZR_SoundFormat little{0, 16, 0, kSowt};
    const bool ok = DecodeSound(*movie->av, rate, channels, limit, little, progress, data);
    progress = nullptr;
    if (!ok) {
        return false;
    }
    const uint32_t bytes = uint32_t(data.size());
    std::vector<uint8_t> file =
        fileType == kWave ? WaveHeader(rate, channels, bytes) : AifcHeader(rate, channels, bytes);
    file.insert(file.end(), data.begin(), data.end());
    // The header and samples are written in one atomic save.
    return ZR_FileSaveAtomically(CZR_Path(path), file.data(), file.size(), nullptr, true);
}

bool CZR_Movie::ExportSoundToResource(std::vector<unsigned char>* resource) {
    const media::MovieTrack* track = movie && movie->av ? movie->av->SoundTrack() : nullptr;
    if (!resource || !track || track->timeScale <= 0) {
        return false;
    }
    int rate = track->timeScale;
    // The rate is halved until it fits kMaxResourceRate.
    while (rate > kMaxResourceRate) {
        rate /= 2;
    }
    const int channels = track->sound.numChannels;
    const ZR_SoundFormat big{0, 16, 0, kTwos};
    // The samples go straight behind the header, whose frame count is filled in at the end.
    std::vector<uint8_t> out = SoundResourceHeader(rate, channels);
    const size_t headerSize = out.size();
    if (!DecodeSound(*movie->av, rate, channels, std::numeric_limits<int64_t>::max(), big, nullptr,
                     out) ||
        out.size() == headerSize) {
        return false;
    }
    // Example: 1000 frames are written big-endian at byte 42 as 00 00 03 E8.
    const auto frames = uint32_t((out.size() - headerSize) / size_t(channels * 2));
    for (int i = 0; i < 4; ++i) {
        out[kFrameCountAt + size_t(i)] = uint8_t(frames >> (24 - 8 * i));
    }
    // The finished buffer replaces the caller's contents.
    resource->swap(out);
    return true;
}
