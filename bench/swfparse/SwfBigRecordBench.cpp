// The heap that reading a movie of one big shape, morph shape or font holds at its peak, per byte
// of the movie: records the toolkit would not write back as they were read (edges, bounds or
// codes wider than needed), so that the list keeps them as objects, beside records it writes
// back as read and the tessellation movie. Reported as `heap_per_movie_byte` (the movie's bytes
// are handed in shared, so the figure is what reading adds) and `heap_per_record_byte`.
#include "BenchMovies.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfShape.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace swftk;
using swfbench::Bytes;
using swfbench::Movie;

namespace {

// A RECT of 16-bit fields, wider than its values need.
void WideRect(CZR_SwfBitBuffer& out) {
    out.WriteBits(16, 5);
    for (const int value : {0, 4000, 0, 4000}) {
        out.WriteBits(static_cast<std::uint32_t>(value) & 0xFFFF, 16);
    }
    out.Align();
}

// Shape records: a move to the origin picking fill 1, then `edges` straight edges whose 16-bit
// fields hold values of a few bits, then the end record.
void WideEdges(CZR_SwfBitBuffer& out, int edges) {
    out.WriteBits(0x10, 8); // one fill bit, no line bits
    out.WriteBits(0x03, 6); // style change: fill 0, move to
    out.WriteBits(1, 5);
    out.WriteBits(0, 1);
    out.WriteBits(0, 1);
    out.WriteBits(1, 1);
    for (int e = 0; e < edges; ++e) {
        out.WriteBits(0x3, 2);
        out.WriteBits(14, 4);
        out.WriteBits(1, 1);
        out.WriteBits(static_cast<std::uint32_t>(e % 2 == 0 ? 10 : -10) & 0xFFFF, 16);
        out.WriteBits(static_cast<std::uint32_t>(e % 3 - 1) & 0xFFFF, 16);
    }
    out.WriteBits(0, 6);
    out.Align();
}

// The record of a code with a long header around the body.
void PutRecord(CZR_SwfBitBuffer& movie, int code, CZR_SwfBitBuffer& body) {
    const Bytes& bytes = body.GetData();
    movie.WriteUI16(static_cast<std::uint16_t>(code << 6 | 0x3F));
    movie.WriteUI32(static_cast<std::uint32_t>(bytes.size()));
    movie.AppendBytes(bytes);
}

Movie Finished(const std::string& name, CZR_SwfBitBuffer& movie) {
    CZR_SwfShowFrame show;
    show.Write(movie);
    CZR_SwfEnd end;
    end.Write(movie);
    Bytes bytes = {'F',  'W',  'S',  8,    0,    0,    0,    0,    0x78, 0x00, 0x05,
                   0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x18, 1,    0};
    const Bytes& tags = movie.GetData();
    bytes.insert(bytes.end(), tags.begin(), tags.end());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return {name, std::move(bytes)};
}

// A DefineShape of about `size` bytes.
Movie WideShape(const std::string& name, std::size_t size) {
    CZR_SwfBitBuffer body(8);
    body.WriteUI16(1);
    WideRect(body);
    body.WriteUI8(1); // one solid fill
    body.WriteUI8(0);
    body.WriteUI8(200);
    body.WriteUI8(20);
    body.WriteUI8(30);
    body.WriteUI8(0); // no line styles
    WideEdges(body, static_cast<int>(size * 8 / 39));
    CZR_SwfBitBuffer movie(8);
    PutRecord(movie, 2, body);
    return Finished(name, movie);
}

// A DefineMorphShape of about `size` bytes, its start and end edges alike.
Movie WideMorph(const std::string& name, std::size_t size) {
    const int edges = static_cast<int>(size * 4 / 39);
    CZR_SwfBitBuffer start(8);
    WideEdges(start, edges);
    CZR_SwfBitBuffer end(8);
    WideEdges(end, edges);
    CZR_SwfBitBuffer body(8);
    body.WriteUI16(1);
    WideRect(body);
    WideRect(body);
    // The offset counts from after itself to the end edges: the styles, then the start edges.
    const Bytes styles = {1, 0x00, 1, 2, 3, 255, 4, 5, 6, 128, 0};
    body.WriteUI32(static_cast<std::uint32_t>(styles.size() + start.GetData().size()));
    body.AppendBytes(styles);
    body.AppendBuffer(start);
    body.AppendBuffer(end);
    CZR_SwfBitBuffer movie(8);
    PutRecord(movie, 46, body);
    return Finished(name, movie);
}

// A DefineFont2 of `glyphs` glyphs written at `version`: at 5 its codes are narrow, which the
// movie (of version 8) writes wide; at 8 it writes back as read.
Movie Font(const std::string& name, int glyphs, std::uint8_t version) {
    CZR_SwfDefineFont2 font("Big", 1, kSwfFontHasLayout);
    for (int g = 0; g < glyphs; ++g) {
        auto glyph = std::make_unique<CZR_SwfShape>();
        glyph->SetStyleBits(1, 0);
        glyph->records.push_back(
            std::make_unique<CZR_SwfStraightEdgeShapeRecord>(100 + g % 50, -30, kSwfLineGeneral));
        glyph->records.push_back(std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(40, 90, -20, 7));
        glyph->records.push_back(
            std::make_unique<CZR_SwfStraightEdgeShapeRecord>(-140, -60, kSwfLineGeneral));
        glyph->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
        font.glyphs.push_back(std::move(glyph));
        font.outputCodes.push_back(static_cast<std::uint16_t>(g % 256));
        font.advances.push_back(static_cast<std::int16_t>(500 + g));
        font.boundsTable.emplace_back(0, -800, 500, 200);
    }
    CZR_SwfBitBuffer movie(version);
    font.Write(movie);
    return Finished(name, movie);
}

std::size_t ReadAllTags(const std::shared_ptr<const Bytes>& bytes) {
    CZR_SwfReader reader;
    if (!reader.OpenShared(bytes, true, 0, true)) {
        std::abort();
    }
    return reader.tags.size();
}

void BM_BigRecordReadPeak(benchmark::State& state, const Movie* movie) {
    const auto bytes = std::make_shared<const Bytes>(movie->bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAllTags(bytes));
    }
    const auto peak =
        double(swfbench::HeapPeakOf([&] { benchmark::DoNotOptimize(ReadAllTags(bytes)); }));
    // The movie's header and its two closing records are not the record's.
    const double record = double(movie->bytes.size() - 21 - 4);
    state.counters["bytes"] = double(movie->bytes.size());
    state.counters["heap_per_movie_byte"] = peak / double(movie->bytes.size());
    state.counters["heap_per_record_byte"] = peak / record;
}

const std::vector<Movie>& BigRecordMovies() {
    static const std::vector<Movie> movies = {
        WideShape("wide-shape-24k", 24000), WideShape("wide-shape-400k", 400000),
        WideMorph("wide-morph-24k", 24000), WideMorph("wide-morph-400k", 400000),
        Font("narrow-font", 2600, 5),       Font("font", 2600, 8),
    };
    return movies;
}

} // namespace

void swfbench::RegisterBigRecordBenchmarks() {
    for (const Movie& movie : BigRecordMovies()) {
        benchmark::RegisterBenchmark(("BM_BigRecordReadPeak/" + movie.name).c_str(),
                                     BM_BigRecordReadPeak, &movie)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Movie& movie : swfbench::SyntheticMovies()) {
        if (movie.name == "tessellated" || movie.name == "large-shape") {
            benchmark::RegisterBenchmark(("BM_BigRecordReadPeak/" + movie.name).c_str(),
                                         BM_BigRecordReadPeak, &movie)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
