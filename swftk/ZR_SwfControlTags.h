#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swftk {

class CZR_SwfEnd : public CZR_SwfTag {
public:
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 0; }
};

class CZR_SwfSetBackgroundColor : public CZR_SwfTag {
public:
    CZR_SwfSetBackgroundColor(std::uint8_t red = 0, std::uint8_t green = 0, std::uint8_t blue = 0)
        : color(red, green, blue) {}
    // packed: 0x00BBGGRR.
    explicit CZR_SwfSetBackgroundColor(std::uint32_t packed);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 9; }

    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    std::uint32_t GetColor() const;

    CZR_SwfColor color;
};

// The optional password hash of later movies is not kept: the record is written without it.
class CZR_SwfProtect : public CZR_SwfTag {
public:
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 24; }
};

class CZR_SwfFrameLabel : public CZR_SwfTag {
public:
    explicit CZR_SwfFrameLabel(const char* text = nullptr) : label(text != nullptr ? text : "") {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 43; }

    std::string label;
    std::uint8_t namedAnchor = 0;
    // Labels made in memory write the anchor byte at version 6 and above; a label read from a
    // movie writes it only when its record held it.
    bool hasAnchor = true;
};

struct CZR_SwfAsset {
    CZR_SwfAsset(std::uint16_t characterId, const char* text)
        : characterId(characterId), name(text != nullptr ? text : "") {}

    std::int64_t Read(CZR_SwfReader& reader);
    std::int64_t Write(CZR_SwfBitBuffer& buffer) const;

    std::uint16_t characterId;
    std::string name;
};

// The list of assets shared by ExportAssets and ImportAssets.
class CZR_SwfAssetTag : public CZR_SwfTag {
public:
    // Appends when index is at or past the end; a null record is ignored.
    void InsertAsset(std::unique_ptr<CZR_SwfAsset> asset, std::size_t index);
    [[nodiscard]] bool RemoveAsset(std::size_t index);
    virtual void ClearAssets() { assets.clear(); }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    std::vector<std::unique_ptr<CZR_SwfAsset>> assets;

protected:
    // The count and the records; the count never drives more reads than the body holds.
    void ReadAssets(CZR_SwfReader& reader, std::uint64_t bodyEnd);
    void WriteAssets(CZR_SwfBitBuffer& buffer) const;
};

class CZR_SwfExportAssets : public CZR_SwfAssetTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 56; }
};

class CZR_SwfImportAssets : public CZR_SwfAssetTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 57; }
    void ClearAssets() override;

    std::string url;
};

class CZR_SwfEnableDebugger : public CZR_SwfTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 58; }

    // The password's hash as the movie stores it.
    std::string password;
};

class CZR_SwfEnableDebugger2 : public CZR_SwfEnableDebugger {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 64; }

    std::uint16_t reserved = 0;
};

} // namespace swftk
