/*
 * Reads and writes the control tags: end, background colour, protect, frame label, asset export
 * and import, and debugger passwords. End, Protect and SetBackgroundColor write their header and
 * body directly and return fixed sizes. The others build a scratch body and go through WriteBody.
 * Strings are written with a NUL after them by WriteText. Export and import share ReadAssets and
 * WriteAssets, which cap the asset count to what the body can hold.
 */
#include "swftk/ZR_SwfControlTags.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfTagFactory.h"

namespace swftk {

namespace {

// Writes the record header and the scratch body; the bytes appended.
std::int64_t WriteBody(const CZR_SwfTag& tag, CZR_SwfBitBuffer& buffer, CZR_SwfBitBuffer& body) {
    const std::size_t before = buffer.GetByteCount();
    body.Align();
    tag.WriteRecordHeader(buffer, static_cast<std::uint32_t>(body.GetByteCount()), false);
    buffer.AppendBuffer(body);
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

void WriteText(CZR_SwfBitBuffer& buffer, const std::string& text) {
    buffer.WriteString(text);
    buffer.WriteUI8(0);
}

} // namespace

// An empty body: only the 2-byte short header, hence 2.
std::int64_t CZR_SwfEnd::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 0, false);
    return 2;
}

// Red is the low byte: 0x00FF8000 gives red 0, green 0x80, blue 0xFF. GetColor packs it back the
// same way.
CZR_SwfSetBackgroundColor::CZR_SwfSetBackgroundColor(std::uint32_t packed)
    : color(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16)) {}

std::int64_t CZR_SwfSetBackgroundColor::Read(CZR_SwfReader& reader) {
    return color.Read(reader);
}

std::int64_t CZR_SwfSetBackgroundColor::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 3, false);
    color.Write(buffer);
    // 2 header bytes plus 3 colour bytes.
    return 5;
}

void CZR_SwfSetBackgroundColor::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    color = CZR_SwfColor(red, green, blue);
}

std::uint32_t CZR_SwfSetBackgroundColor::GetColor() const {
    return std::uint32_t(color.red) | std::uint32_t(color.green) << 8 |
           std::uint32_t(color.blue) << 16;
}

// An empty body, written like End.
std::int64_t CZR_SwfProtect::Write(CZR_SwfBitBuffer& buffer) {
    WriteRecordHeader(buffer, 0, false);
    return 2;
}

std::int64_t CZR_SwfFrameLabel::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    reader.ReadString(label, 0, false);
    // The anchor byte is taken only when the record holds it: a byte of the next record must
    // not turn the label into an anchor.
    hasAnchor = reader.header.version > 5 && reader.position < end;
    namedAnchor = hasAnchor ? reader.ReadUI8() : 0;
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfFrameLabel::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(buffer.version);
    WriteText(body, label);
    // The anchor byte is written only to buffers of version above 5, and only when hasAnchor is
    // set.
    if (buffer.version > 5 && hasAnchor) {
        body.WriteUI8(namedAnchor);
    }
    return WriteBody(*this, buffer, body);
}

std::int64_t CZR_SwfAsset::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    characterId = reader.ReadUI16();
    reader.ReadString(name, 0, false);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfAsset::Write(CZR_SwfBitBuffer& buffer) const {
    buffer.WriteUI16(characterId);
    WriteText(buffer, name);
    // Two id bytes, the name and its NUL: the name "ab" gives 5.
    return static_cast<std::int64_t>(name.size() + 3);
}

// A null asset is ignored; an index at or past the end appends.
void CZR_SwfAssetTag::InsertAsset(std::unique_ptr<CZR_SwfAsset> asset, std::size_t index) {
    if (!asset) {
        return;
    }
    const auto at = index >= assets.size() ? assets.end() : assets.begin() + std::ptrdiff_t(index);
    assets.insert(at, std::move(asset));
}

// Out-of-range indexes change nothing and return false.
bool CZR_SwfAssetTag::RemoveAsset(std::size_t index) {
    if (index >= assets.size()) {
        return false;
    }
    assets.erase(assets.begin() + std::ptrdiff_t(index));
    return true;
}

void CZR_SwfAssetTag::ShiftCharacterIds(int idOffset, int, int) {
    for (auto& asset : assets) {
        asset->characterId = static_cast<std::uint16_t>(asset->characterId + idOffset);
    }
}

void CZR_SwfAssetTag::ReadAssets(CZR_SwfReader& reader, std::uint64_t bodyEnd) {
    // Read as 32 bits so the clamp below can compare it with the room without narrowing.
    std::uint32_t count = reader.ReadUI16();
    // An asset takes at least its id and a NUL: a count the body cannot hold is a lie.
    const std::uint64_t room = BytesLeft(reader, bodyEnd) / 3;
    // With 10 bytes left the room is 3, so a count of 5 is noted and cut to 3.
    if (count > room) {
        reader.damageNoted = true;
        count = static_cast<std::uint32_t>(room);
    }
    assets.reserve(count);
    // The loop also stops at the body's end, even before count assets are read.
    for (std::uint32_t i = 0; i < count && reader.position < bodyEnd; ++i) {
        auto asset = std::make_unique<CZR_SwfAsset>(0, nullptr);
        asset->Read(reader);
        assets.push_back(std::move(asset));
    }
}

void CZR_SwfAssetTag::WriteAssets(CZR_SwfBitBuffer& buffer) const {
    buffer.WriteUI16(static_cast<std::uint16_t>(assets.size()));
    for (const auto& asset : assets) {
        asset->Write(buffer);
    }
}

std::int64_t CZR_SwfExportAssets::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    ClearAssets();
    ReadAssets(reader, end);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfExportAssets::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(4);
    WriteAssets(body);
    return WriteBody(*this, buffer, body);
}

// Also clears the url, so a re-read import starts empty.
void CZR_SwfImportAssets::ClearAssets() {
    CZR_SwfAssetTag::ClearAssets();
    url.clear();
}

std::int64_t CZR_SwfImportAssets::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint64_t end = BodyEnd(reader);
    ClearAssets();
    reader.ReadString(url, 0, false);
    ReadAssets(reader, end);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfImportAssets::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(4);
    WriteText(body, url);
    WriteAssets(body);
    return WriteBody(*this, buffer, body);
}

std::int64_t CZR_SwfEnableDebugger::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    reader.ReadString(password, 0, false);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfEnableDebugger::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(4);
    WriteText(body, password);
    return WriteBody(*this, buffer, body);
}

std::int64_t CZR_SwfEnableDebugger2::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    // A 16-bit field ahead of the password, kept as read and written back unchanged.
    reserved = reader.ReadUI16();
    reader.ReadString(password, 0, false);
    return static_cast<std::int64_t>(reader.position - start);
}

std::int64_t CZR_SwfEnableDebugger2::Write(CZR_SwfBitBuffer& buffer) {
    CZR_SwfBitBuffer body(4);
    body.WriteUI16(reserved);
    WriteText(body, password);
    return WriteBody(*this, buffer, body);
}

} // namespace swftk
