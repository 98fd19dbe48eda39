#pragma once

#include "swftk/ZR_SwfRecordList.h"
#include "swftk/ZR_SwfShape.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace swftk {

class CZR_SwfBitBuffer;
class CZR_SwfReader;

// The glyph shapes of a font, used like a vector of owned shapes. A font read from a movie
// without damage keeps its glyphs' bytes and where each ends instead, a few bytes a glyph where a
// shape object takes well over a hundred; the shapes are made from those bytes when first asked
// for. Until then the font writes the bytes back: as they are when every glyph writes back as
// read, else glyph by glyph, each read and written on its own.
class CZR_SwfGlyphList : public CZR_SwfRecordList<CZR_SwfShape> {
public:
    CZR_SwfGlyphList();
    CZR_SwfGlyphList& operator=(List list) {
        ForgetEnds();
        CZR_SwfRecordList::operator=(std::move(list));
        return *this;
    }
    void clear() {
        ForgetEnds();
        CZR_SwfRecordList::clear();
    }

    // Kept glyphs are counted without being made.
    std::size_t size() const { return Kept() ? ends.size() : Records().size(); }
    // True while the glyphs are kept as their bytes.
    bool Kept() const { return !KeptView().empty(); }

    // Reads `count` glyphs one after the other; atGlyph is called with each index before its
    // glyph is read (a font checks there that the glyph starts where its table says). Without
    // damage the glyphs are kept as their bytes; once the reader notes damage, the glyphs are
    // shapes, those after it read as a damaged font reads them.
    void Read(CZR_SwfReader& reader, std::size_t count,
              const std::function<void(std::size_t)>& atGlyph);
    // Writes every glyph, each padded to a byte, from a byte boundary; appends to `starts` where
    // each starts, counted from where the first does.
    void Write(CZR_SwfBitBuffer& buffer, std::vector<std::uint32_t>& starts);
    // Whether the glyphs read from a movie, if any, write back as they were read.
    bool WriteBackAsRead() const;

private:
    // Drops where kept glyphs end, as their bytes go.
    void ForgetEnds() {
        ends = {};
        keptAsRead = false;
    }
    void MakeGlyphs(const std::vector<std::uint8_t>& bytes, List& out);
    // Keeps the bytes from `first` to the reader's position, glyphs ending at `glyphEnds`.
    void Keep(const CZR_SwfReader& reader, std::uint64_t first,
              std::vector<std::uint32_t> glyphEnds, bool asRead);

    // Where each kept glyph ends, counted from the first glyph's start.
    std::vector<std::uint32_t> ends;
    // Every kept glyph writes back the bytes it was read from.
    bool keptAsRead = false;
};

} // namespace swftk
