/*
 * Runs single objects and whole movies through the reader for tests. A body is loaded with the tag
 * length that Read sees, then read and written back. WalkTags finds every record, nested ones
 * included. LoadMovie opens corpus files and inflates zlib-compressed ones.
 */
#include "TagTestSupport.h"

#include "CorpusSupport.h"

#include <zlib.h>

#include <filesystem>

namespace swftest {

void LoadBody(swftk::CZR_SwfReader& reader, const Bytes& data, std::uint32_t declared) {
    swftk::CZR_SwfBitBuffer buffer;
    buffer.AppendBytes(data);
    (void)reader.LoadFromBuffer(buffer);
    // A declared length of 0 means the whole data.
    reader.currentTagLength = declared != 0 ? declared : static_cast<std::uint32_t>(data.size());
}

BodyRead ReadFrom(swftk::CZR_SwfObj& object, const Bytes& data, std::uint32_t declared) {
    swftk::CZR_SwfReader reader;
    LoadBody(reader, data, declared);
    BodyRead result;
    result.consumed = object.Read(reader);
    result.damaged = reader.Damaged();
    result.position = reader.position;
    return result;
}

Bytes Written(swftk::CZR_SwfObj& object, std::uint8_t version) {
    swftk::CZR_SwfBitBuffer buffer(version);
    object.Write(buffer);
    return buffer.GetData();
}

Bytes BodyOf(const Bytes& record) {
    if (record.size() < 2) {
        return {};
    }
    // The first byte holds the length bits, and all of them set means the 6-byte header.
    const std::size_t header = (record[0] & 0x3F) == 0x3F ? 6 : 2;
    return header <= record.size() ? Bytes(record.begin() + header, record.end()) : Bytes{};
}

namespace {

std::uint32_t Le(const Bytes& data, std::uint64_t at, int size) {
    std::uint32_t value = 0;
    // This reads from the highest byte down, so 10 00 00 00 gives 16.
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | data[at + i];
    }
    return value;
}

void Walk(const Bytes& movie, std::uint64_t at, std::uint64_t end, std::vector<FoundTag>& out) {
    while (at + 2 <= end) {
        const std::uint32_t word = Le(movie, at, 2);
        at += 2;
        const int code = static_cast<int>(word >> 6);
        std::uint32_t length = word & 0x3F;
        if (length == 0x3F) {
            if (at + 4 > end) {
                return;
            }
            length = Le(movie, at, 4);
            at += 4;
        }
        if (at + length > end) {
            return;
        }
        out.push_back({code, at, length});
        // Code 39 records hold records after 4 leading bytes, and an End inside ends only that
        // inner walk.
        if (code == 39 && length >= 4) {
            Walk(movie, at + 4, at + length, out);
        }
        at += length;
        if (code == 0) {
            return;
        }
    }
}

} // namespace

std::vector<FoundTag> WalkTags(const Bytes& movie) {
    std::vector<FoundTag> out;
    if (movie.size() < 9) {
        return out;
    }
    const int bits = movie[8] >> 3;
    // The top 5 bits of byte 8 give a width. With a width of 15, 5 + 60 = 65 bits take 9 bytes, so
    // records start at 8 + 9 + 4 = 21.
    const std::uint64_t start = 8 + (5 + 4 * bits + 7) / 8 + 4;
    Walk(movie, start, movie.size(), out);
    return out;
}

Bytes LoadMovie(const std::string& name) {
    Bytes file = ReadBytes((std::filesystem::path(ZR_SWF_CORPUS) / name).string());
    if (file.size() < 8 || file[0] == 'F') {
        return file;
    }
    if (file[0] != 'C') {
        return {};
    }
    const std::uint32_t length = Le(file, 4, 4);
    Bytes movie(file.begin(), file.begin() + 8);
    movie[0] = 'F';
    // The output is sized by bytes 4 to 7, with at least 8. Z_BUF_ERROR, raised when the output
    // fills, is accepted, so the movie is cut at that length.
    movie.resize(std::max<std::uint32_t>(length, 8));
    uLongf size = movie.size() - 8;
    const int status = uncompress(movie.data() + 8, &size, file.data() + 8, file.size() - 8);
    if (status != Z_OK && status != Z_BUF_ERROR) {
        return {};
    }
    movie.resize(8 + size);
    return movie;
}

} // namespace swftest
