#pragma once

#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <vector>

namespace swftk {

// The image data of every bitmap tag stays raw bytes; only the tags' headers are parsed. No
// field read from a movie makes a tag take bytes its record does not hold.
class CZR_SwfDefineBits : public CZR_SwfCharacterTag {
public:
    explicit CZR_SwfDefineBits(std::uint32_t declaredLength = 0) : declaredLength(declaredLength) {}

    // With no declared length, the JPEG stream is taken up to its end-of-image marker.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 6; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    virtual void Assign(const CZR_SwfDefineBits& other);
    virtual void SetData(std::uint16_t id, const std::vector<std::uint8_t>& bytes);
    virtual void ClearData() { data.clear(); }

    std::vector<std::uint8_t> data;
    std::uint32_t declaredLength;
};

class CZR_SwfJpegTables : public CZR_SwfTag {
public:
    explicit CZR_SwfJpegTables(std::uint32_t declaredLength = 0) : declaredLength(declaredLength) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 8; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;

    std::vector<std::uint8_t> data;
    std::uint32_t declaredLength;
};

class CZR_SwfDefineBitsJpeg2 : public CZR_SwfCharacterTag {
public:
    CZR_SwfDefineBitsJpeg2() = default;
    CZR_SwfDefineBitsJpeg2(std::uint16_t id, const std::vector<std::uint8_t>& bytes)
        : CZR_SwfCharacterTag(id), data(bytes) {}

    // With no declared length, the tables and the image are taken up to the second
    // end-of-image marker.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 21; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    virtual void SetDeclaredLength(std::uint32_t length) { declaredLength = length; }
    virtual void SetData(std::uint16_t id, const std::vector<std::uint8_t>& bytes);

    std::vector<std::uint8_t> data;
    std::uint32_t declaredLength = 0;
};

// The JPEG part and the compressed alpha channel. An alpha offset beyond the record's body is
// refused: the tag keeps what the record holds as JPEG data and marks the reader damaged.
class CZR_SwfDefineBitsJpeg3 : public CZR_SwfDefineBitsJpeg2 {
public:
    CZR_SwfDefineBitsJpeg3() = default;
    CZR_SwfDefineBitsJpeg3(std::uint16_t id, const std::vector<std::uint8_t>& jpeg,
                           const std::vector<std::uint8_t>& alpha)
        : CZR_SwfDefineBitsJpeg2(id, jpeg), alphaOffset(static_cast<std::uint32_t>(jpeg.size())),
          alphaData(alpha) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    // The alpha offset is the JPEG part's size, so the stored tag stays consistent after SetData.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 35; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;

    std::uint32_t alphaOffset = 0;
    std::vector<std::uint8_t> alphaData;
};

class CZR_SwfDefineBitsLossless : public CZR_SwfCharacterTag {
public:
    explicit CZR_SwfDefineBitsLossless(std::uint8_t format = 5) : format(format) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Always the long record header.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 20; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override;
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    virtual std::uint16_t GetWidth() const { return width; }
    virtual void SetWidth(std::uint16_t value) { width = value; }
    virtual std::uint16_t GetHeight() const { return height; }
    virtual void SetHeight(std::uint16_t value) { height = value; }
    virtual std::uint8_t GetFormat() const { return format; }
    virtual void ClearData() {
        data.clear();
        colorTableSize = 0;
    }
    void SetColorTableSize(std::uint8_t size) { colorTableSize = size; }
    void SetData(const std::uint8_t* bytes, std::size_t count) {
        data.assign(bytes, bytes + count);
    }

    std::uint8_t colorTableSize = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t format;
    std::vector<std::uint8_t> data;
};

class CZR_SwfDefineBitsLossless2 : public CZR_SwfDefineBitsLossless {
public:
    using CZR_SwfDefineBitsLossless::CZR_SwfDefineBitsLossless;
    int GetTagCode() const override { return 36; }
};

} // namespace swftk
