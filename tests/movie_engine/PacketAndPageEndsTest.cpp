// Files that state no length of their whole still state where their packets and pages end: a
// transport stream cut inside its last packet or inside a PES packet whose length it states, an
// Ogg file cut inside a page or before the page that ends a stream, is cut; the same files whole,
// with zeros after them or with links joined end to end, are whole.

#include "platform/media/StatedLengths.h"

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

// An Ogg page of stream `serial` with one packet of `body` bytes.
Bytes OggPage(uint32_t serial, uint8_t type, uint32_t sequence, size_t body) {
    Bytes page = {'O', 'g', 'g', 'S', 0, type};
    page.insert(page.end(), 8, uint8_t(sequence)); // granule position
    for (const uint32_t value : {serial, sequence, 0u}) {
        for (int i = 0; i < 4; ++i) {
            page.push_back(uint8_t(value >> (8 * i)));
        }
    }
    const size_t segments = body / 255 + 1;
    page.push_back(uint8_t(segments));
    page.insert(page.end(), segments - 1, 255);
    page.push_back(uint8_t(body % 255));
    for (size_t i = 0; i < body; ++i) {
        page.push_back(uint8_t(i * 13 + 5));
    }
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) {
        page[22 + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    return page;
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
    bool cut;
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
    Bytes chained = ogg;
    PutOggStream(chained, 0x5678, 3, &lastAt);
    Bytes damaged = ogg;
    damaged[3100] ^= 0x40; // in the second page's body
    return {
        {"ts_whole", ts, false},
        {"ts_zeros_after", WithZeros(ts), false},
        {"ts_cut_inside_its_last_packet", Cut(ts, ts.size() - 100), true},
        // At the edge of the packets, two of the sound's three.
        {"ts_cut_inside_a_stated_pes", Cut(ts, tsSoundAt + 2 * 188), true},
        // At the edge of a picture's packets, whose length no header states: all that is there
        // may be all there was.
        {"ts_cut_at_a_packet_edge_in_a_picture", Cut(pictureLast, pictureLast.size() - 188), false},
        {"ts_cut_in_a_packet_read_fails", Cut(ts, ts.size() - 100), false, true},
        {"m2ts_whole", m2ts, false},
        {"m2ts_cut_inside_its_last_packet", Cut(m2ts, m2ts.size() - 100), true},
        {"m2ts_cut_inside_a_stated_pes", Cut(m2ts, m2tsSoundAt + 2 * 192), true},
        {"ogg_whole", ogg, false},
        {"ogg_zeros_after", WithZeros(ogg), false},
        {"ogg_chained", chained, false},
        {"ogg_damaged_page", damaged, false},
        {"ogg_cut_before_its_last_page", Cut(ogg, oggLastAt), true},
        {"ogg_cut_inside_its_last_page", Cut(ogg, ogg.size() - 100), true},
        {"ogg_cut_inside_its_last_page_header", Cut(ogg, oggLastAt + 10), true},
        {"ogg_chained_cut_before_the_second_link", Cut(chained, ogg.size() + 2), true},
        {"ogg_cut_in_a_page_read_fails", Cut(ogg, ogg.size() - 100), false, true},
        {"neither", Bytes(20000, 0x5A), false},
    };
}

class PacketAndPageEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(PacketAndPageEnds, TellACutFromAWholeFile) {
    const EndCase& c = GetParam();
    const auto size = int64_t(c.bytes.size());
    const std::span<const uint8_t> head(c.bytes.data(), std::min<size_t>(c.bytes.size(), 65536));
    const auto read = [&c](int64_t at, size_t bytes) {
        const auto from = std::min(c.bytes.begin() + at, c.bytes.end());
        Bytes got(from, std::min(from + std::ptrdiff_t(bytes), c.bytes.end()));
        got.resize(c.readFails ? got.size() / 2 : got.size());
        return got;
    };
    EXPECT_EQ(c.cut, EndsInsidePacketOrPage(head, size, read));
}

INSTANTIATE_TEST_SUITE_P(Files, PacketAndPageEnds, ::testing::ValuesIn(EndCases()),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zr::media
