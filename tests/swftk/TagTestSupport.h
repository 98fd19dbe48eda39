#pragma once

#include "TagSupport.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace swftest {

// A reader holding `data` whose current tag body is `declared` bytes long (the data's size
// when 0), positioned at the start.
void LoadBody(swftk::CZR_SwfReader& reader, const Bytes& data, std::uint32_t declared = 0);

struct BodyRead {
    std::int64_t consumed = 0;
    bool damaged = false;
    std::uint64_t position = 0;
};

// Reads `object` from `data` as a tag body (see LoadBody).
BodyRead ReadFrom(swftk::CZR_SwfObj& object, const Bytes& data, std::uint32_t declared = 0);

// What the object writes into a fresh buffer of that SWF version.
Bytes Written(swftk::CZR_SwfObj& object, std::uint8_t version = 4);

// The body of a written record (its 2- or 6-byte header dropped).
Bytes BodyOf(const Bytes& record);

// One tag record found in a movie by an independent walk over the record headers.
struct FoundTag {
    int code;
    std::uint64_t bodyStart;
    std::uint32_t length;
};

// The records of an uncompressed movie, nested sprite records included.
std::vector<FoundTag> WalkTags(const Bytes& movie);

// A corpus movie's bytes, inflated when compressed; empty when it cannot be read.
Bytes LoadMovie(const std::string& name);

} // namespace swftest
