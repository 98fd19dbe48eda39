/*
 * Analyses one row of a pixel mask held as 64-bit words. Reset finds the words holding set pixels,
 * builds a mask of the clear pixels between the first and last set pixel, and marks each gap's
 * first pixel. The other methods read those masks and the row itself. CountWidths and StartsOfGaps
 * either measure each gap alone or, when gaps are dense, AND shifted copies of the clear mask so
 * one word operation tests 64 starts. Reset must come first for each row.
 */
#include "platform/toolbox/RowGaps.h"

#include <algorithm>
#include <bit>

namespace zr::tb {

void RowGaps::Reset(std::span<const uint64_t> row) {
    row_ = row;
    first_ = end_ = 0;
    gaps_ = 0;
    const auto set = [](uint64_t word) { return word != 0; };
    const auto low = std::find_if(row.begin(), row.end(), set);
    if (low == row.end())
        return;
    const auto high = std::find_if(row.rbegin(), row.rend(), set).base();
    low_ = size_t(low - row.begin());
    high_ = size_t(high - row.begin());
    // Example: a one-word row 0b1011 (pixels 0, 1 and 3) gives first_ 0 and end_ 4, since that
    // word has 60 leading zeros.
    first_ = int(low_ * 64) + std::countr_zero(*low);
    end_ = int(high_ * 64) - std::countl_zero(*(high - 1));
    clear_.resize(row.size());
    starts_.resize(row.size());
    for (size_t i = low_; i < high_; ++i) {
        // Clear pixels outside [first_, end_) are masked off so edge runs never count as gaps; for
        // 0b1011 only pixel 2 stays.
        uint64_t clear = ~row[i];
        if (i == low_)
            clear &= ~uint64_t(0) << (first_ % 64);
        if (i + 1 == high_ && end_ % 64)
            clear &= (uint64_t(1) << (end_ % 64)) - 1;
        clear_[i] = clear;
        // A gap starts at a clear pixel whose left neighbour is set, with bit 0's neighbour taken
        // from bit 63 of the word before. For 0b1011 this is 0b10110, and the start is pixel 2.
        const uint64_t before = (row[i] << 1) | (i > low_ ? row[i - 1] >> 63 : 0);
        starts_[i] = clear & before;
        gaps_ += size_t(std::popcount(starts_[i]));
    }
}

template <class Each> void RowGaps::EachGap(Each each) const {
    for (size_t i = low_; i < high_; ++i) {
        for (uint64_t bits = starts_[i]; bits; bits &= bits - 1) {
            const int start = int(i * 64) + std::countr_zero(bits);
            each(start, GapEnd(start) - start);
        }
    }
}

size_t RowGaps::Runs() const {
    size_t runs = 0;
    uint64_t carry = 0;
    for (const uint64_t word : row_) {
        // A run starts at a set pixel whose left neighbour is clear: 0b1011 has starts at pixels 0
        // and 3, so two runs.
        runs += size_t(std::popcount(word & ~((word << 1) | carry)));
        carry = word >> 63;
    }
    return runs;
}

void RowGaps::AndShifted(uint64_t* dst, const uint64_t* src, size_t shift) const {
    const size_t words = shift / 64;
    const unsigned bits = unsigned(shift % 64);
    for (size_t i = low_; i < high_; ++i) {
        const size_t j = i + words;
        // Words from high_ on read as 0, so no run reaches past the last word with set pixels.
        const uint64_t near = j < high_ ? src[j] : 0;
        const uint64_t far = j + 1 < high_ ? src[j + 1] : 0;
        // With a whole-word shift only near is used, since shifting a 64-bit word by 64 is
        // undefined.
        dst[i] &= bits ? (near >> bits) | (far << (64 - bits)) : near;
    }
}

void RowGaps::CountWidths(Widths* out) {
    std::fill(std::begin(out->counted), std::end(out->counted), 0);
    out->wider.clear();
    if (Empty())
        return;
    if (Sparse()) {
        EachGap([out](int, int width) {
            if (width < kCountedWidths)
                ++out->counted[width];
            else
                out->wider.push_back(width);
        });
        return;
    }
    // runs_ holds where at least `width` clear pixels start.
    runs_.assign(clear_.begin(), clear_.end());
    const auto startsOfRuns = [&] {
        uint64_t count = 0;
        for (size_t i = low_; i < high_; ++i)
            count += uint64_t(std::popcount(starts_[i] & runs_[i]));
        return count;
    };
    uint64_t atLeast = startsOfRuns();
    // After the step for width, runs_ marks pixels followed by width+1 clear ones, so
    // counted[width] is the gaps of at least width minus those of at least width+1. For gaps of 1,
    // 1 and 3, atLeast goes 3, 1, 1, 0, so counted[1] is 2, counted[2] is 0 and counted[3] is 1.
    for (int width = 1; width < kCountedWidths && atLeast; ++width) {
        AndShifted(runs_.data(), clear_.data(), size_t(width));
        const uint64_t wider = startsOfRuns();
        out->counted[width] = atLeast - wider;
        atLeast = wider;
    }
    // The starts left are gaps of at least kCountedWidths, each measured by GapEnd.
    if (!atLeast)
        return;
    for (size_t i = low_; i < high_; ++i) {
        for (uint64_t bits = starts_[i] & runs_[i]; bits; bits &= bits - 1) {
            const int start = int(i * 64) + std::countr_zero(bits);
            out->wider.push_back(GapEnd(start) - start);
        }
    }
}

// Runs of `width` clear pixels are found by doubling: runs of 2p are runs of p followed by runs
// of p, and the width is made of the powers of two its bits name. Those followed by one more
// clear pixel are the wider gaps.
void RowGaps::StartsOfGaps(int64_t width, std::vector<uint64_t>* exactly,
                           std::vector<uint64_t>* wider) {
    exactly->assign(row_.size(), 0);
    wider->assign(row_.size(), 0);
    // A gap lies strictly between First and End, so none is end_ - first_ wide or wider.
    if (Empty() || width >= end_ - first_)
        return;
    // Every gap is wider than a width below 1.
    if (width < 1) {
        std::copy(starts_.begin() + ptrdiff_t(low_), starts_.begin() + ptrdiff_t(high_),
                  wider->begin() + ptrdiff_t(low_));
        return;
    }
    if (Sparse()) {
        EachGap([&](int start, int gapWidth) {
            if (gapWidth >= width)
                (gapWidth == width ? *exactly : *wider)[size_t(start) / 64] |= uint64_t(1)
                                                                               << (start % 64);
        });
        return;
    }
    // All ones so the first AND keeps what it is given. For width 5 (binary 101), runs_ takes
    // clear_ at offset 0, power_ doubles to runs of 2 and then 4, and runs_ takes the 4-runs at
    // offset 1.
    runs_.assign(row_.size(), ~uint64_t(0));
    power_.assign(clear_.begin(), clear_.end());
    size_t offset = 0;
    size_t power = 1;
    for (uint64_t rest = uint64_t(width);;) {
        if (rest & 1) {
            AndShifted(runs_.data(), power_.data(), offset);
            offset += power;
        }
        rest >>= 1;
        if (!rest)
            break;
        AndShifted(power_.data(), power_.data(), power);
        power *= 2;
    }
    // Starts followed by at least width clear pixels; the next step moves those with one more into
    // wider.
    for (size_t i = low_; i < high_; ++i)
        (*exactly)[i] = starts_[i] & runs_[i];
    AndShifted(runs_.data(), clear_.data(), size_t(width));
    for (size_t i = low_; i < high_; ++i) {
        (*wider)[i] = starts_[i] & runs_[i];
        (*exactly)[i] &= ~(*wider)[i];
    }
}

int RowGaps::GapEnd(int start) const {
    size_t i = size_t(start) / 64;
    uint64_t bits = row_[i] & (~uint64_t(0) << (start % 64));
    // The loop ends because a gap is always followed by a set pixel before End; start must be a
    // gap's clear pixel.
    while (!bits)
        bits = row_[++i];
    return int(i * 64) + std::countr_zero(bits);
}

} // namespace zr::tb
