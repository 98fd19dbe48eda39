// Whole uncompressed movies: read into objects, written back, the written movie read again.
// A movie read without damage must write a movie that reads without damage to the same tag
// codes, and writing that again must give the same bytes. Tags and records kept as bytes write
// the same once made. A movie read in place from a shared block reads and writes as a copied
// one, and a tag that says it writes a record's body back unread reads it without damage and
// writes it back. The shared read and the written movie answer as the movie does whether its
// scripts name a path from the root.
#include "tests/fuzz/SwfRecordsMade.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The written movie, its length field set to what was written: a model that normalises a tag
// may write fewer or more bytes than the movie held. The pieces the buffer holds (large blocks
// referred to) join into the bytes it flattens to.
std::vector<std::uint8_t> Written(swftk::CZR_SwfBitBuffer& out) {
    std::vector<std::uint8_t> joined;
    for (const auto piece : out.Pieces()) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    std::vector<std::uint8_t> movie = out.GetData();
    if (joined != movie) {
        std::abort(); // the pieces are not the written bytes
    }
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(movie.size()); ++i) {
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return movie;
}

// The movie written back.
std::vector<std::uint8_t> Rewrite(swftk::CZR_SwfReader& reader) {
    swftk::CZR_SwfBitBuffer out(reader.header.version);
    reader.WriteTo(out);
    return Written(out);
}

std::vector<int> Codes(const swftk::CZR_SwfReader& reader) {
    std::vector<int> codes;
    for (const auto& tag : reader.tags) {
        codes.push_back(tag->GetTagCode());
    }
    return codes;
}

// Every record of the movie whose tag says it writes the body back unread.
void CheckUnreadBodies(swftk::CZR_SwfReader& movie) {
    const std::span<const std::uint8_t> bytes = movie.Bytes();
    std::uint64_t at = movie.position;
    while (at < bytes.size()) {
        const swftk::CZR_SwfRecordHead head = swftk::ParseRecordHead(bytes.subspan(at));
        if (head.headerSize == 0 || head.code == 0 ||
            bytes.size() - at - head.headerSize < head.length) {
            return;
        }
        const auto record = bytes.subspan(at, head.headerSize + head.length);
        const auto body = record.subspan(head.headerSize);
        at += record.size();
        swftk::CZR_SwfReader reader;
        reader.header = movie.header;
        if (!reader.CreateTag(std::uint16_t(head.code), head.length)->WritesBackUnread(body)) {
            continue;
        }
        reader.data.assign(record.begin(), record.end());
        const auto tag = reader.ReadTag();
        swftk::CZR_SwfBitBuffer out(movie.header.version);
        tag->Write(out);
        const std::vector<std::uint8_t>& written = out.GetData();
        const swftk::CZR_SwfRecordHead writtenHead = swftk::ParseRecordHead(written);
        if (reader.Damaged() || writtenHead.code != head.code ||
            !std::equal(written.begin() + std::ptrdiff_t(writtenHead.headerSize), written.end(),
                        body.begin(), body.end())) {
            std::abort(); // a tag does not write back the body it said it would
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swftk::CZR_SwfReader reader;
    if (!reader.OpenMemory(data, size, true, 0, true)) {
        return 0;
    }
    const std::vector<std::uint8_t> once = Rewrite(reader);
    {
        swftk::CZR_SwfReader shared;
        auto block = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
        if (!shared.OpenShared(block, true, 0, true) || shared.Damaged() != reader.Damaged() ||
            shared.usesAbsolutePaths() != reader.usesAbsolutePaths()) {
            std::abort(); // a shared block reads otherwise than a copied one
        }
        block.reset();
        swftk::CZR_SwfTagList tags = std::move(shared.tags);
        shared.Reset();
        shared.tags = std::move(tags);
        shared.header = reader.header;
        if (Rewrite(shared) != once) {
            std::abort(); // a shared block writes otherwise than a copied one
        }
    }
    {
        // What a movie written back refers to stays with it once the reader and block are gone.
        swftk::CZR_SwfBitBuffer held(reader.header.version);
        {
            swftk::CZR_SwfReader shared;
            auto block = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
            if (!shared.OpenShared(block, true, 0, true)) {
                std::abort();
            }
            shared.WriteTo(held);
        }
        if (Written(held) != once) {
            std::abort(); // a movie written from a shared block loses bytes with the block
        }
    }
    {
        swftk::CZR_SwfReader walk;
        if (walk.OpenMemory(data, size, true, 0, false)) {
            CheckUnreadBodies(walk);
        }
    }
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
    if (reader.Damaged()) {
        return 0;
    }
    swftk::CZR_SwfReader again;
    if (!again.OpenMemory(once.data(), once.size(), true, 0, true)) {
        std::abort(); // a written movie does not open
    }
    if (Codes(again) != Codes(reader)) {
        std::abort(); // the written movie reads to other tags
    }
    if (again.usesAbsolutePaths() != reader.usesAbsolutePaths()) {
        std::abort(); // the written movie's scripts name other paths
    }
    (void)Rewrite(again);
    return 0;
}
