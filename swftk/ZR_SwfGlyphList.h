#pragma once

#include "swftk/ZR_SwfKeptBytes.h"
#include "swftk/ZR_SwfShape.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace swftk {

class CZR_SwfBitBuffer;
class CZR_SwfReader;

// The glyph shapes of a font, with the interface of a vector of owned shapes. A font read from a
// movie without damage keeps its glyphs' bytes and where each ends instead, a few bytes a glyph
// where a shape object takes well over a hundred; the shapes are made from those bytes when
// first asked for. Until then the font writes the bytes back: as they are when every glyph
// writes back as read, else glyph by glyph, each read and written on its own.
class CZR_SwfGlyphList {
public:
    using List = std::vector<std::unique_ptr<CZR_SwfShape>>;
    using Iterator = List::iterator;
    using ConstIterator = List::const_iterator;

    CZR_SwfGlyphList() = default;
    CZR_SwfGlyphList(const CZR_SwfGlyphList&) = delete;
    CZR_SwfGlyphList& operator=(const CZR_SwfGlyphList&) = delete;
    CZR_SwfGlyphList& operator=(List list) {
        Forget();
        shapes = std::move(list);
        return *this;
    }

    List& Shapes() {
        Make();
        return shapes;
    }
    const List& Shapes() const {
        Make();
        return shapes;
    }
    // Kept glyphs are counted without being made.
    std::size_t size() const { return kept.Holds() ? ends.size() : shapes.size(); }
    bool empty() const { return size() == 0; }
    Iterator begin() { return Shapes().begin(); }
    Iterator end() { return Shapes().end(); }
    ConstIterator begin() const { return Shapes().begin(); }
    ConstIterator end() const { return Shapes().end(); }
    std::unique_ptr<CZR_SwfShape>& operator[](std::size_t i) { return Shapes()[i]; }
    const std::unique_ptr<CZR_SwfShape>& operator[](std::size_t i) const { return Shapes()[i]; }
    std::unique_ptr<CZR_SwfShape>& at(std::size_t i) { return Shapes().at(i); }
    const std::unique_ptr<CZR_SwfShape>& at(std::size_t i) const { return Shapes().at(i); }
    std::unique_ptr<CZR_SwfShape>& back() { return Shapes().back(); }
    void push_back(std::unique_ptr<CZR_SwfShape> shape) { Shapes().push_back(std::move(shape)); }
    void reserve(std::size_t count) { Shapes().reserve(count); }
    void clear() {
        Forget();
        shapes.clear();
    }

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
    // True while the glyphs are kept as their bytes.
    bool Kept() const { return kept.Holds(); }

private:
    void Forget() const;
    void Make() const;
    // Keeps the bytes from `first` to the reader's position, glyphs ending at `glyphEnds`.
    void Keep(const CZR_SwfReader& reader, std::uint64_t first,
              std::vector<std::uint32_t> glyphEnds, bool asRead);

    mutable List shapes;
    mutable CZR_SwfKeptBytes kept;
    // Where each kept glyph ends, counted from the first glyph's start.
    mutable std::vector<std::uint32_t> ends;
    // Every kept glyph writes back the bytes it was read from.
    mutable bool keptAsRead = false;
};

} // namespace swftk
