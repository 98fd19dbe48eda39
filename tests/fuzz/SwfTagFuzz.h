#pragma once
// Reads fuzz input as tag records of one family: the first byte picks the movie version, the
// second the tag code, the rest is the record's body; then the same bytes as a whole tag stream.
// Writing a tag read and reading that again must give the same bytes (the written form is
// stable), and nothing may crash, hang or allocate beyond the input.
#include "tests/fuzz/SwfRecordsMade.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zr::fuzz {

inline std::vector<std::uint8_t> WriteSwfTag(swftk::CZR_SwfTag& tag, std::uint8_t version) {
    swftk::CZR_SwfBitBuffer buffer(version);
    tag.Write(buffer);
    return buffer.GetData();
}

inline std::vector<std::uint8_t> ReadAndWriteSwfTag(const std::vector<std::uint8_t>& record,
                                                    std::uint8_t version,
                                                    bool makeRecords = false) {
    swftk::CZR_SwfBitBuffer input;
    input.AppendBytes(record);
    swftk::CZR_SwfReader reader;
    (void)reader.LoadFromBuffer(input);
    reader.header.version = version;
    auto tag = reader.ReadTag();
    if (makeRecords) {
        MakeEveryRecord(*tag);
    }
    return WriteSwfTag(*tag, version);
}

template <std::size_t N>
int FuzzSwfTagFamily(const std::uint8_t* data, std::size_t size, const int (&codes)[N]) {
    if (size < 2) {
        return 0;
    }
    const auto version = static_cast<std::uint8_t>(data[0] % 16 + 1);
    const int code = codes[data[1] % N];
    const std::vector<std::uint8_t> body(data + 2, data + size);
    // A long record header, then the body.
    std::vector<std::uint8_t> record(6 + body.size());
    const std::size_t length = body.size();
    record[0] = std::uint8_t(code << 6 | 0x3F);
    record[1] = std::uint8_t(code >> 2);
    for (int i = 0; i < 4; ++i) {
        record[2 + i] = std::uint8_t(length >> (8 * i));
    }
    std::copy(body.begin(), body.end(), record.begin() + 6);

    const std::vector<std::uint8_t> once = ReadAndWriteSwfTag(record, version);
    if (ReadAndWriteSwfTag(record, version, true) != once) {
        std::abort(); // records made from kept bytes write other bytes
    }
    const std::vector<std::uint8_t> twice = ReadAndWriteSwfTag(once, version);
    if (once != twice) {
        std::abort(); // the written form does not read back to itself
    }

    swftk::CZR_SwfBitBuffer stream;
    stream.AppendBytes(body);
    swftk::CZR_SwfReader reader;
    (void)reader.LoadFromBuffer(stream);
    reader.header.version = version;
    reader.ReadAllTags();
    if (reader.tags.size() > body.size() / 2 + 1) {
        std::abort(); // more records than the bytes can hold
    }
    swftk::CZR_SwfBitBuffer out(version);
    for (auto& tag : reader.tags) {
        tag->Write(out);
    }
    return 0;
}

} // namespace zr::fuzz
