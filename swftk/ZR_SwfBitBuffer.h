#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CZR_Path;
struct ZR_FILEINFO;

namespace swftk {

class CZR_SwfObj;

// The smallest block AppendShared refers to rather than copies: below it a piece of its own
// costs more than the copy.
inline constexpr std::size_t kSwfSharedPieceMin = 4096;

// The bytes a checking buffer (CheckAgainst) holds at most before it compares them.
inline constexpr std::size_t kSwfCheckedRunMax = 4096;

// Growable output buffer for SWF records: bit fields most significant bit first, integers
// little-endian. A byte filled by bit writes stays pending until the next write or Align.
//
// Large blocks of bytes that live elsewhere (a movie's bitmaps and sounds written back as read)
// are referred to, not copied: the output is then a list of pieces, runs of its own bytes and
// spans of those blocks, each kept alive by its holder, and `data` holds only the bytes written
// since the last such block. GetData gives the whole output as one run, joining the pieces
// first; Pieces and SaveAtomically take them as they are.
class CZR_SwfBitBuffer {
public:
    explicit CZR_SwfBitBuffer(std::uint8_t version = 4) : version(version) {}

    void Clear();
    // Room for `bytes` completed bytes in all, pieces included.
    void Reserve(std::size_t bytes);
    void SetDropSoundTags(bool drop) { dropSoundTags = drop; }

    // Completed bytes only, pieces included.
    std::size_t GetSize() const { return pieceBytes + data.size(); }
    // Completed bytes plus one for pending bits.
    std::size_t GetByteCount() const { return byteCount + (pendingBits != 0 ? 1 : 0); }
    std::uint64_t GetBitCount() const { return std::uint64_t(byteCount) * 8 + pendingBits; }
    // Aligns, then gives the completed bytes as one run, joining any pieces into `data`.
    std::vector<std::uint8_t>& GetData();
    // Aligns, then gives the completed bytes as the pieces they are, in order: valid until the
    // next write or GetData.
    std::vector<std::span<const std::uint8_t>> Pieces();
    // Aligns, then saves the completed bytes, piece by piece, through a temporary file renamed
    // over the path; false (the last file error set) when it could not.
    [[nodiscard]] bool SaveAtomically(const CZR_Path& path, const ZR_FILEINFO* info, bool replace);

    void WriteBits(std::uint32_t value, int count);
    void Align();
    void WriteUI8(std::uint8_t value);
    void WriteUI16(std::uint16_t value);
    void WriteSI16(std::int16_t value);
    void WriteUI32(std::uint32_t value);
    std::size_t AppendBytes(const std::vector<std::uint8_t>& bytes);
    void AppendBytes(const std::uint8_t* bytes, std::size_t count) { AppendRaw(bytes, count); }
    // Appends bytes that holder keeps alive and unchanged: referred to from kSwfSharedPieceMin
    // bytes on, copied below that.
    void AppendShared(std::shared_ptr<const void> holder, std::span<const std::uint8_t> bytes);
    // Aligns the other buffer and appends its bytes.
    void AppendBuffer(CZR_SwfBitBuffer& other);
    // Appends the other buffer's bits without aligning this one.
    void AppendBits(CZR_SwfBitBuffer& other);
    // Appends the first bitCount bits of the other buffer.
    void AppendBitsN(CZR_SwfBitBuffer& other, std::uint64_t bitCount);
    // Moves every byte of the list into the buffer; the list is empty afterwards.
    void AppendByteList(std::list<std::uint8_t>& bytes);
    // Appends `count` zero bytes that a Splice sets once what follows them is written, and
    // answers where they start (aligned first).
    std::size_t AppendUnset(std::size_t count);
    // The string's bytes without a terminating NUL.
    void WriteString(const std::string& text);

    // Clears the buffer and takes `bytes` as its completed bytes, so writes continue after them
    // (a writer that grows one run record by record).
    void Adopt(std::vector<std::uint8_t> bytes);
    // Aligns, then hands over the completed bytes as one run; the buffer is empty afterwards.
    std::vector<std::uint8_t> TakeData();
    // The completed bytes of the buffer's own since the last DropCompleted (all of them when it
    // holds no pieces), valid until the next write.
    std::span<const std::uint8_t> Completed() const { return data; }
    // Lets those bytes go while the counts go on, for a checker that compares each record's bytes
    // as they come and so never holds them all.
    void DropCompleted() { data.clear(); }
    // Empties the buffer, then compares what is written with `bytes` as it comes and lets it go
    // in runs of kSwfCheckedRunMax, so that checking a large write never holds it whole. A splice
    // over bytes let go is compared in their place; one that changes their size ends the match.
    // Bytes appended unset match once a splice sets them to what is expected there.
    void CheckAgainst(std::span<const std::uint8_t> bytes);
    // Aligns, then answers whether everything written since CheckAgainst is its bytes, all of them.
    [[nodiscard]] bool MatchesChecked();
    // Bits written into the pending byte, 0 when the buffer is aligned.
    int GetPendingBits() const { return pendingBits; }
    // Replaces the `count` completed bytes from position `at` (a GetByteCount taken aligned) by
    // `bytes`, moving what follows when the sizes differ: a record written in place sets its
    // header or a table once what follows it is written. Blocks referred to since `at` are
    // joined first; bytes let go by DropCompleted are not set.
    void Splice(std::size_t at, std::size_t count, std::span<const std::uint8_t> bytes);

    std::uint8_t version;
    bool dropSoundTags = false;

private:
    // A run of the buffer's own bytes, or a block held elsewhere (`holder` set).
    struct Piece {
        std::span<const std::uint8_t> View() const { return holder ? bytes : own; }

        std::vector<std::uint8_t> own;
        std::shared_ptr<const void> holder;
        std::span<const std::uint8_t> bytes;
    };

    void FlushFullByte();
    void AppendRaw(const std::uint8_t* bytes, std::size_t count);
    // A checking buffer's append, compare and splice.
    void AppendChecked(const std::uint8_t* bytes, std::size_t count);
    void CompareCompleted();
    void Compare(std::span<const std::uint8_t> bytes, std::size_t at);
    void SpliceChecked(std::size_t at, std::size_t count, std::span<const std::uint8_t> bytes);
    // Appends the other buffer's pieces (not its `data`), the aligned case of AppendBuffer.
    void AppendPiecesOf(const CZR_SwfBitBuffer& other);
    // The completed bytes as one new run.
    std::vector<std::uint8_t> Joined() const;

    // Kept in step: byteCount counts every completed byte, those in pieces and `data` and those
    // DropCompleted let go; pendingBits (0 to 8) bits of pendingByte follow them.
    std::vector<std::uint8_t> data;
    int pendingByte = 0;
    int pendingBits = 0;
    std::size_t byteCount = 0;
    // The completed bytes before `data`.
    std::vector<Piece> pieces;
    std::size_t pieceBytes = 0;

    // Checking: `data` is compared once it reaches checkAt bytes (never, when not checking). The
    // first `checked` bytes were compared and let go; the runs [first, end) of them that differed
    // may still be spliced over. A checking buffer holds no pieces.
    std::span<const std::uint8_t> expected;
    std::size_t checkAt = SIZE_MAX;
    std::size_t checked = 0;
    std::vector<std::pair<std::size_t, std::size_t>> differing;
    bool checkFailed = false;
};

// Writes an optional owned record; 0 without writing when there is none.
std::int64_t WriteOptional(CZR_SwfBitBuffer& buffer, CZR_SwfObj* object);

} // namespace swftk
