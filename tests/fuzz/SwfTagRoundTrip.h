#pragma once

// Shared by the SWF tag fuzz targets: the first input byte picks a tag class, the second the
// SWF version to write; the rest is the tag body. A body read without damage must write a tag
// that reads back without damage and writes the same bytes again. A tag writes the same bytes
// whether the records it keeps as bytes were made or not.

#include "tests/fuzz/SwfRecordsMade.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zr::fuzz {

using TagMaker = std::unique_ptr<swftk::CZR_SwfTag> (*)();

struct TagPass {
    std::vector<std::uint8_t> written;
    bool damaged;
};

inline TagPass ReadAndWriteOnce(TagMaker make, const std::uint8_t* body, std::size_t size,
                                std::uint8_t version, bool makeRecords) {
    swftk::CZR_SwfBitBuffer in;
    in.AppendBytes(std::vector<std::uint8_t>(body, body + size));
    swftk::CZR_SwfReader reader;
    (void)reader.LoadFromBuffer(in);
    reader.currentTagLength = static_cast<std::uint32_t>(size);
    auto tag = make();
    tag->Read(reader);
    if (reader.position > size + 1 && !reader.Damaged()) {
        std::abort();
    }
    if (makeRecords) {
        MakeEveryRecord(*tag);
    }
    swftk::CZR_SwfBitBuffer out(version);
    tag->Write(out);
    return {out.GetData(), reader.Damaged()};
}

inline TagPass ReadAndWrite(TagMaker make, const std::uint8_t* body, std::size_t size,
                            std::uint8_t version) {
    TagPass pass = ReadAndWriteOnce(make, body, size, version, false);
    if (ReadAndWriteOnce(make, body, size, version, true).written != pass.written) {
        std::abort(); // records made from kept bytes write other bytes
    }
    return pass;
}

// The body of a written record.
inline std::vector<std::uint8_t> Body(const std::vector<std::uint8_t>& record) {
    const std::size_t header = record.size() >= 2 && (record[0] & 0x3F) == 0x3F ? 6 : 2;
    if (record.size() < header) {
        std::abort();
    }
    return {record.begin() + static_cast<std::ptrdiff_t>(header), record.end()};
}

inline void CheckRoundTrip(const TagMaker* makers, std::size_t count, const std::uint8_t* data,
                           std::size_t size) {
    if (size < 2) {
        return;
    }
    const TagMaker make = makers[data[0] % count];
    const std::uint8_t version = data[1];
    const TagPass first = ReadAndWrite(make, data + 2, size - 2, version);
    if (first.damaged) {
        return;
    }
    const std::vector<std::uint8_t> body = Body(first.written);
    const TagPass second = ReadAndWrite(make, body.data(), body.size(), version);
    if (second.damaged || second.written != first.written) {
        std::abort();
    }
}

} // namespace zr::fuzz
