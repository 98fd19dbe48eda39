#pragma once

// What the programs of this folder share: the movies they read and the heap counter.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace swfbench {

using Bytes = std::vector<std::uint8_t>;

struct Movie {
    std::string name;
    Bytes bytes;
};

// Movies made of the toolkit's tags: a long timeline, frame scripts, a library of definitions,
// one shape of a heavy tessellation, shapes of many triangles each painted with a solid fill of
// its own, a few very long scripts, one script of about 45,000 short actions, many scripts
// without a path from the root, blocks of 1 MiB (binary data, a bitmap, a sound), and sprites of
// many frames beside fonts of many glyphs.
const std::vector<Movie>& SyntheticMovies();
// The repository's corpus movies in their uncompressed form (LZMA movies are not read).
const std::vector<Movie>& CorpusMovies();
// The most bytes the work held on the heap at once, counted over every allocation.
std::int64_t HeapPeakOf(const std::function<void()>& work);
// The folder of the reference parser's node modules, installed on first use; empty when it
// cannot be installed.
std::string PackageModules();
// One benchmark per movie beside the reference parser, then the worst of them.
void RegisterEachMovieBenchmarks();
// The heap peak of reading movies of one big shape, morph shape or font.
void RegisterBigRecordBenchmarks();

} // namespace swfbench
