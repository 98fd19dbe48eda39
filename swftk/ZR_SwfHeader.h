#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"

#include <cstdint>

namespace swftk {

// The header of an uncompressed movie: "FWS", version, length, frame rectangle, rate, count.
class CZR_SwfHeader : public CZR_SwfObj {
public:
    // Appends the header; returns 1.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    // Reads a header at the reader's position; the bytes consumed, 0 on a wrong signature.
    std::int64_t ReadFrom(CZR_SwfReader& reader, bool checkSignature);

    // Both minima first.
    void Set(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax, float rate,
             std::uint8_t version);
    void Set(std::int32_t widthTwips, std::int32_t heightTwips, float rate, std::int32_t frameCount,
             std::uint8_t version);
    void SetFrameRate(float rate) { frameRate = rate; }
    void SetFrameCount(std::int32_t count) { frameCount = count; }
    void SetFileLength(std::uint32_t length) { fileLength = length; }

    std::int32_t GetWidthTwips() const;
    std::int32_t GetHeightTwips() const;
    std::int32_t GetWidth() const { return GetWidthTwips() / 20; }
    std::int32_t GetHeight() const { return GetHeightTwips() / 20; }
    void SetWidthTwips(std::int32_t value);
    void SetHeightTwips(std::int32_t value);
    void SetWidth(std::int32_t pixels) { SetWidthTwips(pixels * 20); }
    void SetHeight(std::int32_t pixels) { SetHeightTwips(pixels * 20); }

    float frameRate = 12.0f;
    std::int32_t frameCount = 0;
    std::uint32_t fileLength = 0;
    CZR_SwfRect frameRect;
    std::uint8_t version = 4;
};

// The SWF 8.8 frame rate as (fraction byte, integer byte).
void EncodeFrameRate(float rate, std::uint8_t& fraction, std::uint8_t& integer);
float DecodeFrameRate(std::uint8_t fraction, std::uint8_t integer);

} // namespace swftk
