// The lengths a file's own header states: where its content ends, in bytes (a WAV's, AIFF's or
// CAF's sound data, an AVI's RIFF form, a Matroska segment, an ASF data object, a RealMedia data
// chunk) or in time (a FLAC's sample count, a WAV's `fact` count, an AIFF's frame count, an MP3's
// Xing or VBRI frame count, a WavPack's, APE's, DSF's or NIST file's count); and the end an
// Ogg file's last page states, where the file states none of its whole. A file whose content
// falls short of them by more than writers over-state was cut.

#include "platform/media/StatedLengths.h"

#include "platform/media/AvDemuxer.h"
#include "platform/media/ContainerFacts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace zr::media {

namespace {

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Little64(const uint8_t* p) {
    return uint64_t(Little32(p)) | uint64_t(Little32(p + 4)) << 32;
}

bool Tagged(std::span<const uint8_t> head, size_t at, const char* tag) {
    return at + 4 <= head.size() && std::memcmp(head.data() + at, tag, 4) == 0;
}

// Sizes a writer leaves while streaming, before it knows the length: no statement.
bool UnknownSize(uint64_t size, uint64_t allOnes) {
    return size == 0 || size == allOnes;
}

// The end of a WAV's data chunk, or of an AVI's RIFF form.
int64_t RiffEnd(std::span<const uint8_t> head) {
    if (!Tagged(head, 0, "RIFF") || head.size() < 12) {
        return -1;
    }
    if (Tagged(head, 8, "AVI ")) {
        const uint32_t size = Little32(head.data() + 4);
        return UnknownSize(size, 0xFFFFFFFFu) ? -1 : 8 + int64_t(size);
    }
    if (!Tagged(head, 8, "WAVE")) {
        return -1;
    }
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t size = Little32(head.data() + at + 4);
        if (Tagged(head, at, "data")) {
            return UnknownSize(size, 0xFFFFFFFFu) ? -1 : int64_t(at) + 8 + size;
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return -1;
}

// The end of an AU file's sound data: its header's size and its data size.
int64_t AuEnd(std::span<const uint8_t> head) {
    if (!Tagged(head, 0, ".snd") || head.size() < 12) {
        return -1;
    }
    const uint32_t size = Big32(head.data() + 8);
    return UnknownSize(size, 0xFFFFFFFFu) ? -1 : int64_t(Big32(head.data() + 4)) + size;
}

// The end of an AIFF's sound data chunk.
int64_t AiffEnd(std::span<const uint8_t> head) {
    if (!Tagged(head, 0, "FORM") || !(Tagged(head, 8, "AIFF") || Tagged(head, 8, "AIFC"))) {
        return -1;
    }
    for (size_t at = 12; at + 8 <= head.size();) {
        const uint32_t size = Big32(head.data() + at + 4);
        if (Tagged(head, at, "SSND")) {
            return UnknownSize(size, 0xFFFFFFFFu) ? -1 : int64_t(at) + 8 + size;
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return -1;
}

// The end of a CAF's data chunk; its size is -1 while the writer streams.
int64_t CafEnd(std::span<const uint8_t> head) {
    if (!Tagged(head, 0, "caff")) {
        return -1;
    }
    for (size_t at = 8; at + 12 <= head.size();) {
        const uint64_t size = Big64(head.data() + at + 4);
        if (size > uint64_t(INT64_MAX / 2)) {
            return -1;
        }
        if (Tagged(head, at, "data")) {
            return size == 0 ? -1 : int64_t(at) + 12 + int64_t(size);
        }
        if (size > head.size()) {
            return -1;
        }
        at += 12 + size_t(size);
    }
    return -1;
}

// The GUIDs of ASF's objects, as they lie in the file.
constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                            0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool Guid(std::span<const uint8_t> head, size_t at, const uint8_t (&guid)[16]) {
    return at + 16 <= head.size() && std::memcmp(head.data() + at, guid, 16) == 0;
}

// Whether an ASF header's file properties say it is a broadcast, whose sizes are not known.
bool AsfBroadcast(std::span<const uint8_t> head, size_t headerEnd) {
    constexpr size_t kObject = 24;
    constexpr size_t kFlagsAt = 88;
    for (size_t at = 30; at + kObject <= headerEnd;) {
        const uint64_t size = Little64(head.data() + at + 16);
        if (size < kObject || size > headerEnd - at) {
            return false;
        }
        if (Guid(head, at, kAsfFileProperties)) {
            return size >= kFlagsAt + 4 && (Little32(head.data() + at + kFlagsAt) & 1);
        }
        at += size_t(size);
    }
    return false;
}

// The end of an ASF file's data object, which follows its header object: its packets, not the
// index after them. Its size is no more than its own header's 50 bytes while the writer streams.
int64_t AsfEnd(std::span<const uint8_t> head) {
    constexpr size_t kDataHeader = 50;
    if (!Guid(head, 0, kAsfHeader) || head.size() < 30) {
        return -1;
    }
    const uint64_t headerSize = Little64(head.data() + 16);
    if (headerSize > head.size() - 24 || !Guid(head, size_t(headerSize), kAsfData) ||
        AsfBroadcast(head, size_t(headerSize))) {
        return -1;
    }
    const uint64_t size = Little64(head.data() + headerSize + 16);
    if (size <= kDataHeader || size > uint64_t(INT64_MAX / 2)) {
        return -1;
    }
    return int64_t(headerSize + size);
}

constexpr size_t kNoChunk = SIZE_MAX;

// Where a RealMedia file's first chunk tagged `tag` starts; kNoChunk where the head holds none.
size_t RealMediaChunk(std::span<const uint8_t> head, const char* tag) {
    if (!Tagged(head, 0, ".RMF")) {
        return kNoChunk;
    }
    for (size_t at = 0; at + 8 <= head.size();) {
        if (Tagged(head, at, tag)) {
            return at;
        }
        const uint32_t size = Big32(head.data() + at + 4);
        if (size < 8) {
            return kNoChunk;
        }
        at += size;
    }
    return kNoChunk;
}

// The end of a RealMedia file's (first) data chunk; a streaming writer leaves it at the 18 bytes
// of the chunk's own header.
int64_t RealMediaEnd(std::span<const uint8_t> head) {
    constexpr uint32_t kDataHeader = 18;
    const size_t at = RealMediaChunk(head, "DATA");
    if (at == kNoChunk) {
        return -1;
    }
    const uint32_t size = Big32(head.data() + at + 4);
    return size <= kDataHeader || size == 0xFFFFFFFFu ? -1 : int64_t(at) + size;
}

// A RealMedia file whose properties chunk states no duration (0, as a streaming writer leaves
// it): the one-hour durations that writer gives its streams are placeholders.
bool RealMediaStreamed(std::span<const uint8_t> head) {
    constexpr size_t kDurationAt = 30; // after the tag, size, version and five counts
    const size_t at = RealMediaChunk(head, "PROP");
    return at != kNoChunk && at + kDurationAt + 4 <= head.size() &&
           Big32(head.data() + at + kDurationAt) == 0;
}

// An EBML variable-size integer at `at`: its value (the marker bit taken off) and length; false
// when it does not fit. `unknown`: every value bit is set (a size left unknown).
bool Vint(std::span<const uint8_t> head, size_t at, bool keepMarker, uint64_t* value,
          size_t* length, bool* unknown) {
    if (at >= head.size() || head[at] == 0) {
        return false;
    }
    const int bytes = __builtin_clz(uint32_t(head[at])) - 23;
    if (at + size_t(bytes) > head.size()) {
        return false;
    }
    const uint8_t marker = uint8_t(0x80 >> (bytes - 1));
    uint64_t v = keepMarker ? head[at] : head[at] & uint8_t(marker - 1);
    bool ones = (head[at] & uint8_t(marker - 1)) == uint8_t(marker - 1);
    for (int i = 1; i < bytes; ++i) {
        v = v << 8 | head[at + size_t(i)];
        ones = ones && head[at + size_t(i)] == 0xFF;
    }
    *value = v;
    *length = size_t(bytes);
    *unknown = ones;
    return true;
}

// An EBML element's header at `at`: its id, where its body begins and how long it is; false
// when it does not fit.
struct EbmlHeader {
    uint64_t id = 0;
    uint64_t body = 0;
    uint64_t size = 0;
    bool unknown = false; // its size is left unknown
};

bool EbmlHeaderAt(std::span<const uint8_t> bytes, size_t at, EbmlHeader* header) {
    size_t idLength = 0;
    size_t sizeLength = 0;
    bool unknown = false;
    if (!Vint(bytes, at, true, &header->id, &idLength, &unknown) ||
        !Vint(bytes, at + idLength, false, &header->size, &sizeLength, &header->unknown) ||
        header->size > uint64_t(INT64_MAX / 2)) {
        return false;
    }
    header->body = at + idLength + sizeLength;
    return true;
}

// The end of a Matroska or WebM file's first segment.
int64_t MatroskaEnd(std::span<const uint8_t> head) {
    constexpr uint64_t kEbml = 0x1A45DFA3;
    constexpr uint64_t kSegment = 0x18538067;
    size_t at = 0;
    for (int element = 0; element < 2; ++element) {
        EbmlHeader header;
        if (!EbmlHeaderAt(head, at, &header) || header.id != (element == 0 ? kEbml : kSegment) ||
            header.unknown) {
            return -1;
        }
        if (element == 1) {
            return int64_t(header.body + header.size);
        }
        at = size_t(header.body + header.size);
    }
    return -1;
}

// An Ogg page at `at` whose header lies within `bytes`: its header type and serial number, and
// where the page ends; false when there is none there.
struct OggPage {
    uint8_t type = 0;
    uint32_t serial = 0;
    size_t end = 0;
};

bool OggPageAt(std::span<const uint8_t> bytes, size_t at, OggPage* page) {
    constexpr size_t kHeader = 27;
    if (at + kHeader > bytes.size() || !Tagged(bytes, at, "OggS") || bytes[at + 4] != 0) {
        return false;
    }
    const size_t segments = bytes[at + 26];
    if (at + kHeader + segments > bytes.size()) {
        return false;
    }
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) {
        body += bytes[at + kHeader + i];
    }
    page->type = bytes[at + 5];
    page->serial = Little32(bytes.data() + at + 14);
    page->end = at + kHeader + segments + body;
    return true;
}

constexpr uint8_t kFirstPage = 2; // the page begins a logical stream

} // namespace

int64_t StatedContentBytes(std::span<const uint8_t> head) {
    for (int64_t (*end)(std::span<const uint8_t>) :
         {RiffEnd, AiffEnd, AuEnd, CafEnd, MatroskaEnd, AsfEnd, RealMediaEnd}) {
        if (const int64_t bytes = end(head); bytes >= 0) {
            return bytes;
        }
    }
    return -1;
}

namespace {

using ReadAt = std::function<std::vector<uint8_t>(int64_t, size_t)>;

// How much of a file's end is read for the page it ends in: more than an Ogg page's most, 65,307
// bytes.
constexpr int64_t kTailBytes = 64 * 1024;

// The CRC an Ogg page carries: of the whole page, its CRC field taken as zeros. Four bytes a step
// (a table for each byte's place), as every page of a long file of joined links is checked.
uint32_t OggCrc(std::span<const uint8_t> page) {
    static const auto kTables = [] {
        std::array<std::array<uint32_t, 256>, 4> tables{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            }
            tables[0][i] = r;
        }
        // A byte followed by k zero bytes.
        for (size_t k = 1; k < 4; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                const uint32_t r = tables[k - 1][i];
                tables[k][i] = r << 8 ^ tables[0][r >> 24];
            }
        }
        return tables;
    }();
    const auto update = [](uint32_t crc, std::span<const uint8_t> bytes) {
        const auto& t = kTables;
        size_t i = 0;
        for (; i + 4 <= bytes.size(); i += 4) {
            crc ^= Big32(&bytes[i]);
            crc =
                t[3][crc >> 24] ^ t[2][crc >> 16 & 0xFF] ^ t[1][crc >> 8 & 0xFF] ^ t[0][crc & 0xFF];
        }
        for (; i < bytes.size(); ++i) {
            crc = crc << 8 ^ t[0][(crc >> 24 ^ bytes[i]) & 0xFF];
        }
        return crc;
    };
    constexpr size_t kCrcAt = 22;
    if (page.size() < kCrcAt + 4) {
        return update(0, page);
    }
    constexpr uint8_t kZeros[4] = {};
    const uint32_t crc = update(update(0, page.first(kCrcAt)), kZeros);
    return update(crc, page.subspan(kCrcAt + 4));
}

} // namespace

int64_t OggCutPageEnd(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    OggPage page;
    if (!OggPageAt(head, 0, &page)) {
        return -1;
    }
    const int64_t tailAt = std::max<int64_t>(size - kTailBytes, 0);
    const std::vector<uint8_t> bytes = read(tailAt, size_t(size - tailAt));
    if (int64_t(bytes.size()) != size - tailAt) {
        return -1; // a read error, which the reading meets
    }
    bool synced = false;
    for (size_t at = 0; at < bytes.size();) {
        // Bytes between pages (a writer's stray bytes, damage) are passed over to the next page;
        // where none follows, the file ends in what is no page.
        if (!OggPageAt(bytes, at, &page)) {
            constexpr uint8_t kCapture[] = {'O', 'g', 'g', 'S'};
            at = size_t(std::search(bytes.begin() + std::ptrdiff_t(at) + 1, bytes.end(),
                                    std::begin(kCapture), std::end(kCapture)) -
                        bytes.begin());
            continue;
        }
        if (page.end > bytes.size()) {
            return tailAt + int64_t(page.end);
        }
        // Damage, or, before the walk found its first page, bytes that only look like one.
        if (OggCrc({bytes.data() + at, page.end - at}) != Little32(&bytes[at + 22])) {
            at = synced ? page.end : at + 1;
            continue;
        }
        synced = true;
        at = page.end;
    }
    return -1;
}

namespace {

// A box of an MP4 or QuickTime file: its type, where its body starts and where it ends as its
// size says.
struct Mp4Box {
    uint32_t type = 0;
    int64_t body = 0;
    int64_t end = 0;
};

constexpr uint32_t BoxType(const char (&type)[5]) {
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
           uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3]));
}

// The boxes from `at` one after another, up to the first `wanted` takes (into `found`); false
// where they run out before it, or one makes no sense. A size of 0 runs to `limit`. So many boxes
// are read at most: a file of more is far longer than any header walk is worth.
template <typename Wanted>
bool FindBox(const ReadAt& read, int64_t at, int64_t limit, Wanted wanted, Mp4Box* found) {
    constexpr int kMaxBoxes = 1 << 16;
    for (int boxes = 0; boxes < kMaxBoxes && at <= limit - 8; ++boxes) {
        const std::vector<uint8_t> head = read(at, 16);
        if (head.size() < 8) {
            return false;
        }
        uint64_t length = Big32(head.data());
        int64_t header = 8;
        if (length == 1) {
            if (head.size() < 16) {
                return false;
            }
            length = Big64(head.data() + 8);
            header = 16;
        }
        length = length == 0 ? uint64_t(limit - at) : length;
        if (length < uint64_t(header) || length > uint64_t(INT64_MAX - at)) {
            return false;
        }
        const Mp4Box box{Big32(head.data() + 4), at + header, at + int64_t(length)};
        if (wanted(box)) {
            *found = box;
            return true;
        }
        at = box.end;
    }
    return false;
}

} // namespace

int64_t Mp4BoxEnd(int64_t size, const ReadAt& read, const char (&type)[5]) {
    Mp4Box box;
    const uint32_t wanted = BoxType(type);
    return FindBox(
               read, 0, size, [wanted](const Mp4Box& b) { return b.type == wanted; }, &box)
               ? box.end
               : -1;
}

int64_t Mp4CutBoxEnd(int64_t size, const ReadAt& read) {
    const auto pastEnd = [size](const Mp4Box& b) { return b.end > size; };
    Mp4Box box;
    if (!FindBox(read, 0, size, pastEnd, &box)) {
        return -1;
    }
    if (box.type == BoxType("moof")) {
        return box.end;
    }
    // Tags after the tracks ('udta', 'meta') describe no sample.
    if (box.type != BoxType("moov") || !FindBox(read, box.body, size, pastEnd, &box)) {
        return -1;
    }
    return box.type == BoxType("trak") || box.type == BoxType("mvex") ? box.end : -1;
}

bool OggLinksChained(std::span<const uint8_t> head, std::span<const uint8_t> tail, int64_t tailAt) {
    // The streams of the first link begin in the pages that open the file.
    std::vector<uint32_t> serials;
    size_t at = 0;
    OggPage page;
    while (OggPageAt(head, at, &page) && (page.type & kFirstPage)) {
        serials.push_back(page.serial);
        at = page.end;
    }
    const int64_t opened = int64_t(at);
    if (serials.empty()) {
        return false;
    }
    for (; OggPageAt(head, at, &page); at = page.end) {
        if (page.type & kFirstPage) {
            return true;
        }
    }
    // Past the head: a stream begun later, or a last page of a stream the file did not open with.
    bool found = false;
    uint32_t lastSerial = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (!OggPageAt(tail, i, &page)) {
            continue;
        }
        if ((page.type & kFirstPage) && tailAt + int64_t(i) >= opened) {
            return true;
        }
        found = true;
        lastSerial = page.serial;
    }
    return found && std::find(serials.begin(), serials.end(), lastSerial) == serials.end();
}

namespace {

// A sound stream of an Ogg link: the rate its granule positions count samples at, the samples its
// decoder skips at its start, the most samples a packet of it holds (0: each tells its own, as
// Opus packets do), where it starts and the granule position of its last page that ends a packet.
struct OggSoundClock {
    uint32_t serial = 0;
    int64_t rate = 0;
    int64_t skip = 0;
    int64_t mostPerPacket = 0;
    int64_t start = -1;
    int64_t granule = -1;
};

// The clock of a stream from the packet its first page holds, its codec's identification header;
// false for a stream whose granule positions count no samples (pictures) or a codec not read here.
bool SoundClockOf(std::span<const uint8_t> packet, OggSoundClock* clock) {
    const auto tagged = [&packet](const char* tag, size_t bytes) {
        return packet.size() >= bytes && std::memcmp(packet.data(), tag, std::strlen(tag)) == 0;
    };
    if (tagged("\x01vorbis", 29)) {
        clock->rate = Little32(&packet[12]);
        // Half its long block.
        clock->mostPerPacket = std::max<int64_t>(int64_t(1) << (packet[28] >> 4) >> 1, 1);
    } else if (tagged("OpusHead", 12)) {
        clock->rate = 48000; // whatever rate it was made from
        clock->skip = packet[10] | packet[11] << 8;
    } else if (tagged("\177FLAC", 30) && Tagged(packet, 9, "fLaC")) {
        clock->rate = packet[27] << 12 | packet[28] << 4 | packet[29] >> 4;
        clock->mostPerPacket = 65535;
    } else if (tagged("Speex   ", 68)) {
        clock->rate = Little32(&packet[36]);
        // Its frame size times its frames a packet, each within what the codec allows.
        clock->mostPerPacket = std::clamp<int64_t>(Little32(&packet[56]), 1, 1 << 16) *
                               std::clamp<int64_t>(Little32(&packet[64]), 1, 1 << 16);
    }
    return clock->rate > 0 && clock->rate <= kMaxSampleRate;
}

// How long a link lasts by the longest of its sound streams (0 before any of them ends a packet);
// -1 for a link without one.
int64_t LinkMicros(std::span<const OggSoundClock> link) {
    int64_t longest = link.empty() ? -1 : 0;
    for (const OggSoundClock& clock : link) {
        if (clock.granule >= 0) {
            const int64_t from = clock.start > 0 ? clock.start : clock.skip;
            const int64_t samples = std::max<int64_t>(clock.granule - from, 0);
            longest = std::max(longest, av_rescale(samples, 1000000, clock.rate));
        }
    }
    return longest;
}

// The samples an Opus packet holds, as its first byte tells: its frames' length and their count.
int64_t OpusPacketSamples(std::span<const uint8_t> packet) {
    if (packet.empty()) {
        return 0;
    }
    const int config = packet[0] >> 3;
    // 2.5, 5, 10, 20, 40 or 60 ms at 48 kHz.
    static constexpr int64_t kSilk[4] = {480, 960, 1920, 2880};
    static constexpr int64_t kCelt[4] = {120, 240, 480, 960};
    const int64_t frame = config < 12   ? kSilk[config % 4]
                          : config < 16 ? kSilk[config % 2]
                                        : kCelt[config % 4];
    const int code = packet[0] & 3;
    const int64_t frames = code == 0 ? 1 : code < 3 ? 2 : packet.size() > 1 ? packet[1] & 0x3F : 0;
    return frame * frames;
}

// The most samples the packets that end on the page at `at` of `bytes` hold, of stream `clock`.
int64_t MostSamplesEnded(const OggSoundClock& clock, std::span<const uint8_t> bytes, size_t at) {
    const size_t segments = bytes[at + 26];
    int64_t most = 0;
    size_t packetAt = at + 27 + segments;
    size_t size = 0;
    for (size_t i = 0; i < segments; ++i) {
        size += bytes[at + 27 + i];
        if (bytes[at + 27 + i] == 255) {
            continue;
        }
        most += clock.mostPerPacket > 0 ? clock.mostPerPacket
                                        : OpusPacketSamples(bytes.subspan(packetAt, size));
        packetAt += size;
        size = 0;
    }
    return most;
}

// The first packet of the page at `at` of `bytes`: its first segments up to one shorter than 255.
std::span<const uint8_t> FirstPacket(std::span<const uint8_t> bytes, size_t at) {
    const size_t segments = bytes[at + 26];
    size_t size = 0;
    for (size_t i = 0; i < segments; ++i) {
        size += bytes[at + 27 + i];
        if (bytes[at + 27 + i] < 255) {
            break;
        }
    }
    return bytes.subspan(at + 27 + segments, size);
}

} // namespace

int64_t OggChainMicros(int64_t size, const ReadAt& read) {
    // An Ogg page's most: its header, 255 segments of 255 bytes.
    constexpr int64_t kMaxPage = 27 + 255 + 255 * 255;
    constexpr int64_t kChunk = 1024 * 1024;
    // Far past any file's length, and past it a sum of lengths cannot overflow.
    constexpr int64_t kMost = INT64_MAX / 4;
    std::vector<OggSoundClock> link;
    bool linkBegun = false; // a page of the link after its first pages was read
    int64_t total = 0;
    std::vector<uint8_t> bytes;
    int64_t base = 0;
    for (int64_t at = 0; at < size;) {
        if (at + kMaxPage > base + int64_t(bytes.size()) && base + int64_t(bytes.size()) < size) {
            base = at;
            bytes = read(at, size_t(std::min(kChunk, size - at)));
            if (int64_t(bytes.size()) != std::min(kChunk, size - at)) {
                return kOggChainUnreadable;
            }
        }
        const auto i = size_t(at - base);
        OggPage page;
        // Damage, or bytes between pages: the walk goes on at the next page it finds.
        if (!OggPageAt(bytes, i, &page) || page.end > bytes.size() ||
            OggCrc({bytes.data() + i, page.end - i}) != Little32(&bytes[i + 22])) {
            ++at;
            continue;
        }
        at = base + int64_t(page.end);
        const auto stream = std::find_if(
            link.begin(), link.end(), [&page](const auto& c) { return c.serial == page.serial; });
        if (page.type & kFirstPage) {
            // A stream begun after the link's first pages begins the next link.
            if (linkBegun) {
                const int64_t micros = LinkMicros(link);
                if (micros < 0) {
                    return -1;
                }
                total = std::min(total + std::min(micros, kMost), kMost);
                link.clear();
                linkBegun = false;
            }
            OggSoundClock clock{page.serial};
            if (SoundClockOf(FirstPacket(bytes, i), &clock)) {
                link.push_back(clock);
            }
            continue;
        }
        linkBegun = true;
        const auto granule =
            int64_t(uint64_t(Little32(&bytes[i + 6])) | uint64_t(Little32(&bytes[i + 10])) << 32);
        // -1: no packet ends on the page.
        if (stream == link.end() || granule < 0 || granule >= INT64_MAX / 1000000) {
            continue;
        }
        // A granule position on its first page of sound past what the page's packets can hold
        // starts the stream past 0 (a recording begun in the middle of a broadcast).
        if (stream->start < 0 && granule > 0) {
            stream->start = std::max<int64_t>(granule - MostSamplesEnded(*stream, bytes, i), 0);
        }
        stream->granule = granule;
    }
    const int64_t micros = LinkMicros(link);
    return micros < 0 ? -1 : std::min(total + std::min(micros, kMost), kMost);
}

bool WrittenStreaming(std::span<const uint8_t> head) {
    const bool aviStreamed = head.size() >= 12 && Tagged(head, 0, "RIFF") &&
                             Tagged(head, 8, "AVI ") &&
                             UnknownSize(Little32(head.data() + 4), 0xFFFFFFFFu);
    return aviStreamed || RealMediaStreamed(head);
}

void ForgetLengths(AVFormatContext* context) {
    context->duration = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->duration = AV_NOPTS_VALUE;
        context->streams[i]->nb_frames = 0;
    }
}

int64_t DsfSampleFrames(std::span<const uint8_t> head) {
    // The "DSD " chunk of 28 bytes, then the "fmt " chunk: its bits a sample and sample count.
    constexpr size_t kBitsAt = 60;
    constexpr size_t kCountAt = 64;
    if (head.size() < kCountAt + 8 || !Tagged(head, 0, "DSD ") || !Tagged(head, 28, "fmt ") ||
        Little32(head.data() + kBitsAt) != 1) {
        return -1;
    }
    const uint64_t count = Little64(head.data() + kCountAt);
    return count == 0 || count > uint64_t(INT64_MAX / 2) ? -1 : int64_t((count + 7) / 8);
}

void TakeHeaderSamples(AVFormatContext* context, std::span<const uint8_t> head) {
    const int64_t frames = DsfSampleFrames(head);
    if (frames < 0 || context->nb_streams != 1) {
        return;
    }
    AVStream* stream = context->streams[0];
    const AVRational rate = {1, stream->codecpar->sample_rate};
    if (rate.den <= 0 || stream->time_base.num <= 0) {
        return;
    }
    stream->start_time = 0;
    stream->duration = Rescale(frames, rate, stream->time_base);
    context->duration = Rescale(frames, rate, AV_TIME_BASE_Q);
    context->duration_estimation_method = AVFMT_DURATION_FROM_STREAM;
}

int64_t StatedEnd(const AVFormatContext* context, const AVStream* stream) {
    if (!FactsOfContainer(context).countsSamples || !LengthsStated(context)) {
        return AV_NOPTS_VALUE;
    }
    return KnownEnd(context, stream);
}

void TakeStatedLength(StreamDecoding& reading, const StreamParameters& known, AVRational base) {
    reading.facts = known.facts;
    reading.statedEnd = known.statedEnd != AV_NOPTS_VALUE
                            ? av_rescale_q(known.statedEnd, known.timeBase, base)
                            : AV_NOPTS_VALUE;
}

void NoteDecoded(StreamDecoding& reading, const AVFrame* frame) {
    const AVCodecContext* codec = reading.codec;
    // A frame without a time stamp follows the one before (the second and later blocks of a
    // packet of several).
    const int64_t at = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                      : reading.decodedEnd;
    if (!codec || codec->codec_type != AVMEDIA_TYPE_AUDIO || at == AV_NOPTS_VALUE ||
        frame->sample_rate <= 0 || codec->pkt_timebase.num <= 0 || at > INT64_MAX / 4) {
        return;
    }
    const int64_t end =
        at + Rescale(frame->nb_samples, {1, frame->sample_rate}, codec->pkt_timebase);
    reading.decodedEnd =
        reading.decodedEnd == AV_NOPTS_VALUE ? end : std::max(reading.decodedEnd, end);
    reading.longestFrame = std::max<int64_t>(reading.longestFrame, frame->nb_samples);
}

void NoteTrimmed(StreamDecoding& reading, const AVPacket* packet) {
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (skip && size >= 8) {
        reading.trimmed += int64_t(Little32(skip)) + int64_t(Little32(skip + 4));
    }
}

namespace {

constexpr int64_t kMicros = 1000000;

// The file's bytes against the bytes its header states, at the rate the file holds its content.
void SeeBytesShort(const AVFormatContext* context, const FileFacts& facts, int64_t size,
                   EndSeen* seen) {
    if (facts.statedBytes < 0 || size < 0 || size >= facts.statedBytes) {
        return;
    }
    if (facts.statedExactly) {
        seen->missing = INT64_MAX / 2;
        return;
    }
    // Of every stream the file holds: its allowance is the file's, whichever streams are read.
    int64_t block = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        block = std::max<int64_t>(block, context->streams[i]->codecpar->block_align);
    }
    const int64_t lost = facts.statedBytes - size;
    // Packets of one size are written whole, whatever blocks of sound they hold.
    const bool packets = FactsOfContainer(context).packetsOfOneSize;
    const int64_t allowed = kWriterOverstatement.bytes + (packets ? 0 : block);
    // Without a rate, only the bytes themselves tell.
    const int64_t rate = context->bit_rate / 8;
    if (rate <= 0) {
        seen->missing = std::max(seen->missing, lost > allowed ? INT64_MAX / 2 : 0);
        return;
    }
    seen->missing = std::max(seen->missing, av_rescale(lost, kMicros, rate));
    seen->overstatement = std::max(seen->overstatement, av_rescale(allowed, kMicros, rate));
}

// The samples a whole file's header may count past what decodes (kWriterOverstatement): one block
// of sound coded in blocks, as its codec states a block's samples (a packet may hold several);
// else so many frames of a codec whose frames are all of one length; else the longest frame
// decoded. Every reader of the file counts the same whatever its packets held and whether its
// demuxer probed the stream: a frame's length is its decoder's.
int64_t OverstatedSamples(const StreamDecoding& s, const AVCodecParameters* p) {
    if (CodedInBlocks(p)) {
        const int block =
            p->block_align > 0
                ? av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(p), p->block_align)
                : 0;
        return block > 0 ? block : s.longestFrame;
    }
    const int frame = s.codec && s.codec->frame_size > 0 ? s.codec->frame_size : p->frame_size;
    return frame > 0 ? kWriterOverstatement.frames * frame : s.longestFrame;
}

// The sound decoded of a stream against the end its header states.
void SeeDecodedShort(const AVFormatContext* context, const StreamDecoding& s, EndSeen* seen) {
    const AVStream* stream = context->streams[s.stream];
    const int rate = stream->codecpar->sample_rate;
    if (s.statedEnd == AV_NOPTS_VALUE || rate <= 0) {
        return;
    }
    const AVRational base = s.codec ? s.codec->pkt_timebase : stream->time_base;
    if (s.decodedEnd == AV_NOPTS_VALUE || base.num <= 0) {
        seen->missing = INT64_MAX / 2;
        return;
    }
    const int64_t samples = s.trimmed + OverstatedSamples(s, stream->codecpar);
    const int64_t missing = Rescale(s.statedEnd - s.decodedEnd, base, {1, int(kMicros)});
    seen->missing = std::max(seen->missing, missing);
    seen->overstatement =
        std::max(seen->overstatement, Rescale(samples, {1, rate}, {1, int(kMicros)}) + 1);
}

} // namespace

void SeeShortfall(const AVFormatContext* context, std::span<const StreamDecoding> streams,
                  bool decoded, EndSeen* seen) {
    if (streams.empty() || !streams.front().facts) {
        return;
    }
    SeeBytesShort(context, *streams.front().facts, seen->size, seen);
    for (const StreamDecoding& s : streams) {
        if (decoded) {
            SeeDecodedShort(context, s, seen);
        }
    }
}

} // namespace zr::media
