#pragma once

// The sample projector copied into a bundle of one square window, plain or masked by a picture
// of its size: the start that bench/runtime times in its loop and bench/startup as a whole process.

#include <filesystem>

class CZR_VistrobeDataList;

namespace zr::bench {

// Mask pictures that make few to very many rectangles.
enum class Mask { None, Disc, Ring, RowStripes, ColumnStripes, Checker, Checker2, Checker8, Noise };

// Whether pixel (x, y) of a `side` x `side` mask of kind `mask` is dark, that is inside the window.
bool Dark(Mask mask, int x, int y, int side);

// Copies the projector bundle `sample` to `dest`, replacing what is there. False, with the reason
// on stderr, when it cannot.
bool CopySample(const std::filesystem::path& sample, const std::filesystem::path& dest);

// Writes `project` as the settings of the bundle `dest`. False, said on stderr, when it cannot.
bool WriteSettings(CZR_VistrobeDataList& project, const std::filesystem::path& dest);

// The sample copied to `dest` with one `side` x `side` window of the sample movie, masked by a
// picture of `mask` unless it is None.
bool MakeMaskedBundle(const std::filesystem::path& sample, const std::filesystem::path& dest,
                      int side, Mask mask);

} // namespace zr::bench
