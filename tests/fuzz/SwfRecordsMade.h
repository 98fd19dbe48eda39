/*
 * Each function only asks a record list for its size and discards the answer. MakeEveryRecord
 * picks its branch by the tag's dynamic type, walks the shapes, glyph lists, clip actions and
 * button action lists it finds, and recurses into a sprite's nested tags. A tag of none of these
 * types is left untouched. The casts are tried in order, so a class deriving from an
 * earlier-tested one takes only that earlier branch.
 */
#pragma once

// Makes every record list a tag keeps as bytes into its records, so a fuzz target can check
// that a tag writes the same bytes whether its records were asked for or not.

#include "swftk/ZR_SwfButton.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfSprite.h"

namespace zr::fuzz {

inline void MakeShapeRecords(swftk::CZR_SwfShape* shape) {
    // Null shape pointers, such as an absent morph edge set or glyph, are skipped rather than
    // dereferenced.
    if (shape != nullptr) {
        (void)shape->records.size();
    }
}

inline void MakeShapeRecords(const swftk::CZR_SwfGlyphList& glyphs) {
    for (const auto& shape : glyphs) {
        MakeShapeRecords(shape.get());
    }
}

inline void MakeEveryRecord(swftk::CZR_SwfTag& tag) {
    using namespace swftk;
    if (auto* list = dynamic_cast<CZR_SwfDoAction*>(&tag)) {
        (void)list->records.size();
    } else if (auto* init = dynamic_cast<CZR_SwfDoInitAction*>(&tag)) {
        (void)init->records.size();
    } else if (auto* shape = dynamic_cast<CZR_SwfDefineShape*>(&tag)) {
        MakeShapeRecords(shape->shape.get());
    } else if (auto* morph = dynamic_cast<CZR_SwfDefineMorphShape*>(&tag)) {
        MakeShapeRecords(morph->startEdges.get());
        MakeShapeRecords(morph->endEdges.get());
    } else if (auto* font = dynamic_cast<CZR_SwfDefineFont*>(&tag)) {
        MakeShapeRecords(font->glyphs);
    } else if (auto* font2 = dynamic_cast<CZR_SwfDefineFont2*>(&tag)) {
        MakeShapeRecords(font2->glyphs);
    } else if (auto* place = dynamic_cast<CZR_SwfPlaceObject2*>(&tag)) {
        for (const auto& action : place->clipActions) {
            // A clip action with no action list has nothing to make and is skipped.
            if (action->actions) {
                (void)action->actions->records.size();
            }
        }
    } else if (auto* button = dynamic_cast<CZR_SwfDefineButton*>(&tag)) {
        for (const auto& list : button->actionLists) {
            (void)list->records.size();
        }
    } else if (auto* sprite = dynamic_cast<CZR_SwfDefineSprite*>(&tag)) {
        // Nested tags go through the same dispatch, so sprites inside sprites are reached to any
        // depth.
        for (const auto& nested : sprite->tags) {
            MakeEveryRecord(*nested);
        }
    }
}

} // namespace zr::fuzz
