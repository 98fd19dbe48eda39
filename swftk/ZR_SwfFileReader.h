#pragma once

#include "swftk/ZR_SwfReader.h"

#include <cstdint>

namespace swftk {

// Reads a movie straight from its file. The header-level Open reads only the header; of a
// compressed movie it inflates just the header's bytes, in memory, and writes no file.
class CZR_SwfFileReader : public CZR_SwfReader {
public:
    CZR_SwfFileReader() = default;
    ~CZR_SwfFileReader() override = default;

    using CZR_SwfReader::Open;
    // Reads the header and fills both the frame fields and `header`. lastError 1 when the file
    // does not open, 2 when it is no movie or its header does not fit the bytes present or the
    // length field; a length field claiming more than the file holds is reported as it stands.
    // After an uncompressed movie the file stays open until Close or destruction and reads go on in
    // it; after a compressed one (`fileSize` is then the compressed file's size) they go on in the
    // inflated header bytes, kept in `data`.
    [[nodiscard]] bool Open(const CZR_Path& path, bool checkSignature);
    void GetFrameSize(std::int32_t& width, std::int32_t& height) const override;
    void GetFrameOrigin(std::int32_t& x, std::int32_t& y) const;

    // While the file is open these read from it; otherwise from the loaded data.
    void Seek(std::uint64_t offset) override;
    void SeekRelative(std::int64_t offset) override;
    void AlignByte() override;
    std::int32_t ReadBits(int count, bool signedField) override;
    std::uint8_t ReadUI8() override;
    std::uint16_t ReadUI16() override;
    std::uint32_t ReadUI32() override;
    void ReadString(std::string& out, std::uint32_t fixedLength, bool checkPaths) override;
    std::uint64_t ReadBytes(std::vector<std::uint8_t>& out, std::uint64_t count) override;

    std::uint8_t version = 0;
    std::uint32_t fileLength = 0;
    float frameRate = 0.0f;
    std::int32_t frameXMin = 0;
    std::int32_t frameXMax = 0;
    std::int32_t frameYMin = 0;
    std::int32_t frameYMax = 0;
    std::int64_t fileSize = 0;

private:
    bool Streaming() const { return stream.is_open(); }
    // Reads count bytes at the file position; false when the file ends first.
    bool StreamRead(std::uint8_t* into, std::uint64_t count);
    bool StreamByte(std::uint64_t offset, std::uint8_t& byte);
    // The header bytes after the 8 already read, from the file or inflated from its stream.
    [[nodiscard]] bool ReadPlainHeader(std::vector<std::uint8_t>& bytes, bool checkSignature);
    [[nodiscard]] bool InflateHeader(std::vector<std::uint8_t>& bytes);
};

} // namespace swftk
