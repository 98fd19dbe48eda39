#pragma once

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfReader.h"
#include "tests/support/Joined.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftest {

using Bytes = std::vector<std::uint8_t>;

// A tag record: the header (short unless forceLong or the body needs the long form), the body.
Bytes Record(int code, const Bytes& body, bool forceLong = false);
inline constexpr auto& Concat = zr::test::Joined<std::uint8_t>;
Bytes Text(const std::string& text, bool withNul = true);

// A whole movie of the version around the tag records, as a block to open shared.
std::shared_ptr<const Bytes> MovieOf(const Bytes& body, int version = 6);

// A reader over bytes, as a movie of the given version holds them from position 0.
void LoadBytes(swftk::CZR_SwfReader& reader, const Bytes& bytes, int version = 6);

// The complete record as the tag writes it into a buffer of the given version.
Bytes WriteTag(swftk::CZR_SwfTag& tag, int version = 6);

// Reads the one record in bytes with the factory; the reader is kept for its flags.
struct ReadResult {
    std::unique_ptr<swftk::CZR_SwfReader> reader;
    std::unique_ptr<swftk::CZR_SwfTag> tag;
};
ReadResult ReadRecord(const Bytes& bytes, int version = 6);

// One record of a movie as an independent walk finds it.
struct RawRecord {
    int code;
    std::uint64_t offset; // of the record header
    std::uint64_t headerSize;
    std::uint32_t length;
    bool complete; // the body lies within the data
};
// Walks the records from offset up to and including End, or the end of the data.
std::vector<RawRecord> WalkRecords(const Bytes& data, std::uint64_t offset);

// The record re-encoded with the canonical header for its length (long form when forceLong).
Bytes Canonical(const Bytes& data, const RawRecord& record, bool forceLong);

} // namespace swftest
