// Parse throughput of the tag reader on movies made of the toolkit's tags, beside a plain walk
// over the same movies' record headers and beside the npm package swf-parser parsing the same
// files (run with node; its own timing excludes start-up). Goals: at least 10 times the
// package's throughput, and within 3 times of the header walk. The raw scan (every record kept
// as its body bytes) shows what copying the bodies alone costs; reading and then asking for every
// tag shows what making the tags kept as bytes adds.
//
// Command modes, for whole-process comparisons:
//   zr_swfparse_bench --write-movies DIR     writes the movies as DIR/<name>.swf
//   zr_swfparse_bench --parse REPEAT FILE... reads every tag of each file REPEAT times
//   zr_swfparse_bench --rewrite REPEAT FILE... reads each file's tags from a shared block and
//                                             writes the movie back in memory, REPEAT times
#include "BenchMovies.h"

#include "swftk/ZR_SwfActionRecords.h"
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfBitmap.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfSound.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace swftk;

using swfbench::Bytes;
using swfbench::Movie;

namespace {

template <class T, class... Args> std::unique_ptr<CZR_SwfActionRecord> Action(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}

std::unique_ptr<CZR_SwfMatrix> Matrix(int i, bool scaled) {
    auto matrix = std::make_unique<CZR_SwfMatrix>();
    matrix->translateX = 20 * (i % 400);
    matrix->translateY = -15 * (i % 300);
    if (scaled) {
        matrix->hasScale = true;
        matrix->scaleX = 0x10000 + 97 * i;
        matrix->scaleY = 0x8000;
    }
    return matrix;
}

// A frame script: pool, pushes, target, branch and jumps, as compiled frame code looks. Its
// names are paths from the root unless `relative`.
void AddScript(CZR_SwfDoAction& list, int i, int repeat, bool relative = false) {
    const std::string clip = relative ? "clip" : "/clip";
    auto pool =
        std::make_unique<CZR_SwfActionConstantPool>(std::string(relative ? "this" : "_root"));
    pool->AddString(clip, 9);
    pool->AddString("score", 9);
    list.AddRecord(std::move(pool));
    for (int r = 0; r < repeat; ++r) {
        auto push = std::make_unique<CZR_SwfActionPush>(clip);
        push->AddInteger(i + r, CZR_SwfActionPush::kEnd);
        push->AddDouble(1.5 * r, CZR_SwfActionPush::kEnd);
        push->AddConstant8(2, CZR_SwfActionPush::kEnd);
        list.AddRecord(std::move(push));
        list.AddRecord(Action<CZR_SwfActionUnknown>(std::uint8_t(0x1C)));
        list.AddRecord(Action<CZR_SwfActionBranchIfTrue>());
        auto target = std::make_unique<CZR_SwfActionSetTarget>();
        target->target = clip;
        list.AddRecord(std::move(target));
        list.AddRecord(Action<CZR_SwfActionGotoFrame>(std::uint16_t(i % 7)));
        list.AddRecord(Action<CZR_SwfActionSetTarget>());
        list.EndBranch();
        list.AddRecord(Action<CZR_SwfActionGotoFrame2>(std::uint8_t(1)));
        list.AddRecord(Action<CZR_SwfActionGetUrl2>(std::uint8_t(0x40)));
    }
    list.AddRecord(Action<CZR_SwfActionUnknown>(std::uint8_t(0x07)));
}

Bytes Finish(CZR_SwfBitBuffer& body, int frames) {
    Bytes movie = {'F',
                   'W',
                   'S',
                   8,
                   0,
                   0,
                   0,
                   0,
                   0x78,
                   0x00,
                   0x05,
                   0x5F,
                   0x00,
                   0x00,
                   0x0F,
                   0xA0,
                   0x00,
                   0x00,
                   0x18,
                   std::uint8_t(frames),
                   std::uint8_t(frames >> 8)};
    const Bytes& tags = body.GetData();
    movie.insert(movie.end(), tags.begin(), tags.end());
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i) {
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return movie;
}

void Put(CZR_SwfBitBuffer& body, CZR_SwfTag& tag) {
    tag.Write(body);
}

// A long timeline: placements, removals, labels, a short script and a frame end per frame.
Movie Timeline() {
    constexpr int kFrames = 3000;
    CZR_SwfBitBuffer body(8);
    CZR_SwfSetBackgroundColor background(0x336699u);
    Put(body, background);
    CZR_SwfExportAssets exports;
    for (int i = 0; i < 10; ++i) {
        exports.InsertAsset(
            std::make_unique<CZR_SwfAsset>(i + 1, ("Symbol" + std::to_string(i)).c_str()), 99);
    }
    Put(body, exports);
    CZR_SwfDoInitAction init;
    init.spriteId = 1;
    for (int i = 0; i < 30; ++i) {
        init.AddRecord(Action<CZR_SwfActionPush>(std::string("init") + std::to_string(i)));
        init.AddRecord(Action<CZR_SwfActionUnknown>(std::uint8_t(0x1D)));
    }
    Put(body, init);
    for (int i = 0; i < kFrames; ++i) {
        CZR_SwfPlaceObject2 place;
        place.depth = static_cast<std::uint16_t>(i % 20 + 1);
        place.SetCharacterId(static_cast<std::uint16_t>(i % 50 + 1));
        place.SetMatrix(Matrix(i, false));
        if (i % 5 == 0) {
            place.SetName("clip" + std::to_string(i));
        }
        if (i % 50 == 0) {
            auto load = std::make_unique<CZR_SwfClipAction>(0x01);
            load->AddRecord(Action<CZR_SwfActionUnknown>(std::uint8_t(0x07)));
            place.AddClipAction(std::move(load));
            auto press = std::make_unique<CZR_SwfClipAction>(CZR_SwfClipAction::kKeyPress);
            press->keyCode = 13;
            press->AddRecord(Action<CZR_SwfActionGotoFrame>(std::uint16_t(1)));
            place.AddClipAction(std::move(press));
        }
        Put(body, place);
        CZR_SwfPlaceObject2 move;
        move.depth = static_cast<std::uint16_t>((i + 7) % 20 + 1);
        move.isMove = true;
        move.SetMatrix(Matrix(i, true));
        Put(body, move);
        CZR_SwfRemoveObject2 remove(static_cast<std::uint16_t>((i + 13) % 20 + 1));
        Put(body, remove);
        if (i % 10 == 0) {
            CZR_SwfFrameLabel label(("frame" + std::to_string(i)).c_str());
            Put(body, label);
        }
        CZR_SwfDoAction script;
        AddScript(script, i, 1);
        Put(body, script);
        CZR_SwfShowFrame show;
        Put(body, show);
    }
    CZR_SwfEnd end;
    Put(body, end);
    return {"timeline", Finish(body, kFrames)};
}

// Script-heavy without a path from the root, as most movies are: many frame scripts whose every
// string is a relative name.
Movie RelativeScripts() {
    constexpr int kFrames = 200;
    CZR_SwfBitBuffer body(8);
    for (int i = 0; i < kFrames; ++i) {
        CZR_SwfDoAction script;
        AddScript(script, i, 100, true);
        Put(body, script);
        CZR_SwfShowFrame show;
        Put(body, show);
    }
    CZR_SwfEnd end;
    Put(body, end);
    return {"relative-scripts", Finish(body, kFrames)};
}

// Fewer frames with long scripts.
Movie Scripted() {
    constexpr int kFrames = 300;
    CZR_SwfBitBuffer body(8);
    CZR_SwfEnableDebugger2 debugger;
    debugger.password = "$1$ab$0123456789abcdef";
    Put(body, debugger);
    for (int i = 0; i < kFrames; ++i) {
        CZR_SwfDoAction script;
        AddScript(script, i, 40);
        Put(body, script);
        CZR_SwfShowFrame show;
        Put(body, show);
    }
    CZR_SwfEnd end;
    Put(body, end);
    return {"scripted", Finish(body, kFrames)};
}

// Curves and lines inserted before the shape's end record; every delta fits the 17 bits an
// edge holds.
void AddEdges(CZR_SwfShape& shape, int count, int seed) {
    auto at = shape.records.end() - (shape.records.empty() ? 0 : 1);
    for (int e = 0; e < count; ++e) {
        const int d = (seed * 37 + e * 101) % 4000 - 2000;
        if (e % 3 == 0) {
            at = shape.records.insert(
                at, std::make_unique<CZR_SwfStraightEdgeShapeRecord>(d, -d / 2, kSwfLineGeneral));
        } else {
            const int bend = e % 8000;
            at = shape.records.insert(
                at, std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(d, bend * 7, -d / 3, 40 - bend));
        }
        ++at;
    }
}

std::unique_ptr<CZR_SwfFillStyle> SolidFill(int i, bool alpha) {
    auto fill = std::make_unique<CZR_SwfFillStyle>(alpha);
    fill->color = CZR_SwfColorAlpha(std::uint8_t(i), 20, 30, 200);
    return fill;
}

// Glyphs of `edges` edges each, with their codes from firstCode, advances and bounds.
void AddGlyphs(CZR_SwfDefineFont2& font, int count, int edges, int seed, int firstCode) {
    font.codesAreUnicode = true;
    for (int g = 0; g < count; ++g) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        glyph->SetStyleBits(1, 0);
        glyph->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
        AddEdges(*glyph, edges, seed + g);
        font.glyphs.push_back(std::move(glyph));
        font.outputCodes.push_back(static_cast<std::uint16_t>(firstCode + g));
        font.advances.push_back(static_cast<std::int16_t>(500 + g));
        font.boundsTable.emplace_back(0, -800, 500, 200);
    }
}

// Definitions: shapes with styles and edges, morph shapes, fonts with glyphs, static and edit
// texts.
Movie Library() {
    constexpr int kGroups = 400;
    CZR_SwfBitBuffer body(8);
    for (int i = 0; i < kGroups; ++i) {
        const auto id = static_cast<std::uint16_t>(i * 6 + 1);
        CZR_SwfDefineShape3 shape;
        shape.SetCharacterId(id);
        shape.CreateCircle(0, 0, 200 + i, SolidFill(i, true),
                           std::make_unique<CZR_SwfLineStyle>(20, nullptr, true));
        AddEdges(*shape.shape, 24, i);
        Put(body, shape);

        CZR_SwfDefineShape2 box;
        box.SetCharacterId(static_cast<std::uint16_t>(id + 1));
        auto gradient = std::make_unique<CZR_SwfFillStyle>(false);
        gradient->type = kSwfFillLinearGradient;
        gradient->matrix = Matrix(i, true);
        gradient->gradient = std::make_unique<CZR_SwfGradient>();
        gradient->gradient->SetDefault();
        box.CreateRectangle(-100, -100, 200 + i, 300, std::move(gradient), nullptr);
        Put(body, box);

        CZR_SwfDefineMorphShape morph;
        morph.SetCharacterId(static_cast<std::uint16_t>(id + 2));
        auto from = std::make_unique<CZR_SwfMorphFillStyle>();
        from->startColor = std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 255);
        from->endColor = std::make_unique<CZR_SwfColorAlpha>(4, 5, 6, 128);
        morph.SetRectangle(0, 0, 100, 100 + i, std::move(from), nullptr, true);
        morph.SetRectangle(50, 50, 300, 20, nullptr, nullptr, false);
        Put(body, morph);

        CZR_SwfDefineFont2 font("Bench", static_cast<std::uint16_t>(id + 3),
                                kSwfFontHasLayout | kSwfFontWideCodes);
        AddGlyphs(font, 20, 8, i, 'A');
        Put(body, font);

        CZR_SwfDefineText text(static_cast<std::uint16_t>(id + 4),
                               std::make_unique<CZR_SwfRect>(0, 0, 4000, 400), Matrix(i, false), 0,
                               0);
        auto style = std::make_unique<CZR_SwfTextStyleChangeRecord>();
        style->SetFontId(static_cast<std::uint16_t>(id + 3));
        style->SetTextHeight(240);
        style->SetColor(std::make_unique<CZR_SwfColor>(0, 0, 0));
        style->SetXOffset(20);
        text.records.push_back(std::move(style));
        auto glyphs = std::make_unique<CZR_SwfTextGlyphRecord>(20, true);
        for (int g = 0; g < 20; ++g) {
            glyphs->entries.push_back({static_cast<std::uint32_t>(g), 480 + g});
        }
        text.records.push_back(std::move(glyphs));
        Put(body, text);

        CZR_SwfDefineEditText edit;
        edit.Set(static_cast<std::uint16_t>(id + 5),
                 std::make_unique<CZR_SwfColorAlpha>(0, 0, 0, 255), "field" + std::to_string(i));
        edit.bounds = std::make_unique<CZR_SwfRect>(0, 0, 2000, 300);
        edit.fontId = static_cast<std::uint16_t>(id + 3);
        edit.flags |= kSwfEditHasFont | kSwfEditHasText;
        edit.initialText = "value " + std::to_string(i);
        Put(body, edit);

        if (i % 10 == 9) {
            CZR_SwfShowFrame show;
            Put(body, show);
        }
    }
    CZR_SwfEnd end;
    Put(body, end);
    return {"library", Finish(body, kGroups / 10)};
}

// One shape of a heavy tessellation: about 447 KB of edges in a single DefineShape3.
Movie LargeShape() {
    CZR_SwfBitBuffer body(8);
    CZR_SwfSetBackgroundColor background(0xFFFFFFu);
    Put(body, background);
    CZR_SwfDefineShape3 shape;
    shape.SetCharacterId(1);
    shape.CreateCircle(0, 0, 4000, SolidFill(7, true),
                       std::make_unique<CZR_SwfLineStyle>(20, nullptr, true));
    AddEdges(*shape.shape, 64000, 11);
    Put(body, shape);
    CZR_SwfPlaceObject2 place;
    place.depth = 1;
    place.SetCharacterId(1);
    Put(body, place);
    CZR_SwfShowFrame show;
    Put(body, show);
    CZR_SwfEnd end;
    Put(body, end);
    return {"large-shape", Finish(body, 1)};
}

// A heavy tessellation: shapes of many small triangles, each painted with a solid fill of its
// own from its shape's style array (18,009 solid fills in all).
Movie Tessellated() {
    constexpr int kShapes = 9;
    constexpr int kTriangles = 2000;
    CZR_SwfBitBuffer body(8);
    for (int s = 0; s < kShapes; ++s) {
        CZR_SwfDefineShape3 tag;
        tag.SetCharacterId(static_cast<std::uint16_t>(s + 1));
        tag.CreateRectangle(0, 0, 4000, 4000, SolidFill(s, true), nullptr);
        CZR_SwfShapeWithStyle& shape = *tag.shape;
        auto at = shape.records.end() - 1;
        for (int t = 0; t < kTriangles; ++t) {
            shape.fillStyles->Add(SolidFill(t, true));
            auto pick = std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleFill0, &shape);
            pick->fillStyle0 = static_cast<std::uint16_t>(t + 2);
            at = shape.records.insert(at, std::move(pick)) + 1;
            const int d = (s * 31 + t * 17) % 200 + 20;
            at = shape.records.insert(
                     at, std::make_unique<CZR_SwfStraightEdgeShapeRecord>(d, 0, kSwfLineGeneral)) +
                 1;
            at = shape.records.insert(
                     at, std::make_unique<CZR_SwfStraightEdgeShapeRecord>(-d, d, kSwfLineGeneral)) +
                 1;
        }
        Put(body, tag);
    }
    CZR_SwfShowFrame show;
    Put(body, show);
    CZR_SwfEnd end;
    Put(body, end);
    return {"tessellated", Finish(body, 1)};
}

// Script-heavy: a few frames whose scripts are each far larger than a frame script, one of
// them an init script.
Movie LongScripts() {
    constexpr int kFrames = 4;
    CZR_SwfBitBuffer body(8);
    CZR_SwfDoInitAction init;
    init.spriteId = 1;
    for (int i = 0; i < 3000; ++i) {
        init.AddRecord(Action<CZR_SwfActionPush>(std::string("init") + std::to_string(i)));
        init.AddRecord(Action<CZR_SwfActionUnknown>(std::uint8_t(0x1D)));
    }
    Put(body, init);
    for (int i = 0; i < kFrames; ++i) {
        CZR_SwfDoAction script;
        AddScript(script, i, 1500);
        Put(body, script);
        CZR_SwfShowFrame show;
        Put(body, show);
    }
    CZR_SwfEnd end;
    Put(body, end);
    return {"long-scripts", Finish(body, kFrames)};
}

// One action of compiled code, drawn from `pick` (0 to 15): mostly pushes of pool entries,
// registers and numbers, variable and member access, and now and then a branch.
std::unique_ptr<CZR_SwfActionRecord> CompiledAction(unsigned pick, int n) {
    using Value = CZR_SwfPushValue;
    switch (pick) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return Action<CZR_SwfActionPush>(std::uint32_t(n % 3), std::uint8_t(Value::kConstant8));
    case 5:
        return Action<CZR_SwfActionPush>(std::uint32_t(n % 4), std::uint8_t(Value::kRegister));
    case 6:
        return Action<CZR_SwfActionPush>(std::int32_t(n));
    case 7:
        return Action<CZR_SwfActionPush>(std::string("length"));
    case 8:
    case 9:
        return Action<CZR_SwfActionUnknown>(std::uint8_t(0x1C));
    case 10:
        return Action<CZR_SwfActionUnknown>(std::uint8_t(0x4F));
    case 11:
        return Action<CZR_SwfActionUnknown>(std::uint8_t(0x4E));
    case 12:
        return Action<CZR_SwfActionUnknown>(std::uint8_t(n % 2 == 0 ? 0x12 : 0x17));
    case 13:
        return Action<CZR_SwfActionUnknown>(std::uint8_t(0x52));
    case 14:
        return Action<CZR_SwfActionBranchIfTrue>();
    default:
        return Action<CZR_SwfActionBranchAlways>();
    }
}

// Script-heavy as compiled code is: one DoAction of about 180 KB holding about 45,000 short
// actions in no fixed order, its branches each over a few actions.
Movie OneLongScript() {
    constexpr int kActions = 44500;
    CZR_SwfBitBuffer body(8);
    CZR_SwfDoAction script;
    auto pool = std::make_unique<CZR_SwfActionConstantPool>(std::string("this"));
    pool->AddString("item", 9);
    pool->AddString("count", 9);
    script.AddRecord(std::move(pool));
    std::uint32_t seed = 12345;
    int branchEnd = -1;
    for (int n = 0; n < kActions; ++n) {
        seed = seed * 1103515245u + 12345u;
        unsigned pick = (seed >> 16) % 16;
        if (pick >= 14 && branchEnd >= 0) {
            pick = 8;
        }
        script.AddRecord(CompiledAction(pick, n));
        if (pick >= 14) {
            branchEnd = n + 1 + int(seed >> 28) % 6;
        } else if (n == branchEnd) {
            script.EndBranch();
            branchEnd = -1;
        }
    }
    if (branchEnd >= 0) {
        script.EndBranch();
    }
    Put(body, script);
    CZR_SwfShowFrame show;
    Put(body, show);
    CZR_SwfEnd end;
    Put(body, end);
    return {"one-long-script", Finish(body, 1)};
}

// Small records in bulk: sprites of a thousand frames each (a placement with a filter list,
// then frame ends) and fonts of 200 glyphs, each tag under the size a tag list keeps as bytes.
Movie SpritesAndFonts() {
    CZR_SwfBitBuffer body(8);
    for (int i = 0; i < 30; ++i) {
        CZR_SwfDefineSprite sprite(static_cast<std::uint16_t>(i + 1), 0);
        auto place = std::make_unique<CZR_SwfPlaceObject2>();
        place->depth = 1;
        place->SetCharacterId(static_cast<std::uint16_t>(100 + i));
        (void)sprite.AddTag(std::move(place));
        sprite.AddShowFrames(1000);
        Put(body, sprite);
    }
    for (int i = 0; i < 8; ++i) {
        CZR_SwfDefineFont2 font("Bulk", static_cast<std::uint16_t>(200 + i),
                                kSwfFontHasLayout | kSwfFontWideCodes);
        AddGlyphs(font, 200, 6, i, 0x100);
        Put(body, font);
    }
    CZR_SwfShowFrame show;
    Put(body, show);
    CZR_SwfEnd end;
    Put(body, end);
    return {"sprites-and-fonts", Finish(body, 1)};
}

// Large blocks: a binary data block, a lossless bitmap and a sound of 1 MiB each.
Movie LargeBlocks() {
    CZR_SwfBitBuffer body(8);
    const Bytes payload(1u << 20, 0xA5);
    CZR_SwfTagUnknown binary(87, static_cast<std::uint32_t>(payload.size()));
    binary.body = payload;
    Put(body, binary);
    CZR_SwfDefineBitsLossless bitmap(5);
    bitmap.SetCharacterId(2);
    bitmap.SetData(payload.data(), payload.size());
    Put(body, bitmap);
    CZR_SwfDefineSound sound(3, 0x2E, 44100);
    sound.SetData(payload.data(), payload.size(), false);
    Put(body, sound);
    CZR_SwfShowFrame show;
    Put(body, show);
    CZR_SwfEnd end;
    Put(body, end);
    return {"large-blocks", Finish(body, 1)};
}

const std::vector<Movie>& Movies() {
    return swfbench::SyntheticMovies();
}

std::int64_t TotalBytes() {
    std::int64_t total = 0;
    for (const Movie& movie : Movies()) {
        total += static_cast<std::int64_t>(movie.bytes.size());
    }
    return total;
}

std::size_t ReadAll(const Bytes& bytes) {
    CZR_SwfReader reader;
    if (!reader.OpenMemory(bytes.data(), bytes.size(), true, 0, true)) {
        std::abort();
    }
    return reader.tags.size();
}

// Loads the movie and steps over every record header, as the tag reader positions itself.
std::size_t WalkHeaders(const Bytes& bytes) {
    CZR_SwfReader reader;
    if (!reader.OpenMemory(bytes.data(), bytes.size(), true, 0, false)) {
        std::abort();
    }
    std::size_t records = 0;
    for (;;) {
        const std::uint16_t word = reader.ReadUI16();
        std::uint32_t length = word & 0x3F;
        if (length == 0x3F) {
            length = reader.ReadUI32();
        }
        ++records;
        if (word >> 6 == 0) {
            return records;
        }
        reader.Seek(reader.position + length);
    }
}

void BM_ReadTags(benchmark::State& state) {
    for (auto _ : state) {
        for (const Movie& movie : Movies()) {
            benchmark::DoNotOptimize(ReadAll(movie.bytes));
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond);

// Every tag asked for once the movie is read: what a caller walking the whole list pays, the
// tags kept as bytes made on first access.
std::size_t ReadAndMakeAll(const Bytes& bytes) {
    CZR_SwfReader reader;
    if (!reader.OpenMemory(bytes.data(), bytes.size(), true, 0, true)) {
        std::abort();
    }
    std::size_t made = 0;
    for (const auto& tag : reader.tags) {
        made += tag != nullptr ? 1 : 0;
    }
    return made;
}

void BM_ReadAndMakeTags(benchmark::State& state) {
    for (auto _ : state) {
        for (const Movie& movie : Movies()) {
            benchmark::DoNotOptimize(ReadAndMakeAll(movie.bytes));
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_ReadAndMakeTags)->Unit(benchmark::kMillisecond);

// Every record kept raw, its body copied: the reader's scan.
std::size_t ScanRaw(const Bytes& bytes) {
    CZR_SwfReader reader;
    if (!reader.OpenMemory(bytes.data(), bytes.size(), true, 0, false)) {
        std::abort();
    }
    reader.ScanTags();
    return reader.tags.size();
}

void BM_ScanTagsRaw(benchmark::State& state) {
    for (auto _ : state) {
        for (const Movie& movie : Movies()) {
            benchmark::DoNotOptimize(ScanRaw(movie.bytes));
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_ScanTagsRaw)->Unit(benchmark::kMillisecond);

void BM_WalkHeaders(benchmark::State& state) {
    for (auto _ : state) {
        for (const Movie& movie : Movies()) {
            benchmark::DoNotOptimize(WalkHeaders(movie.bytes));
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_WalkHeaders)->Unit(benchmark::kMillisecond);

fs::path WriteMovies(const fs::path& folder) {
    fs::create_directories(folder);
    for (const Movie& movie : Movies()) {
        std::ofstream(folder / (movie.name + ".swf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.bytes.data()),
                   static_cast<std::streamsize>(movie.bytes.size()));
    }
    return folder;
}

// One node run per iteration: the package parses every movie a few times and reports the mean
// time of one pass, which is what the iteration counts.
void BM_SwfParserPackage(benchmark::State& state) {
    const std::string scripts = ZR_SWFPARSE_SCRIPTS;
    const std::string npm = ZR_SWFPARSE_NPM;
    const std::string install = "bash '" + scripts + "/install_swf_parser.sh' '" + npm + "'";
    if (std::system(install.c_str()) != 0) {
        state.SkipWithError("the npm package could not be installed");
        return;
    }
    const fs::path folder = WriteMovies(fs::path(npm) / "movies");
    std::string command = "node '" + scripts + "/swf_parser_run.mjs' '" + npm + "/node_modules' 5";
    for (const Movie& movie : Movies()) {
        command += " '" + (folder / (movie.name + ".swf")).string() + "'";
    }
    for (auto _ : state) {
        std::FILE* output = popen(command.c_str(), "r");
        double nanoseconds = 0;
        const bool read = output != nullptr && std::fscanf(output, "%lf", &nanoseconds) == 1;
        if (output == nullptr || pclose(output) != 0 || !read) {
            state.SkipWithError("the package did not parse the movies");
            return;
        }
        state.SetIterationTime(nanoseconds * 1e-9);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_SwfParserPackage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int ParseFiles(int repeat, char** files, int count) {
    std::vector<Bytes> movies;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        movies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t tags = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const Bytes& movie : movies) {
            tags += ReadAll(movie);
        }
    }
    std::cout << tags << "\n";
    return 0;
}

int RewriteFiles(int repeat, char** files, int count) {
    std::vector<std::shared_ptr<const Bytes>> movies;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        movies.push_back(std::make_shared<const Bytes>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>()));
    }
    std::size_t written = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const auto& movie : movies) {
            CZR_SwfReader reader;
            if (!reader.OpenShared(movie, true, 0, true)) {
                std::abort();
            }
            CZR_SwfBitBuffer out(reader.header.version);
            written += static_cast<std::size_t>(reader.WriteTo(out));
        }
    }
    std::cout << written << "\n";
    return 0;
}

} // namespace

const std::vector<Movie>& swfbench::SyntheticMovies() {
    static const std::vector<Movie> movies = {
        Timeline(),    Scripted(),        Library(),     LargeShape(),    Tessellated(),
        LongScripts(), RelativeScripts(), LargeBlocks(), OneLongScript(), SpritesAndFonts()};
    return movies;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--write-movies" && argc == 3) {
        WriteMovies(argv[2]);
        return 0;
    }
    if (mode == "--parse" && argc > 3) {
        return ParseFiles(std::atoi(argv[2]), argv + 3, argc - 3);
    }
    if (mode == "--rewrite" && argc > 3) {
        return RewriteFiles(std::atoi(argv[2]), argv + 3, argc - 3);
    }
    benchmark::Initialize(&argc, argv);
    swfbench::RegisterEachMovieBenchmarks();
    swfbench::RegisterBigRecordBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
