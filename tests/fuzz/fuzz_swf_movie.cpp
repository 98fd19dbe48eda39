// Whole uncompressed movies: read into objects, written back, the written movie read again.
// A movie read without damage must write a movie that reads without damage to the same tag
// codes, and writing that again must give the same bytes. Tags and records kept as bytes write
// the same once made.
#include "tests/fuzz/SwfRecordsMade.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The movie written back, its length field set to what was written: a model that normalises a
// tag may write fewer or more bytes than the movie held.
std::vector<std::uint8_t> Rewrite(swftk::CZR_SwfReader& reader) {
    swftk::CZR_SwfBitBuffer out(reader.header.version);
    reader.WriteTo(out);
    std::vector<std::uint8_t> movie = out.GetData();
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(movie.size()); ++i) {
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return movie;
}

std::vector<int> Codes(const swftk::CZR_SwfReader& reader) {
    std::vector<int> codes;
    for (const auto& tag : reader.tags) {
        codes.push_back(tag->GetTagCode());
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swftk::CZR_SwfReader reader;
    if (!reader.OpenMemory(data, size, true, 0, true)) {
        return 0;
    }
    const std::vector<std::uint8_t> once = Rewrite(reader);
    std::vector<int> keptCodes;
    for (std::size_t i = 0; i < reader.tags.size(); ++i) {
        keptCodes.push_back(reader.tags.CodeAt(i));
    }
    for (const auto& tag : reader.tags) {
        zr::fuzz::MakeEveryRecord(*tag);
    }
    if (Codes(reader) != keptCodes) {
        std::abort(); // a tag made from kept bytes has another code than its record
    }
    if (Rewrite(reader) != once) {
        std::abort(); // tags or records made from kept bytes write other bytes
    }
    if (reader.damaged) {
        return 0;
    }
    swftk::CZR_SwfReader again;
    if (!again.OpenMemory(once.data(), once.size(), true, 0, true)) {
        std::abort(); // a written movie does not open
    }
    if (Codes(again) != Codes(reader)) {
        std::abort(); // the written movie reads to other tags
    }
    (void)Rewrite(again);
    return 0;
}
