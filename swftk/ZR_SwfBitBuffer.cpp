/*
 * Builds SWF output from bit fields and bytes in `data`, a pending byte and a list of pieces, or
 * compares that output, as it is written, with an expected byte span. Bit writes fill pendingByte
 * from its most significant bit, and FlushFullByte or Align moves it into `data`. Most byte writes
 * go through AppendRaw, which aligns first, and byteCount counts every completed byte.
 * AppendShared closes `data` into a piece of its own before it refers to an outside block, and
 * GetData, Pieces and SaveAtomically read the pieces back in order. Once CheckAgainst sets
 * checkAt, `data` is compared and let go whenever it reaches checkAt bytes, differing runs are
 * kept until splices set them, and MatchesChecked gives the result.
 */
#include "swftk/ZR_SwfBitBuffer.h"

#include "swftk/ZR_SwfObj.h"

#include "foundation/ZR_Files.h"

#include <algorithm>
#include <tuple>

namespace swftk {

void CZR_SwfBitBuffer::Clear() {
    data.clear();
    pieces.clear();
    pieceBytes = 0;
    pendingByte = 0;
    pendingBits = 0;
    byteCount = 0;
    expected = {};
    // SIZE_MAX in checkAt marks a buffer that is not checking, so the `data.size() >= checkAt`
    // tests in FlushFullByte and AppendRaw never fire.
    checkAt = SIZE_MAX;
    checked = 0;
    differing.clear();
    checkFailed = false;
}

namespace {

// More runs that differ than splices will set: the write is not the bytes checked.
constexpr std::size_t kDifferingRunsMax = 64;

} // namespace

void CZR_SwfBitBuffer::CheckAgainst(std::span<const std::uint8_t> bytes) {
    Clear();
    expected = bytes;
    // The expected bytes are only viewed, so the caller must keep them alive until MatchesChecked.
    checkAt = kSwfCheckedRunMax;
}

bool CZR_SwfBitBuffer::MatchesChecked() {
    // Align first, so that a pending partial byte is compared too.
    Align();
    CompareCompleted();
    // All three must hold: no overflow or size change, no run left unset or different, and exactly
    // as many bytes written as expected, so a shorter write fails.
    return !checkFailed && differing.empty() && checked == expected.size();
}

void CZR_SwfBitBuffer::CompareCompleted() {
    // `data` always starts at offset `checked` in a checking buffer, because each compare lets it
    // go and moves `checked` past it.
    Compare(data, checked);
    checked += data.size();
    data.clear();
}

// Notes the runs of `bytes`, written at `at`, that differ from the bytes expected there.
void CZR_SwfBitBuffer::Compare(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (checkFailed) {
        return;
    }
    // A write that runs past the end of the expected bytes can never match, so the whole check
    // fails rather than noting a run.
    if (at > expected.size() || expected.size() - at < bytes.size()) {
        checkFailed = true;
        return;
    }
    auto ours = bytes.begin();
    auto theirs = expected.begin() + static_cast<std::ptrdiff_t>(at);
    while (ours != bytes.end()) {
        // Skips the equal prefix. The inner loop then walks to the end of the differing run. For
        // example, expected "ABCD" and bytes "AXYD" at 0 give the run [1, 3).
        std::tie(ours, theirs) = std::mismatch(ours, bytes.end(), theirs);
        if (ours == bytes.end()) {
            break;
        }
        const std::size_t first = at + static_cast<std::size_t>(ours - bytes.begin());
        while (ours != bytes.end() && *ours != *theirs) {
            ++ours;
            ++theirs;
        }
        const std::size_t end = at + static_cast<std::size_t>(ours - bytes.begin());
        // A run that starts where the last one ended extends it, so byte-by-byte compares of one
        // stretch stay one run.
        if (!differing.empty() && differing.back().second == first) {
            differing.back().second = end;
        } else if (differing.size() < kDifferingRunsMax) {
            differing.emplace_back(first, end);
        } else {
            checkFailed = true;
            return;
        }
    }
}

std::size_t CZR_SwfBitBuffer::AppendUnset(std::size_t count) {
    Align();
    const std::size_t at = byteCount;
    // A buffer that is not checking stores zeros, to be overwritten later by Splice.
    if (checkAt == SIZE_MAX) {
        data.resize(data.size() + count);
        byteCount += count;
        return at;
    }
    // Not compared: they differ, unless a splice sets them.
    CompareCompleted();
    // Unset bytes are noted as a differing run, so MatchesChecked fails unless a later splice sets
    // them to the expected bytes.
    if (differing.size() == kDifferingRunsMax) {
        checkFailed = true;
    } else if (count != 0) {
        differing.emplace_back(checked, checked + count);
    }
    checked += count;
    byteCount += count;
    return at;
}

void CZR_SwfBitBuffer::AppendChecked(const std::uint8_t* bytes, std::size_t count) {
    // A short append joins `data` and is compared at once. AppendRaw only calls here once `data`
    // would reach checkAt.
    if (count < kSwfCheckedRunMax) {
        data.insert(data.end(), bytes, bytes + count);
        byteCount += count;
        CompareCompleted();
        return;
    }
    // A large block is compared where it lies, never copied.
    CompareCompleted();
    Compare(std::span(bytes, count), checked);
    checked += count;
    byteCount += count;
}

void CZR_SwfBitBuffer::SpliceChecked(std::size_t at, std::size_t count,
                                     std::span<const std::uint8_t> bytes) {
    CompareCompleted();
    // Only the already compared part can be spliced here. A size change would shift every later
    // expected offset, so it ends the match while byteCount still follows the new size.
    count = std::min(count, checked - at);
    if (count != bytes.size()) {
        checkFailed = true;
        byteCount = byteCount - count + bytes.size();
        return;
    }
    // What differed there is replaced; what differed around it stays.
    const std::size_t end = at + count;
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    // Each run is trimmed to what lies outside [at, end). For example, the run [2, 10) spliced at
    // 4 for 3 bytes leaves [2, 4) and [7, 10), and the new bytes are then compared again.
    for (const auto& [first, last] : differing) {
        if (last <= at || first >= end) {
            kept.emplace_back(first, last);
            continue;
        }
        if (first < at) {
            kept.emplace_back(first, at);
        }
        if (last > end) {
            kept.emplace_back(end, last);
        }
    }
    differing = std::move(kept);
    Compare(bytes, at);
}

void CZR_SwfBitBuffer::Adopt(std::vector<std::uint8_t> bytes) {
    Clear();
    data = std::move(bytes);
    byteCount = data.size();
}

std::vector<std::uint8_t> CZR_SwfBitBuffer::TakeData() {
    // Moves out of the reference GetData returns, which leaves `data` empty before Clear resets
    // the counters.
    std::vector<std::uint8_t> out = std::move(GetData());
    Clear();
    return out;
}

void CZR_SwfBitBuffer::Reserve(std::size_t bytes) {
    // A checking buffer holds one run at a time, whatever the writer expects to write.
    bytes = std::min(bytes, checkAt);
    bytes = bytes > pieceBytes ? bytes - pieceBytes : 0;
    // Grow geometrically so that writers reserving exact sizes in a loop stay linear; an empty
    // run copies nothing, so it takes what is asked.
    if (bytes > data.capacity()) {
        data.reserve(data.empty() ? bytes : std::max(bytes, data.capacity() * 2));
    }
}

std::vector<std::uint8_t>& CZR_SwfBitBuffer::GetData() {
    Align();
    if (pieces.empty()) {
        return data;
    }
    // The first run of the buffer's own grows in place: a writer that joins after each record
    // (the movie writer) so copies only what was added. It grows once, to the whole, and by at
    // least half of what it holds, so joins after each record stay linear.
    std::vector<std::uint8_t> whole;
    auto piece = pieces.begin();
    // A leading piece of the buffer's own is taken over, not copied, so its capacity is reused and
    // only later pieces and `data` are appended.
    if (!piece->holder) {
        whole = std::move(piece->own);
        ++piece;
    }
    const std::size_t total = pieceBytes + data.size();
    if (total > whole.capacity()) {
        // Grows by at least half of the capacity, so that repeated joins after small records stay
        // amortised linear.
        whole.reserve(std::max(total, whole.capacity() + whole.capacity() / 2));
    }
    for (; piece != pieces.end(); ++piece) {
        const auto bytes = piece->View();
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    whole.insert(whole.end(), data.begin(), data.end());
    data = std::move(whole);
    pieces.clear();
    pieceBytes = 0;
    return data;
}

std::vector<std::uint8_t> CZR_SwfBitBuffer::Joined() const {
    std::vector<std::uint8_t> whole;
    whole.reserve(pieceBytes + data.size());
    for (const Piece& piece : pieces) {
        const auto bytes = piece.View();
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    whole.insert(whole.end(), data.begin(), data.end());
    return whole;
}

std::vector<std::span<const std::uint8_t>> CZR_SwfBitBuffer::Pieces() {
    Align();
    std::vector<std::span<const std::uint8_t>> out;
    // One span per piece plus one for `data`, which is left out when empty.
    out.reserve(pieces.size() + 1);
    for (const Piece& piece : pieces) {
        out.push_back(piece.View());
    }
    if (!data.empty()) {
        out.emplace_back(data);
    }
    return out;
}

bool CZR_SwfBitBuffer::SaveAtomically(const CZR_Path& path, const ZR_FILEINFO* info, bool replace) {
    CZR_AtomicFileWriter writer;
    if (!writer.Open(path, info, replace)) {
        return false;
    }
    for (const auto piece : Pieces()) {
        // Stops at the first failed write. The temporary file is never committed, so the target is
        // not replaced.
        if (!writer.Write(piece.data(), piece.size())) {
            return false;
        }
    }
    return writer.Commit();
}

void CZR_SwfBitBuffer::AppendShared(std::shared_ptr<const void> holder,
                                    std::span<const std::uint8_t> bytes) {
    // Small blocks and checking buffers copy the bytes, which keeps a checking buffer free of
    // pieces.
    if (bytes.size() < kSwfSharedPieceMin || checkAt != SIZE_MAX) {
        AppendRaw(bytes.data(), bytes.size());
        return;
    }
    Align();
    if (!data.empty()) {
        pieceBytes += data.size();
        Piece& run = pieces.emplace_back();
        // The bytes written so far become a piece of their own so that output order is kept.
        // `data` is then reset to an empty vector to continue after the shared block.
        run.own = std::move(data);
        data = {};
    }
    pieces.push_back(Piece{{}, std::move(holder), bytes});
    pieceBytes += bytes.size();
    byteCount += bytes.size();
}

void CZR_SwfBitBuffer::Splice(std::size_t at, std::size_t count,
                              std::span<const std::uint8_t> bytes) {
    Align();
    // Offsets below `checked` were compared and let go, so only the checking path can handle them.
    if (at < checked) {
        SpliceChecked(at, count, bytes);
        return;
    }
    // The position falls inside pieces, so they are joined into `data`. After that, `first` is the
    // count of bytes let go by DropCompleted.
    if (at < byteCount - data.size()) {
        (void)GetData();
    }
    const std::size_t first = byteCount - data.size();
    // Positions in dropped bytes or past the end are ignored without changing anything.
    if (at < first || at - first > data.size()) {
        return;
    }
    const auto from = data.begin() + static_cast<std::ptrdiff_t>(at - first);
    count = std::min(count, static_cast<std::size_t>(data.end() - from));
    // Overwrites the common prefix, then erases the surplus old bytes or inserts the extra new
    // ones. Replacing 2 bytes with 4 copies 2, inserts 2 and grows byteCount by 2.
    const std::size_t common = std::min(count, bytes.size());
    std::copy_n(bytes.begin(), common, from);
    if (count > common) {
        data.erase(from + static_cast<std::ptrdiff_t>(common),
                   from + static_cast<std::ptrdiff_t>(count));
    } else {
        data.insert(from + static_cast<std::ptrdiff_t>(common),
                    bytes.begin() + static_cast<std::ptrdiff_t>(common), bytes.end());
    }
    byteCount = byteCount - count + bytes.size();
}

void CZR_SwfBitBuffer::AppendPiecesOf(const CZR_SwfBitBuffer& other) {
    for (const Piece& piece : other.pieces) {
        if (piece.holder) {
            AppendShared(piece.holder, piece.bytes);
        } else {
            // Only pieces are appended here; AppendBuffer adds the other buffer's `data` after
            // them.
            AppendRaw(piece.own.data(), piece.own.size());
        }
    }
}

void CZR_SwfBitBuffer::FlushFullByte() {
    // Flushes only when all 8 bits are filled. A full byte stays pending until the next write, so
    // the caller can still read 8 from GetPendingBits.
    if (pendingBits > 7) {
        data.push_back(static_cast<std::uint8_t>(pendingByte));
        ++byteCount;
        pendingByte = 0;
        pendingBits = 0;
        if (data.size() >= checkAt) {
            CompareCompleted();
        }
    }
}

void CZR_SwfBitBuffer::WriteBits(std::uint32_t value, int count) {
    while (count > 0) {
        FlushFullByte();
        // Takes as many of the value's remaining high bits as fit. With 6 bits pending and 0xB (4
        // bits), 10 fills the byte, it is flushed, and 11 starts the next one as 0xC0.
        const int room = 8 - pendingBits;
        const int take = count < room ? count : room;
        // Bits at index 32 and above of the value are zero.
        const int shift = count - take;
        // Guards the shift for counts above 32, where a shift of 32 or more is undefined and the
        // missing high bits are treated as zero.
        const std::uint32_t chunk = shift >= 32 ? 0u : (value >> shift) & ((1u << take) - 1u);
        pendingByte |= static_cast<int>(chunk << (room - take));
        pendingBits += take;
        count -= take;
    }
}

void CZR_SwfBitBuffer::Align() {
    if (pendingBits != 0) {
        data.push_back(static_cast<std::uint8_t>(pendingByte));
        ++byteCount;
        pendingByte = 0;
        pendingBits = 0;
    }
}

void CZR_SwfBitBuffer::AppendRaw(const std::uint8_t* bytes, std::size_t count) {
    Align();
    if (data.size() + count >= checkAt) {
        AppendChecked(bytes, count);
        return;
    }
    data.insert(data.end(), bytes, bytes + count);
    byteCount += count;
}

void CZR_SwfBitBuffer::WriteUI8(std::uint8_t value) {
    AppendRaw(&value, 1);
}

void CZR_SwfBitBuffer::WriteUI16(std::uint16_t value) {
    // Little-endian: 0x1234 is written as 34 12.
    const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    AppendRaw(bytes, 2);
}

void CZR_SwfBitBuffer::WriteSI16(std::int16_t value) {
    WriteUI16(static_cast<std::uint16_t>(value));
}

void CZR_SwfBitBuffer::WriteUI32(std::uint32_t value) {
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                                   std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    AppendRaw(bytes, 4);
}

std::size_t CZR_SwfBitBuffer::AppendBytes(const std::vector<std::uint8_t>& bytes) {
    AppendRaw(bytes.data(), bytes.size());
    return bytes.size();
}

void CZR_SwfBitBuffer::AppendBuffer(CZR_SwfBitBuffer& other) {
    if (&other == this) {
        // Copies first, because appending a vector to itself would read from storage that the
        // insert may reallocate.
        const std::vector<std::uint8_t> copy = GetData();
        AppendBytes(copy);
        return;
    }
    other.Align();
    AppendPiecesOf(other);
    AppendBytes(other.data);
}

void CZR_SwfBitBuffer::AppendBits(CZR_SwfBitBuffer& other) {
    const int bits = other.pendingBits;
    const int pending = other.pendingByte;
    // The count is taken before AppendBitsN aligns the other buffer, so it covers only the
    // completed bytes. The saved pending bits are then written separately as their top `bits`
    // bits. For example, 3 bits of 0xA0 become 0b101.
    AppendBitsN(other, std::uint64_t(other.byteCount) * 8);
    if (bits != 0) {
        WriteBits(static_cast<std::uint32_t>(pending) >> (8 - bits), bits);
    }
}

void CZR_SwfBitBuffer::AppendBitsN(CZR_SwfBitBuffer& other, std::uint64_t bitCount) {
    other.Align();
    // Bits land anywhere in a byte, so the other buffer is taken as one run.
    const bool joins = &other == this || !other.pieces.empty();
    const std::vector<std::uint8_t> joined = joins ? other.Joined() : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t>& source = joins ? joined : other.data;
    // Clamped to what is actually held, so bytes the other buffer let go are not read and
    // `source[whole]` stays in range.
    const std::uint64_t available = std::uint64_t(source.size()) * 8;
    if (bitCount > available) {
        bitCount = available;
    }
    const std::size_t whole = static_cast<std::size_t>(bitCount / 8);
    // Byte-aligned, or a full pending byte that AppendRaw's Align flushes, so the bytes can be
    // copied whole. Otherwise each byte is shifted in through WriteBits.
    if (pendingBits == 0 || pendingBits == 8) {
        AppendRaw(source.data(), whole);
    } else {
        for (std::size_t i = 0; i < whole; ++i) {
            WriteBits(source[i], 8);
        }
    }
    const int rest = static_cast<int>(bitCount % 8);
    if (rest != 0) {
        // The leftover bits are the high bits of the next source byte.
        WriteBits(static_cast<std::uint32_t>(source[whole]) >> (8 - rest), rest);
    }
}

void CZR_SwfBitBuffer::AppendByteList(std::list<std::uint8_t>& bytes) {
    Align();
    while (!bytes.empty()) {
        // Bytes go straight into `data` and are not passed through AppendRaw.
        data.push_back(bytes.front());
        ++byteCount;
        bytes.pop_front();
    }
}

void CZR_SwfBitBuffer::WriteString(const std::string& text) {
    AppendRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::int64_t WriteOptional(CZR_SwfBitBuffer& buffer, CZR_SwfObj* object) {
    // The record's Write result is returned as is.
    return object == nullptr ? 0 : object->Write(buffer);
}

} // namespace swftk
