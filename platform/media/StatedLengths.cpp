// The lengths a file's own header states: where its content ends, in bytes (a WAV's, AIFF's or
// CAF's sound data, an AVI's RIFF form, a Matroska segment) or in time (a FLAC's sample count, a
// WAV's `fact` count, an AIFF's frame count, an MP3's Xing or VBRI frame count); and the ends
// its packets or pages state, where it states none of its whole (a transport stream's, an
// Ogg file's). A file whose content ends clearly short of them was cut.

#include "platform/media/StatedLengths.h"

#include "platform/media/AvDemuxer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace zr::media {

namespace {

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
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

bool FormatIs(const AVFormatContext* context, const char* name) {
    return std::strcmp(context->iformat->name, name) == 0;
}

} // namespace

int64_t StatedContentBytes(std::span<const uint8_t> head) {
    for (int64_t (*end)(std::span<const uint8_t>) : {RiffEnd, AiffEnd, CafEnd, MatroskaEnd}) {
        if (const int64_t bytes = end(head); bytes >= 0) {
            return bytes;
        }
    }
    return -1;
}

namespace {

using ReadAt = std::function<std::vector<uint8_t>(int64_t, size_t)>;

// Whether a Matroska or WebM file ends inside one of its segment's elements.
bool MatroskaEndsInsideElement(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    constexpr size_t kLongestHeader = 12; // a four-byte id and an eight-byte size
    EbmlHeader ebml;
    EbmlHeader segment;
    if (MatroskaEnd(head) < 0 || !EbmlHeaderAt(head, 0, &ebml) ||
        !EbmlHeaderAt(head, size_t(ebml.body + ebml.size), &segment)) {
        return false;
    }
    for (int64_t at = int64_t(segment.body); at < size;) {
        const std::vector<uint8_t> bytes = read(at, kLongestHeader);
        EbmlHeader header;
        if (!EbmlHeaderAt(bytes, 0, &header)) {
            // A header the file ends in (none read: a read error, which the reading meets).
            return !bytes.empty() && bytes.size() < kLongestHeader;
        }
        // A cluster a live writer left unsized ends where the next begins: no walking past it.
        if (header.unknown) {
            return false;
        }
        at += int64_t(header.body + header.size);
        if (at > size) {
            return true;
        }
    }
    return false;
}

// Whether an AVI ends inside one of its RIFF form's chunks (its header list, its 'movi' list, its
// idx1 index). The demuxer takes the streams' lengths from what it finds when the index is lost.
bool AviEndsInsideChunk(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    constexpr size_t kChunkHeader = 8;
    if (head.size() < 12 || !Tagged(head, 0, "RIFF") || !Tagged(head, 8, "AVI ")) {
        return false;
    }
    for (int64_t at = 12; at < size;) {
        const std::vector<uint8_t> bytes = read(at, kChunkHeader);
        if (bytes.size() < kChunkHeader) {
            // A header the file ends in (none read: a read error, which the reading meets).
            return !bytes.empty();
        }
        // A writer may leave out the pad byte after the last chunk.
        at += int64_t(kChunkHeader) + Little32(bytes.data() + 4);
        if (at > size) {
            return true;
        }
        at += at & 1;
    }
    return false;
}

// MPEG transport stream packets: 188 bytes from a sync byte, each after a 4-byte time code in a
// BD stream's 192-byte packets.
constexpr size_t kTsPacket = 188;
constexpr uint8_t kTsSync = 0x47;

// Where the packets of a transport stream lie: a sync byte every `period` bytes from `firstSync`.
struct TsGrid {
    size_t period = 0;
    size_t firstSync = 0;
};

// The packets `head`, a file's first bytes, begin with; false when they are none. As many sync
// bytes in a row as the demuxer's own probe wants before it takes a file for a transport stream.
bool TsGridOf(std::span<const uint8_t> head, TsGrid* grid) {
    constexpr size_t kSyncsInARow = 5;
    for (const size_t period : {kTsPacket, kTsPacket + 4}) {
        for (size_t first = period - kTsPacket; first < period; ++first) {
            size_t syncs = 0;
            while (syncs < kSyncsInARow && first + syncs * period < head.size() &&
                   head[first + syncs * period] == kTsSync) {
                ++syncs;
            }
            if (syncs == kSyncsInARow) {
                *grid = {period, first};
                return true;
            }
        }
    }
    return false;
}

// Whether a PES packet that starts in `bytes` (a stretch of whole transport packets from its
// start, the last one's sync byte at `last`) states a length its packets there do not hold. Only
// the bytes of a PES packet whose start is there are counted; a length of 0 states none (video).
bool TsPesRunsPast(std::span<const uint8_t> bytes, const TsGrid& grid, size_t last) {
    struct Pes {
        uint16_t pid;
        size_t stated;
        size_t held;
    };
    std::vector<Pes> open;
    for (size_t at = 0; at <= last; at += grid.period) {
        const uint8_t* packet = bytes.data() + at;
        const auto pid = uint16_t((packet[1] & 0x1F) << 8 | packet[2]);
        const bool starts = packet[1] & 0x40;
        const int control = (packet[3] >> 4) & 3;
        const size_t payload = control & 2 ? 5 + size_t(packet[4]) : 4;
        if (!(control & 1) || payload >= kTsPacket) {
            continue;
        }
        const uint8_t* pes = packet + payload;
        auto found =
            std::find_if(open.begin(), open.end(), [pid](const Pes& p) { return p.pid == pid; });
        if (starts && payload + 6 <= kTsPacket && pes[0] == 0 && pes[1] == 0 && pes[2] == 1) {
            const size_t length = size_t(pes[4]) << 8 | pes[5];
            found = found == open.end() ? open.insert(open.end(), {pid, 0, 0}) : found;
            *found = {pid, length > 0 ? 6 + length : 0, 0};
        } else if (starts && found != open.end()) {
            open.erase(found); // a table, or a packet of no PES
            continue;
        }
        if (found != open.end()) {
            found->held += kTsPacket - payload;
        }
    }
    return std::any_of(open.begin(), open.end(),
                       [](const Pes& p) { return p.stated > 0 && p.held < p.stated; });
}

// How much of a file's end is read for the packets or pages it ends in: more than an Ogg page's
// most, 65,307 bytes.
constexpr int64_t kTailBytes = 64 * 1024 + 4 * 192;

// Whether a transport stream of `size` bytes ends inside its last packet, or inside a PES packet
// whose length it states. A stream cut at a packet's edge between whole PES packets (or inside a
// video PES, whose length a muxer leaves unstated) cannot be told from its end. Bytes after its
// last packet (zeros a writer pads with) are no part of it.
bool TsEndsInsidePacket(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    TsGrid grid;
    if (!TsGridOf(head, &grid) || size <= int64_t(grid.firstSync)) {
        return false;
    }
    const int64_t period = int64_t(grid.period);
    const int64_t syncs = (size - int64_t(grid.firstSync) + period - 1) / period;
    const int64_t firstAt =
        int64_t(grid.firstSync) + std::max<int64_t>(syncs - kTailBytes / period, 0) * period;
    const std::vector<uint8_t> bytes = read(firstAt, size_t(size - firstAt));
    if (int64_t(bytes.size()) != size - firstAt) {
        return false; // a read error, which the reading meets
    }
    // The last packet: a sync byte on the grid after another (a lone 0x47 among the bytes after
    // the stream is no packet).
    for (size_t at = size_t((syncs - 1) * period - (firstAt - int64_t(grid.firstSync)));
         at >= grid.period; at -= grid.period) {
        if (bytes[at] != kTsSync || bytes[at - grid.period] != kTsSync) {
            continue;
        }
        if (at + kTsPacket > bytes.size()) {
            return true;
        }
        return TsPesRunsPast(bytes, grid, at);
    }
    return false;
}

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

constexpr uint8_t kLastPage = 4; // the page ends a logical stream

// Whether an Ogg file of `size` bytes ends inside a page, or before the page that ends each of
// its streams. Its pages are walked through its last bytes, each taken by its CRC; bytes after
// the last page that begin no page are no part of it.
bool OggEndsInsidePage(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    OggPage page;
    if (!OggPageAt(head, 0, &page)) {
        return false;
    }
    const int64_t tailAt = std::max<int64_t>(size - kTailBytes, 0);
    const std::vector<uint8_t> bytes = read(tailAt, size_t(size - tailAt));
    if (int64_t(bytes.size()) != size - tailAt) {
        return false; // a read error, which the reading meets
    }
    std::vector<std::pair<uint32_t, bool>> ended; // each stream's last page seen: ends it?
    size_t at = 0;
    for (bool synced = false; at < bytes.size();) {
        // No page here, or one whose header the file ends in.
        if (!OggPageAt(bytes, at, &page)) {
            if (synced) {
                break;
            }
            ++at;
            continue;
        }
        if (page.end > bytes.size()) {
            break;
        }
        // Damage, or, before the walk found its first page, bytes that only look like one.
        if (OggCrc({bytes.data() + at, page.end - at}) != Little32(&bytes[at + 22])) {
            at = synced ? page.end : at + 1;
            continue;
        }
        synced = true;
        const bool last = page.type & kLastPage;
        const auto stream = std::find_if(ended.begin(), ended.end(),
                                         [&page](const auto& s) { return s.first == page.serial; });
        if (stream == ended.end()) {
            ended.emplace_back(page.serial, last);
        } else {
            stream->second = last;
        }
        at = page.end;
    }
    // A page the file ends in, its header's first bytes too.
    const size_t left = bytes.size() - at;
    if (left > 0 && std::memcmp(&bytes[at], "OggS", std::min<size_t>(left, 4)) == 0) {
        return true;
    }
    return std::any_of(ended.begin(), ended.end(), [](const auto& s) { return !s.second; });
}

} // namespace

bool EndsInsideElement(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    return MatroskaEndsInsideElement(head, size, read) || AviEndsInsideChunk(head, size, read);
}

bool EndsInsidePacketOrPage(std::span<const uint8_t> head, int64_t size, const ReadAt& read) {
    return TsEndsInsidePacket(head, size, read) || OggEndsInsidePage(head, size, read);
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

int64_t MpegAudioFrameBytes(std::span<const uint8_t> bytes) {
    // Kilobits a second by bit-rate index: MPEG-1 layers I, II, III, then MPEG-2 and 2.5 layer I,
    // then layers II and III.
    static constexpr int kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return -1;
    }
    const int version = (bytes[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((bytes[1] >> 1) & 3);
    const int rateIndex = bytes[2] >> 4;
    const int sampleIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer == 4 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) {
        return -1;
    }
    const bool first = version == 3;
    const int table = first ? layer - 1 : (layer == 1 ? 3 : 4);
    const int64_t bitRate = int64_t(kRates[table][rateIndex]) * 1000;
    const int64_t sampleRate = kSampleRates[sampleIndex] >> (first ? 0 : version == 2 ? 1 : 2);
    const int64_t padding = (bytes[2] >> 1) & 1;
    if (layer == 1) {
        return (12 * bitRate / sampleRate + padding) * 4;
    }
    return (layer == 3 && !first ? 72 : 144) * bitRate / sampleRate + padding;
}

bool AviStreamed(std::span<const uint8_t> head) {
    return head.size() >= 12 && Tagged(head, 0, "RIFF") && Tagged(head, 8, "AVI ") &&
           UnknownSize(Little32(head.data() + 4), 0xFFFFFFFFu);
}

void ForgetLengths(AVFormatContext* context) {
    context->duration = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->duration = AV_NOPTS_VALUE;
        context->streams[i]->nb_frames = 0;
    }
}

int64_t StatedEnd(const AVFormatContext* context, const AVStream* stream) {
    const bool counted = FormatIs(context, "flac") || FormatIs(context, "mp3") ||
                         FormatIs(context, "aiff") || FormatIs(context, "wav");
    if (!counted || !LengthsStated(context)) {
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
                   std::span<const StreamDecoding> streams, EndSeen* seen) {
    if (facts.statedBytes < 0 || size < 0 || size >= facts.statedBytes) {
        return;
    }
    int64_t block = 0;
    for (const StreamDecoding& s : streams) {
        block = std::max<int64_t>(block, context->streams[s.stream]->codecpar->block_align);
    }
    const int64_t lost = facts.statedBytes - size;
    const int64_t allowed = kWriterOverstatement.bytes + block;
    // Without a rate, only the bytes themselves tell.
    const int64_t rate = context->bit_rate / 8;
    if (rate <= 0) {
        seen->missing = std::max(seen->missing, lost > allowed ? INT64_MAX / 2 : 0);
        return;
    }
    seen->missing = std::max(seen->missing, av_rescale(lost, kMicros, rate));
    seen->overstatement = std::max(seen->overstatement, av_rescale(allowed, kMicros, rate));
    // What the packets read lack of the length the container lists: a frame lost in a file that
    // lost a few bytes of its last frame.
    for (const StreamDecoding& s : streams) {
        if (s.knownEnd != AV_NOPTS_VALUE && s.lastEnd != AV_NOPTS_VALUE && s.lastEnd < s.knownEnd) {
            const AVRational base = context->streams[s.stream]->time_base;
            seen->missing =
                std::max(seen->missing, Rescale(s.knownEnd - s.lastEnd, base, {1, int(kMicros)}));
        }
    }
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
    const int frame = stream->codecpar->frame_size;
    const int64_t frames = CodedInBlocks(stream->codecpar) ? 1 : kWriterOverstatement.frames;
    const int64_t samples = s.trimmed + (frame > 0 ? frames * frame : s.longestFrame);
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
    SeeBytesShort(context, *streams.front().facts, seen->size, streams, seen);
    for (const StreamDecoding& s : streams) {
        if (decoded) {
            SeeDecodedShort(context, s, seen);
        }
    }
}

} // namespace zr::media
