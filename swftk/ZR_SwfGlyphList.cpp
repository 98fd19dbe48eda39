#include "swftk/ZR_SwfGlyphList.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <algorithm>

namespace swftk {

namespace {

// Glyph i of a run of glyphs that end at `ends`.
std::span<const std::uint8_t> GlyphOf(std::span<const std::uint8_t> run,
                                      const std::vector<std::uint32_t>& ends, std::size_t i) {
    const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
    return run.subspan(from, ends[i] - from);
}

// Reads a glyph from its own bytes, as it was read within its font: bytes read without damage.
void ReadGlyph(CZR_SwfReader& reader, std::span<const std::uint8_t> bytes, CZR_SwfShape& glyph) {
    reader.data.assign(bytes.begin(), bytes.end());
    reader.Seek(0);
    glyph.Read(reader);
}

// Appends shapes of the first `count` glyphs of the run.
void AppendMade(std::span<const std::uint8_t> run, const std::vector<std::uint32_t>& ends,
                std::size_t count, CZR_SwfGlyphList::List& out) {
    CZR_SwfReader reader;
    for (std::size_t i = 0; i < count; ++i) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        ReadGlyph(reader, GlyphOf(run, ends, i), *glyph);
        out.push_back(std::move(glyph));
    }
}

} // namespace

CZR_SwfGlyphList::CZR_SwfGlyphList()
    : CZR_SwfRecordList(
          [this](std::vector<std::uint8_t>& bytes, List& out) { MakeGlyphs(bytes, out); }) {}

void CZR_SwfGlyphList::Read(CZR_SwfReader& reader, std::size_t count,
                            const std::function<void(std::size_t)>& atGlyph) {
    clear();
    reader.AlignByte();
    const std::uint64_t first = reader.position;
    std::vector<std::uint32_t> glyphEnds;
    glyphEnds.reserve(count);
    bool asRead = true;
    bool keeping = true;
    // Each glyph is read into the one shape and only its end is noted, while no damage is.
    auto glyph = std::make_unique<CZR_SwfShape>();
    for (std::size_t i = 0; i < count; ++i) {
        atGlyph(i);
        const bool damagedBefore = reader.damageNoted;
        if (keeping && !damagedBefore) {
            glyph->Read(reader);
            if (!reader.damageNoted) {
                asRead = asRead && glyph->WritesKeptBytes();
                glyphEnds.push_back(static_cast<std::uint32_t>(reader.position - first));
                continue;
            }
        }
        if (keeping) {
            // From the damage on, the glyphs are shapes: a damaged font is read whole as objects.
            keeping = false;
            reserve(count);
            const std::span<const std::uint8_t> bytes = reader.Bytes();
            AppendMade(bytes.subspan(std::min(static_cast<std::size_t>(first), bytes.size())),
                       glyphEnds, glyphEnds.size(), Records());
            if (!damagedBefore) {
                push_back(std::move(glyph));
                continue;
            }
        }
        auto next = std::make_unique<CZR_SwfShape>();
        next->Read(reader);
        push_back(std::move(next));
    }
    if (keeping && count != 0) {
        Keep(reader, first, std::move(glyphEnds), asRead);
    }
}

void CZR_SwfGlyphList::Keep(const CZR_SwfReader& reader, std::uint64_t first,
                            std::vector<std::uint32_t> glyphEnds, bool asRead) {
    const std::span<const std::uint8_t> bytes = reader.Bytes().subspan(
        static_cast<std::size_t>(first), static_cast<std::size_t>(reader.position - first));
    // Bytes the reader shares outlive it; its own data may change or go once it is done.
    if (std::shared_ptr<const void> owner = reader.SharedOwner()) {
        KeepShared(std::move(owner), bytes);
    } else {
        KeepBytes(bytes.data(), bytes.size());
    }
    ends = std::move(glyphEnds);
    keptAsRead = asRead;
}

void CZR_SwfGlyphList::Write(CZR_SwfBitBuffer& buffer, std::vector<std::uint32_t>& starts) {
    buffer.Align();
    const std::size_t base = buffer.GetByteCount();
    if (Kept() && keptAsRead) {
        starts.push_back(0);
        starts.insert(starts.end(), ends.begin(), ends.end() - 1);
        const std::span<const std::uint8_t> bytes = KeptView();
        buffer.AppendBytes(bytes.data(), bytes.size());
        return;
    }
    auto writeOne = [&](CZR_SwfShape& glyph) {
        starts.push_back(static_cast<std::uint32_t>(buffer.GetByteCount() - base));
        glyph.Write(buffer);
        buffer.Align();
    };
    if (Kept()) {
        // One glyph at a time, so that rewriting them never holds them all as shapes.
        CZR_SwfReader reader;
        CZR_SwfShape glyph;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            ReadGlyph(reader, GlyphOf(KeptView(), ends, i), glyph);
            writeOne(glyph);
        }
        return;
    }
    for (const auto& shape : Records()) {
        writeOne(*shape);
    }
}

bool CZR_SwfGlyphList::WriteBackAsRead() const {
    if (Kept()) {
        return keptAsRead;
    }
    return std::all_of(begin(), end(),
                       [](const auto& shape) { return RecordsWriteBackAsRead(shape.get()); });
}

void CZR_SwfGlyphList::MakeGlyphs(const std::vector<std::uint8_t>& bytes, List& out) {
    out.reserve(ends.size());
    AppendMade(bytes, ends, ends.size(), out);
    ForgetEnds();
}

} // namespace swftk
