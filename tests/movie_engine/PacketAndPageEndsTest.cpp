// Of files that state no length of their whole, an Ogg file cut inside a page states where that
// page ends; nothing else is a statement: a transport stream ends with its last packet (cut inside
// it or inside a PES packet whose length it states, as a recording that stopped leaves it), an Ogg
// file cut at a page's edge (before the page that ends a stream, too) or inside a page's header
// ends there, and the same files whole, with zeros after them or with links joined end to end,
// state nothing either. Ogg links joined end to end last as their pages state, each link at its
// own rate.

#include "platform/media/StatedLengths.h"
#include "tests/support/Joined.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace zr::media {
namespace {

using Bytes = std::vector<uint8_t>;

// One transport packet of `pid` holding `payload` (at most 184 bytes), padded by an adaptation
// field; `prefixed`: after the 4-byte time code of a BD stream's packets.
Bytes TsPacket(uint16_t pid, bool starts, const Bytes& payload, bool prefixed) {
    Bytes packet(prefixed ? 4 : 0, 0);
    packet.insert(packet.end(), {0x47, uint8_t((starts ? 0x40 : 0) | pid >> 8), uint8_t(pid)});
    const size_t stuffing = 184 - payload.size();
    if (stuffing == 0) {
        packet.push_back(0x10);
    } else {
        packet.push_back(0x30);
        packet.push_back(uint8_t(stuffing - 1));
        if (stuffing > 1) {
            packet.push_back(0x00);
            packet.insert(packet.end(), stuffing - 2, 0xFF);
        }
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// A PES packet of `body` bytes, its length stated or (0, as muxers leave video) not.
Bytes Pes(uint8_t streamId, size_t body, bool stated) {
    const size_t length = stated ? body : 0;
    Bytes pes = {0, 0, 1, streamId, uint8_t(length >> 8), uint8_t(length)};
    for (size_t i = 0; i < body; ++i) {
        pes.push_back(uint8_t(i * 7 + 1));
    }
    return pes;
}

// The PES packet in transport packets of `pid`.
void PutPes(Bytes& stream, uint16_t pid, const Bytes& pes, bool prefixed) {
    for (size_t at = 0; at < pes.size(); at += 184) {
        const Bytes part(pes.begin() + std::ptrdiff_t(at),
                         pes.begin() + std::ptrdiff_t(std::min(pes.size(), at + 184)));
        const Bytes packet = TsPacket(pid, at == 0, part, prefixed);
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
}

// A table, then pictures in PES packets of no stated length and sound in ones of a stated length,
// one after the other; the last a picture's of 500 bytes when `pictureLast`, else a sound's of
// 400. `soundAt`: where in the stream the last sound PES packet starts.
Bytes TransportStream(bool prefixed, bool pictureLast, size_t* soundAt) {
    Bytes stream = TsPacket(0, true, {0, 0, 0xB0, 0x0D, 0, 1, 0xC1, 0, 0}, prefixed);
    for (int i = 0; i < 6; ++i) {
        PutPes(stream, 0x100, Pes(0xE0, 700, false), prefixed);
        *soundAt = stream.size();
        PutPes(stream, 0x101, Pes(0xC0, 400, true), prefixed);
    }
    if (pictureLast) {
        PutPes(stream, 0x100, Pes(0xE0, 500, false), prefixed);
    }
    return stream;
}

// The CRC an Ogg page carries.
uint32_t OggCrc(const Bytes& page) {
    uint32_t crc = 0;
    for (const uint8_t byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

constexpr uint8_t kFirst = 2;
constexpr uint8_t kLast = 4;

void PutLittle(Bytes& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

// An Ogg page of stream `serial` at granule position `granule` holding the packet `packet`.
Bytes OggPageOf(uint32_t serial, uint8_t type, uint32_t sequence, int64_t granule,
                const Bytes& packet) {
    Bytes page = {'O', 'g', 'g', 'S', 0, type};
    PutLittle(page, uint64_t(granule), 8);
    for (const uint32_t value : {serial, sequence, 0u}) {
        PutLittle(page, value, 4);
    }
    const size_t segments = packet.size() / 255 + 1;
    page.push_back(uint8_t(segments));
    page.insert(page.end(), segments - 1, 255);
    page.push_back(uint8_t(packet.size() % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) {
        page[22 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    return page;
}

// An Ogg page of stream `serial` with one packet of `body` bytes.
Bytes OggPage(uint32_t serial, uint8_t type, uint32_t sequence, size_t body) {
    Bytes packet;
    for (size_t i = 0; i < body; ++i) {
        packet.push_back(uint8_t(i * 13 + 5));
    }
    const auto granule = int64_t(0x0101010101010101u * uint8_t(sequence));
    return OggPageOf(serial, type, sequence, granule, packet);
}

// A stream of `pages` pages of 3,000 bytes (the first begins it, the last ends it); its last
// page starts at `*lastAt`.
void PutOggStream(Bytes& file, uint32_t serial, int pages, size_t* lastAt) {
    for (int i = 0; i < pages; ++i) {
        const uint8_t type = (i == 0 ? kFirst : 0) | (i == pages - 1 ? kLast : 0);
        *lastAt = file.size();
        const Bytes page = OggPage(serial, type, uint32_t(i), 3000);
        file.insert(file.end(), page.begin(), page.end());
    }
}

struct EndCase {
    const char* name;
    Bytes bytes;
    int64_t statedEnd;      // where the page the file ends inside ends; -1: nothing stated
    bool readFails = false; // a read of its end fails
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes WithZeros(Bytes bytes) {
    bytes.insert(bytes.end(), 4096, 0);
    return bytes;
}

std::vector<EndCase> EndCases() {
    size_t soundAt = 0;
    const Bytes ts = TransportStream(false, false, &soundAt);
    const size_t tsSoundAt = soundAt;
    const Bytes m2ts = TransportStream(true, false, &soundAt);
    const size_t m2tsSoundAt = soundAt;
    const Bytes pictureLast = TransportStream(false, true, &soundAt);

    size_t lastAt = 0;
    Bytes ogg;
    PutOggStream(ogg, 0x1234, 6, &lastAt);
    const size_t oggLastAt = lastAt;
    const int64_t oggEnd = int64_t(ogg.size());
    const int64_t firstPageEnd = int64_t(OggPage(0x1234, kFirst, 0, 3000).size());
    Bytes chained = ogg;
    PutOggStream(chained, 0x5678, 3, &lastAt);
    Bytes damaged = ogg;
    damaged[3100] ^= 0x40; // in the second page's body
    // Ten stray bytes after the first page, as some writers leave them.
    Bytes strayBytes = ogg;
    strayBytes.insert(strayBytes.begin() + firstPageEnd, 10, 0x5A);
    return {
        {"ts_whole", ts, -1},
        {"ts_zeros_after", WithZeros(ts), -1},
        {"ts_cut_inside_its_last_packet", Cut(ts, ts.size() - 100), -1},
        // At the edge of the packets, two of the sound's three.
        {"ts_cut_inside_a_stated_pes", Cut(ts, tsSoundAt + 2 * 188), -1},
        {"ts_cut_at_a_packet_edge_in_a_picture", Cut(pictureLast, pictureLast.size() - 188), -1},
        {"ts_cut_in_a_packet_read_fails", Cut(ts, ts.size() - 100), -1, true},
        {"m2ts_whole", m2ts, -1},
        {"m2ts_cut_inside_its_last_packet", Cut(m2ts, m2ts.size() - 100), -1},
        {"m2ts_cut_inside_a_stated_pes", Cut(m2ts, m2tsSoundAt + 2 * 192), -1},
        {"ogg_whole", ogg, -1},
        {"ogg_zeros_after", WithZeros(ogg), -1},
        {"ogg_chained", chained, -1},
        {"ogg_damaged_page", damaged, -1},
        {"ogg_cut_before_its_last_page", Cut(ogg, oggLastAt), -1},
        {"ogg_cut_inside_its_last_page", Cut(ogg, ogg.size() - 100), oggEnd},
        {"ogg_cut_inside_its_first_page", Cut(ogg, 1000), firstPageEnd},
        {"ogg_cut_inside_its_last_page_header", Cut(ogg, oggLastAt + 10), -1},
        {"ogg_chained_cut_before_the_second_link", Cut(chained, ogg.size() + 2), -1},
        {"ogg_stray_bytes_between_pages", strayBytes, -1},
        {"ogg_stray_bytes_between_pages_cut_inside_its_last_page",
         Cut(strayBytes, strayBytes.size() - 100), oggEnd + 10},
        {"ogg_cut_in_a_page_read_fails", Cut(ogg, ogg.size() - 100), -1, true},
        {"neither", Bytes(20000, 0x5A), -1},
    };
}

class PacketAndPageEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(PacketAndPageEnds, StateOnlyWhereACutPageEnds) {
    const EndCase& c = GetParam();
    const auto size = int64_t(c.bytes.size());
    const std::span<const uint8_t> head(c.bytes.data(), std::min<size_t>(c.bytes.size(), 65536));
    const auto read = [&c](int64_t at, size_t bytes) {
        const auto from = std::min(c.bytes.begin() + at, c.bytes.end());
        Bytes got(from, std::min(from + std::ptrdiff_t(bytes), c.bytes.end()));
        got.resize(c.readFails ? got.size() / 2 : got.size());
        return got;
    };
    EXPECT_EQ(c.statedEnd, OggCutPageEnd(head, size, read));
}

INSTANTIATE_TEST_SUITE_P(Files, PacketAndPageEnds, ::testing::ValuesIn(EndCases()),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// The first packets of Vorbis, Opus and Theora streams: what names the codec and its rate.
Bytes VorbisHead(uint32_t rate) {
    Bytes packet = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1};
    PutLittle(packet, rate, 4);
    packet.insert(packet.end(), 12, 0); // bit rates
    packet.insert(packet.end(), {0xB8, 1});
    return packet;
}

Bytes OpusHead(uint16_t preSkip) {
    Bytes packet = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
    PutLittle(packet, preSkip, 2);
    PutLittle(packet, 44100, 4); // the rate it was made from, not its granules'
    packet.insert(packet.end(), {0, 0, 0});
    return packet;
}

Bytes TheoraHead() {
    Bytes packet = {0x80, 't', 'h', 'e', 'o', 'r', 'a', 3, 2, 1};
    packet.insert(packet.end(), 32, 0);
    return packet;
}

// A page of sound: 40 packets of 50 bytes, each an Opus packet of three 20 ms frames (2,880
// samples) if read as one.
Bytes SoundPage(uint32_t serial, uint8_t type, uint32_t sequence, int64_t granule) {
    constexpr size_t kPackets = 40;
    constexpr size_t kBytes = 50;
    Bytes page = OggPageOf(serial, type, sequence, granule, {});
    page.resize(22);
    page.insert(page.end(), 4, 0); // the CRC, made below
    page.push_back(uint8_t(kPackets));
    page.insert(page.end(), kPackets, uint8_t(kBytes));
    for (size_t i = 0; i < kPackets; ++i) {
        page.insert(page.end(), {0xFF, 0x03});
        page.insert(page.end(), kBytes - 2, uint8_t(i));
    }
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) {
        page[22 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    return page;
}

// A link of one stream: its first page, a page of further headers, then a page of sound for each
// granule position, the last ending the stream.
Bytes OggLink(uint32_t serial, const Bytes& head, std::initializer_list<int64_t> granules) {
    Bytes link = OggPageOf(serial, kFirst, 0, 0, head);
    const Bytes headers = OggPageOf(serial, 0, 1, 0, Bytes(300, 3));
    link.insert(link.end(), headers.begin(), headers.end());
    uint32_t sequence = 2;
    for (const int64_t granule : granules) {
        const bool last = sequence - 1 == granules.size();
        const Bytes page = SoundPage(serial, last ? kLast : 0, sequence++, granule);
        link.insert(link.end(), page.begin(), page.end());
    }
    return link;
}

// Two streams in one link: both first pages, then their sound pages in turn.
Bytes TwoStreamLink(uint32_t first, int64_t firstEnd, uint32_t second, int64_t secondEnd) {
    Bytes link = OggPageOf(first, kFirst, 0, 0, VorbisHead(44100));
    for (const Bytes& page :
         {OggPageOf(second, kFirst, 0, 0, VorbisHead(8000)), SoundPage(first, kLast, 1, firstEnd),
          SoundPage(second, kLast, 1, secondEnd)}) {
        link.insert(link.end(), page.begin(), page.end());
    }
    return link;
}

using zr::test::Joined;

struct ChainCase {
    const char* name;
    Bytes bytes;
    int64_t micros; // -1: not told; kOggChainUnreadable: a read failed
    bool readFails = false;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ChainCase> ChainCases() {
    const Bytes at44100 = OggLink(1, VorbisHead(44100), {20000, 44100});
    const Bytes at22050 = OggLink(2, VorbisHead(22050), {11025});
    Bytes damaged = Joined({at44100, at22050});
    damaged[damaged.size() - 1000] ^= 0x20; // in the last page's sound: its granule goes unread
    return {
        {"rate_down", Joined({at44100, at22050}), 1500000},
        {"rate_up", Joined({at22050, at44100}), 1500000},
        {"zeros_after", Joined({at44100, at22050, Bytes(4096, 0)}), 1500000},
        {"three_links", Joined({at22050, at44100, OggLink(3, VorbisHead(8000), {4000})}), 2000000},
        // Opus counts at 48 kHz whatever rate it was made from, less the samples it skips.
        {"opus_then_vorbis", Joined({OggLink(4, OpusHead(312), {48312}), at22050}), 1500000},
        // The longer of a link's two streams, at their own rates.
        {"two_streams_a_link", Joined({TwoStreamLink(5, 22050, 6, 12000), at22050}), 2000000},
        // A link begun past 0, as a recording of a broadcast begins: from where its first page's
        // granule position lies past what its packets hold (40 of at most 1,024 samples; of 2,880
        // in Opus).
        {"begun_past_zero", Joined({OggLink(9, VorbisHead(44100), {1040960, 1044100}), at22050}),
         1500000},
        {"opus_begun_past_zero", Joined({OggLink(10, OpusHead(312), {1115200, 1120000}), at22050}),
         3000000},
        // A link whose headers are all it holds lasts nothing.
        {"a_link_of_headers", Joined({at44100, OggLink(7, VorbisHead(22050), {})}), 1000000},
        // A damaged page is passed over: its link lasts until the page before.
        {"damaged_last_page", damaged, 1000000},
        // Bytes between links that are no page.
        {"junk_between_links", Joined({at44100, Bytes(777, 'O'), at22050}), 1500000},
        // Pictures count their granules in frames, which no rate here tells.
        {"a_link_of_pictures", Joined({at44100, OggLink(8, TheoraHead(), {25})}), -1},
        {"a_read_fails", Joined({at44100, at22050}), kOggChainUnreadable, true},
    };
}

class OggChainLengths : public ::testing::TestWithParam<ChainCase> {};

TEST_P(OggChainLengths, AreTheirLinksAtTheirOwnRates) {
    const ChainCase& c = GetParam();
    const auto read = [&c](int64_t at, size_t bytes) {
        const auto from = std::min(c.bytes.begin() + at, c.bytes.end());
        Bytes got(from, std::min(from + std::ptrdiff_t(bytes), c.bytes.end()));
        got.resize(c.readFails ? got.size() / 2 : got.size());
        return got;
    };
    EXPECT_EQ(c.micros, OggChainMicros(int64_t(c.bytes.size()), read));
}

INSTANTIATE_TEST_SUITE_P(Files, OggChainLengths, ::testing::ValuesIn(ChainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zr::media
