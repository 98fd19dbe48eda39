#pragma once

// The gaps of one row of a pixel mask, found a word at a time: the clear runs that have set pixels
// on both sides. A fine mask has thousands of them in a row; shifting and masking whole words
// counts them by width, or picks out those of at least a width, without visiting each edge.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zr::tb {

class RowGaps {
public:
    // Gaps narrower than this are counted word by word; wider ones one at a time.
    static constexpr int kCountedWidths = 8;

    // Takes a row: pixel x is bit x % 64 of word x / 64, bits past the row clear. The row's words
    // must outlive their use here; the scratch words are kept for the next row.
    void Reset(std::span<const uint64_t> row);

    bool Empty() const { return end_ == 0; }
    // The first set pixel and one past the last (both 0 for an empty row).
    int First() const { return first_; }
    int End() const { return end_; }
    // How many runs of set pixels the row has.
    size_t Runs() const;

    // Of each width below kCountedWidths, how many gaps have it (index 0 unused), and the widths
    // of the other gaps, left to right.
    struct Widths {
        uint64_t counted[kCountedWidths] = {};
        std::vector<int> wider;
    };
    void CountWidths(Widths* out);

    // The starts of the gaps of exactly `width` pixels, and of those wider, as bits of the row's
    // words.
    void StartsOfGaps(int64_t width, std::vector<uint64_t>* exactly, std::vector<uint64_t>* wider);
    // The end of the gap that starts at `start`: the next set pixel.
    int GapEnd(int start) const;

private:
    // Few gaps for the words they lie in: each is measured on its own, as shifting whole words
    // would cost more.
    bool Sparse() const { return gaps_ <= kSparseGapsPerWord * (high_ - low_); }
    static constexpr size_t kSparseGapsPerWord = 4;
    // Calls each(start, width) for every gap, left to right.
    template <class Each> void EachGap(Each each) const;
    // dst[i] &= bits of src `shift` pixels further right, for the words the row's runs cover.
    void AndShifted(uint64_t* dst, const uint64_t* src, size_t shift) const;

    std::span<const uint64_t> row_;
    int first_ = 0;
    int end_ = 0;
    size_t low_ = 0;  // the first word the runs cover
    size_t high_ = 0; // one past the last
    size_t gaps_ = 0;
    std::vector<uint64_t> clear_;  // the clear pixels between First and End
    std::vector<uint64_t> starts_; // the gaps' first pixels
    std::vector<uint64_t> runs_;   // scratch: where so many clear pixels follow
    std::vector<uint64_t> power_;  // scratch: the same for a power of two
};

} // namespace zr::tb
