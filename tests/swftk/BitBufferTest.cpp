/*
 * Tests the SWF bit buffer: bit fields packed most significant bit first into a pending byte,
 * integers that align first and go out little-endian, buffers appended by bits or by whole bytes,
 * blocks appended by shared reference that must write exactly what a copy writes, splices over
 * earlier bytes, atomic saving, reserving, and a checking mode that compares output with expected
 * bytes instead of keeping it. The helpers join a buffer's pieces without flattening it and tell
 * whether any piece points into a given block; SharedAndCopied writes one sequence twice, by
 * reference and by copy, so the tests can compare the two.
 */
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include "foundation/ZR_Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>

using swftk::CZR_SwfBitBuffer;

namespace {

// Truncates each int to its low 8 bits, so expectations can mix hex values and character literals.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

using Block = std::vector<std::uint8_t>;

// Without the i / 251 term, i * 7 repeats every 256 bytes, since 256 * 7 is a multiple of 256;
// with it, bytes 256 apart differ, so a piece placed a multiple of 256 off still shows (i = 0
// gives 0, i = 256 gives 1793, stored as 1).
Block Pattern(std::size_t size) {
    Block out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return out;
}

// Concatenates the pieces in order, reading the whole output while shared pieces stay referenced;
// GetData, as the shared-block test shows, flattens the buffer into one run instead.
Block Joined(CZR_SwfBitBuffer& buffer) {
    Block out;
    for (const auto piece : buffer.Pieces()) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// True when some piece starts inside the block's address range, that is when the buffer refers to
// the block rather than holding a copy.
bool Refers(CZR_SwfBitBuffer& buffer, const Block& block) {
    for (const auto piece : buffer.Pieces()) {
        if (piece.data() >= block.data() && piece.data() < block.data() + block.size()) {
            return true;
        }
    }
    return false;
}

// Parts of a block appended by reference, and the same parts copied, each after `leadBits` bits
// and followed by a bit field and a word.
struct SharedAndCopied {
    // For each part, both buffers get the low leadBits bits of 0x55, then the part (referred to in
    // shared, copied in copied), then the bits 101 and a word; WriteUI16 aligns first, so padding
    // always follows the three bits.
    SharedAndCopied(const std::shared_ptr<const Block>& block, int leadBits,
                    const std::vector<std::pair<std::size_t, std::size_t>>& parts) {
        for (const auto& [offset, size] : parts) {
            const std::span<const std::uint8_t> part(block->data() + offset, size);
            for (CZR_SwfBitBuffer* buffer : {&shared, &copied}) {
                buffer->WriteBits(0x55, leadBits);
            }
            shared.AppendShared(block, part);
            copied.AppendBytes(part.data(), part.size());
            for (CZR_SwfBitBuffer* buffer : {&shared, &copied}) {
                buffer->WriteBits(5, 3);
                buffer->WriteUI16(0xBEEF);
            }
        }
    }

    CZR_SwfBitBuffer shared;
    CZR_SwfBitBuffer copied;
};

} // namespace

TEST(SwfBitBuffer, BitsAreWrittenMostSignificantFirstAndPaddedOnAlign) {
    CZR_SwfBitBuffer buffer;
    // 101 then 1 gives 1011, and Align pads it with zeros to 1011 0000, which is 0xB0.
    buffer.WriteBits(5, 3);
    buffer.WriteBits(1, 1);
    buffer.Align();
    EXPECT_EQ(buffer.GetByteCount(), 1u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xB0}));
}

TEST(SwfBitBuffer, FullByteStaysPendingUntilTheNextWrite) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(0xA5, 8);
    // GetSize counts only completed bytes, while GetByteCount and GetBitCount include the pending
    // one; a full pending byte is completed by the next bit written.
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetByteCount(), 1u);
    EXPECT_EQ(buffer.GetBitCount(), 8u);
    buffer.WriteBits(1, 1);
    EXPECT_EQ(buffer.GetSize(), 1u);
    EXPECT_EQ(buffer.GetByteCount(), 2u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xA5, 0x80}));
}

TEST(SwfBitBuffer, IntegersAlignFirstAndAreLittleEndian) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(7, 3);
    buffer.WriteUI16(0x1234);
    // The bits 111 are padded to 0xE0 before 0x1234 goes out low byte first as 34 12.
    EXPECT_EQ(buffer.GetData(), Bytes({0xE0, 0x34, 0x12}));
    buffer.WriteSI16(-2);
    buffer.WriteUI32(0x01020304);
    buffer.WriteUI8(9);
    // Every write since aligns, so no byte is pending and the counts agree; -2 goes out as FE FF
    // and 0x01020304 as 04 03 02 01.
    EXPECT_EQ(buffer.GetByteCount(), buffer.GetSize());
    EXPECT_EQ(buffer.GetData(), Bytes({0xE0, 0x34, 0x12, 0xFE, 0xFF, 4, 3, 2, 1, 9}));
}

// A writer growing one run hands it to a buffer and takes it back after each record: the counts
// go on from the adopted bytes, and the taken run leaves the buffer empty.
TEST(SwfBitBuffer, AdoptedBytesAreContinuedAndTakenBackWhole) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(1, 2);
    // Adopt replaces the contents: the two pending bits are gone and the counts go on from the
    // three adopted bytes.
    buffer.Adopt(Bytes({1, 2, 3}));
    EXPECT_EQ(buffer.GetByteCount(), 3u);
    EXPECT_EQ(buffer.GetBitCount(), 24u);
    buffer.WriteBits(1, 1);
    EXPECT_EQ(buffer.GetByteCount(), 4u);
    buffer.WriteUI8(7);
    // The next bit starts a new byte, 0x80, which WriteUI8 pads before writing 7; TakeData returns
    // everything and resets both counts to zero.
    EXPECT_EQ(buffer.TakeData(), Bytes({1, 2, 3, 0x80, 7}));
    EXPECT_EQ(buffer.GetByteCount(), 0u);
    EXPECT_EQ(buffer.GetBitCount(), 0u);
    // A block of kSwfSharedPieceMin bytes appended shared is still returned by TakeData joined
    // between the bytes around it, leaving no pieces behind.
    std::vector<std::uint8_t> block(swftk::kSwfSharedPieceMin, 0x55);
    auto holder = std::make_shared<const std::vector<std::uint8_t>>(block);
    buffer.WriteUI8(1);
    buffer.AppendShared(holder, *holder);
    buffer.WriteUI8(2);
    std::vector<std::uint8_t> expected{1};
    expected.insert(expected.end(), block.begin(), block.end());
    expected.push_back(2);
    EXPECT_EQ(buffer.TakeData(), expected);
    EXPECT_TRUE(buffer.Pieces().empty());
}

TEST(SwfBitBuffer, NegativeValuesAreWrittenAsTwosComplementLowBits) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(static_cast<std::uint32_t>(-3), 5);
    EXPECT_EQ(buffer.GetData(), Bytes({0xE8})); // 11101 000
}

TEST(SwfBitBuffer, AppendBitsKeepsBitsUnaligned) {
    CZR_SwfBitBuffer other;
    other.WriteBits(5, 3); // 101
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(3, 2); // 11
    // 11 then 101 is 11101, five bits short of a byte, so nothing is completed yet.
    buffer.AppendBits(other);
    EXPECT_EQ(buffer.GetBitCount(), 5u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xE8})); // 11101 000
}

TEST(SwfBitBuffer, AppendBitsCarriesWholeBytesAcrossAnUnalignedBoundary) {
    CZR_SwfBitBuffer other;
    other.WriteUI8(0xFF);
    other.WriteBits(1, 1);
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(0, 1);
    // After the leading 0, other's nine bits 11111111 and 1 give 01111111 11000000, that is 0x7F
    // 0xC0, ten bits in all.
    buffer.AppendBits(other);
    EXPECT_EQ(buffer.GetBitCount(), 10u);
    EXPECT_EQ(buffer.GetData(), Bytes({0x7F, 0xC0}));
}

TEST(SwfBitBuffer, AppendBitsNTakesTheLeadingBits) {
    CZR_SwfBitBuffer other;
    other.WriteUI16(0xF0AB); // AB F0
    CZR_SwfBitBuffer buffer;
    // Only the first 12 bits of AB F0 are taken, 1010 1011 1111, so an empty buffer gets AB F0
    // with the last four bits as padding.
    buffer.AppendBitsN(other, 12);
    EXPECT_EQ(buffer.GetBitCount(), 12u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xAB, 0xF0}));
    CZR_SwfBitBuffer shifted;
    shifted.WriteBits(1, 1);
    // After one pending 1 the same 12 bits give 1101 0101 1111 1000, that is 0xD5 0xF8.
    shifted.AppendBitsN(other, 12);
    EXPECT_EQ(shifted.GetData(), Bytes({0xD5, 0xF8}));
}

TEST(SwfBitBuffer, AppendBufferAlignsBothSides) {
    CZR_SwfBitBuffer body;
    body.WriteBits(1, 1);
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(1, 1);
    // The pending bit here and body's pending bit are each padded to a byte, giving 80 80, and
    // body keeps its one byte.
    buffer.AppendBuffer(body);
    EXPECT_EQ(buffer.GetData(), Bytes({0x80, 0x80}));
    EXPECT_EQ(body.GetByteCount(), 1u);
    // Appending a buffer to itself doubles it, from two bytes to four.
    buffer.AppendBuffer(buffer);
    EXPECT_EQ(buffer.GetData(), Bytes({0x80, 0x80, 0x80, 0x80}));
}

TEST(SwfBitBuffer, StringsListsAndClear) {
    // The constructor argument sets version, which Clear keeps along with dropSoundTags.
    CZR_SwfBitBuffer buffer(7);
    buffer.WriteString("ab");
    // "ab" counts two bytes, so the zero that follows is written separately.
    EXPECT_EQ(buffer.GetByteCount(), 2u);
    buffer.WriteUI8(0);
    std::list<std::uint8_t> list = {1, 2, 3};
    buffer.AppendByteList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(buffer.GetData(), Bytes({'a', 'b', 0, 1, 2, 3}));
    buffer.SetDropSoundTags(true);
    buffer.WriteBits(1, 3);
    buffer.Clear();
    EXPECT_EQ(buffer.GetBitCount(), 0u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.version, 7);
    EXPECT_TRUE(buffer.dropSoundTags);
}

// Random runs of bit fields written and read back give the same values.
TEST(SwfBitBuffer, RandomFieldsReadBackThroughTheReader) {
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        CZR_SwfBitBuffer buffer;
        std::vector<std::pair<std::uint32_t, int>> fields;
        const int count = 1 + static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) {
            const int bits = static_cast<int>(random() % 33);
            // Widths run from 0 to 32; shifting 1u by 32 is undefined, so the full mask is spelled
            // out.
            const std::uint32_t mask = bits == 32 ? ~0u : (1u << bits) - 1u;
            const std::uint32_t value = static_cast<std::uint32_t>(random()) & mask;
            fields.emplace_back(value, bits);
            buffer.WriteBits(value, bits);
        }
        swftk::CZR_SwfReader reader;
        ASSERT_TRUE(reader.LoadFromBuffer(buffer));
        for (const auto& [value, bits] : fields) {
            ASSERT_EQ(static_cast<std::uint32_t>(reader.ReadBits(bits, false)), value);
        }
    }
}

// Blocks appended by reference write what a copy writes wherever they fall: after pending bits,
// at odd offsets and sizes, back to back, and below the size that is referred to; the pieces
// join into the flattened bytes, and appending the buffer to another (aligned, after pending
// bits, bit by bit, onto itself) gives what the copy gives.
TEST(SwfBitBuffer, SharedBlocksWriteWhatACopyWrites) {
    const auto block = std::make_shared<const Block>(Pattern(3 * 4096 + 17));
    struct Row {
        const char* name;
        int leadBits;
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        bool refers;
    };
    // refers says whether a piece should still point into the block: parts of 4096 bytes or more
    // are referred to, while the row with 4095 and 100 bytes expects copies.
    const Row rows[] = {
        {"aligned", 0, {{0, 4096}}, true},
        {"after pending bits, odd offset and size", 3, {{1, 4097}}, true},
        {"after a whole byte of bits", 8, {{2, 5001}}, true},
        {"back to back", 7, {{5, 5000}, {5005, 4099}}, true},
        {"below the shared size", 5, {{3, 4095}, {11, 100}}, false},
        {"small and large mixed", 1, {{9, 17}, {33, 12000}, {7, 4095}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SharedAndCopied written(block, row.leadBits, row.parts);
        CZR_SwfBitBuffer& shared = written.shared;
        CZR_SwfBitBuffer& copied = written.copied;
        EXPECT_EQ(shared.GetBitCount(), copied.GetBitCount());
        EXPECT_EQ(shared.GetSize(), copied.GetSize());
        EXPECT_EQ(Refers(shared, *block), row.refers);
        EXPECT_EQ(Joined(shared), copied.GetData());
        EXPECT_EQ(shared.GetByteCount(), copied.GetByteCount());

        // Each outer buffer first gets 0, 1 or 6 low bits of 0x2A, so the appended output lands
        // aligned or after pending bits.
        for (int lead : {0, 1, 6}) {
            CZR_SwfBitBuffer outerShared, outerCopied, bitsShared, bitsCopied;
            for (CZR_SwfBitBuffer* buffer :
                 {&outerShared, &outerCopied, &bitsShared, &bitsCopied}) {
                buffer->WriteBits(0x2A, lead);
            }
            outerShared.AppendBuffer(shared);
            outerCopied.AppendBuffer(copied);
            EXPECT_EQ(Refers(outerShared, *block), row.refers) << "pieces carried over";
            EXPECT_EQ(Joined(outerShared), outerCopied.GetData()) << lead;
            EXPECT_EQ(outerShared.GetData(), outerCopied.GetData()) << lead;
            bitsShared.AppendBits(shared);
            bitsCopied.AppendBits(copied);
            EXPECT_EQ(bitsShared.GetData(), bitsCopied.GetData()) << lead;
        }

        // A fresh pair takes the self-append, because appending shared to itself would change the
        // buffer the last checks use.
        SharedAndCopied again(block, row.leadBits, row.parts);
        again.shared.AppendBuffer(again.shared);
        again.copied.AppendBuffer(again.copied);
        EXPECT_EQ(again.shared.GetData(), again.copied.GetData());

        // GetData flattens the pieces into at most one run of copied bytes, after which no piece
        // points into the block.
        EXPECT_EQ(shared.GetData(), copied.GetData());
        EXPECT_LE(shared.Pieces().size(), 1u) << "flattened into one run";
        EXPECT_FALSE(Refers(shared, *block));
    }
}

// The buffer holds the blocks it refers to: they outlive every other holder, copies of the
// buffer included, and Clear lets them go.
TEST(SwfBitBuffer, SharedBlocksAreHeldByTheBuffer) {
    auto block = std::make_shared<const Block>(Pattern(10000));
    // 0xA0 is the three bits 101 padded to a byte, ahead of the 9000 bytes from offset 3.
    Block expected = {0xA0};
    expected.insert(expected.end(), block->begin() + 3, block->begin() + 9003);
    const std::weak_ptr<const Block> watch = block;
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(5, 3);
    buffer.AppendShared(block, std::span<const std::uint8_t>(*block).subspan(3, 9000));
    block.reset();
    // The weak pointer shows the buffer now holds the only reference left.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(Joined(buffer), expected);
    {
        // The copy must still write the block after the buffer it was copied from is destroyed.
        auto original = std::make_unique<CZR_SwfBitBuffer>(buffer);
        CZR_SwfBitBuffer copy = *original;
        original.reset();
        EXPECT_EQ(Joined(copy), expected) << "a copy has its own runs";
    }
    // The copy went out of scope, so Clear drops the last holder and the block expires.
    buffer.Clear();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_TRUE(buffer.Pieces().empty());
}

// Saving writes the pieces in order into the file, which replaces the old one only whole.
TEST(SwfBitBuffer, SavingWritesThePiecesInOrder) {
    zr::test::TempDir folder;
    const auto block = std::make_shared<const Block>(Pattern(20000));
    SharedAndCopied written(block, 3, {{1, 4097}, {5000, 9999}});
    const std::string path = (folder.path() / "movie.swf").string();
    std::ofstream(path) << "old";
    // With true the save replaces the file holding "old"; with false, at the end, the existing
    // file makes it fail.
    ASSERT_TRUE(written.shared.SaveAtomically(CZR_Path(path.c_str()), nullptr, true));
    std::ifstream in(path, std::ios::binary);
    const Block saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(saved, written.copied.GetData());

    const std::string missing = (folder.path() / "none" / "movie.swf").string();
    // A path in a folder that does not exist fails and leaves no file behind.
    EXPECT_FALSE(written.shared.SaveAtomically(CZR_Path(missing.c_str()), nullptr, true));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(written.shared.SaveAtomically(CZR_Path(path.c_str()), nullptr, false))
        << "an existing file is kept when it may not be replaced";
}

// An emptied buffer reserves what is asked: it copies nothing, so growing ahead only costs heap.
// One that holds bytes still grows geometrically.
TEST(SwfBitBuffer, EmptiedBufferReservesWhatIsAsked) {
    CZR_SwfBitBuffer buffer;
    for (int i = 0; i < 100; ++i) {
        buffer.WriteUI8(static_cast<std::uint8_t>(i));
    }
    buffer.Clear();
    // After Clear the 150 asked for is taken exactly; once a byte is held, asking for 160 grows
    // the capacity of 150 to 300, double rather than just enough.
    buffer.Reserve(150);
    EXPECT_EQ(buffer.GetData().capacity(), 150u);
    buffer.WriteUI8(1);
    buffer.Reserve(160);
    EXPECT_EQ(buffer.GetData().capacity(), 300u);
}

// Setting bytes written earlier: the same size, fewer or more, at the start, the middle and the
// end; before a block referred to since (the output joined first), and after bytes let go.
TEST(SwfBitBuffer, SpliceReplacesEarlierBytesWhereverTheyLie) {
    const Block tail = Pattern(5000);
    const auto block = std::make_shared<const Block>(tail);
    struct Row {
        const char* name;
        bool blockAfter;
        std::size_t at;
        std::size_t count;
        Block with;
        Block expected;
    };
    // Each row splices into the bytes 1 to 6: at 1, count 4, with {9} removes 2 3 4 5 and gives 1
    // 9 6; at 4 with count 9 only the 5 and 6 that are there are removed.
    const Row rows[] = {
        {"same size", false, 2, 2, {9, 9}, {1, 2, 9, 9, 5, 6}},
        {"fewer, the rest moves back", false, 1, 4, {9}, {1, 9, 6}},
        {"more, the rest moves on", false, 5, 1, {7, 8, 9}, {1, 2, 3, 4, 5, 7, 8, 9}},
        {"at the start", false, 0, 0, {0}, {0, 1, 2, 3, 4, 5, 6}},
        {"at the end", false, 6, 0, {7}, {1, 2, 3, 4, 5, 6, 7}},
        {"a count past the end stops there", false, 4, 9, {9}, {1, 2, 3, 4, 9}},
        {"before a block referred to since", true, 0, 2, {9}, {9, 3, 4, 5, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZR_SwfBitBuffer buffer;
        buffer.AppendBytes(Bytes({1, 2, 3, 4, 5, 6}));
        if (row.blockAfter) {
            // The shared block after the six bytes must still follow the result of a splice made
            // before it.
            buffer.AppendShared(block, *block);
        }
        buffer.Splice(row.at, row.count, row.with);
        Block expected = row.expected;
        if (row.blockAfter) {
            expected.insert(expected.end(), tail.begin(), tail.end());
        }
        EXPECT_EQ(buffer.GetByteCount(), expected.size());
        EXPECT_EQ(buffer.GetData(), expected);
    }

    // Bytes let go are not set; the counts stay true.
    CZR_SwfBitBuffer dropped;
    dropped.AppendBytes(Bytes({1, 2, 3}));
    // DropCompleted lets 1 2 3 go; the splice at position 1 then falls among them and changes
    // nothing, while GetByteCount still counts all five bytes written.
    dropped.DropCompleted();
    dropped.AppendBytes(Bytes({4, 5}));
    dropped.Splice(1, 1, Bytes({9}));
    EXPECT_EQ(dropped.GetByteCount(), 5u);
    EXPECT_EQ(Block(dropped.Completed().begin(), dropped.Completed().end()), Bytes({4, 5}));
}

// A checking buffer compares a write with the bytes it should give as the write comes: small
// writes and bit fields, large blocks and blocks shared, each placed across the runs it lets go,
// and splices over bytes let go long before (a record's header and a table set last).
TEST(SwfBitBuffer, CheckingComparesAWriteWithoutHoldingIt) {
    // Five full checked runs and 123 bytes more, so writes cross several run boundaries and end
    // partway into a run.
    constexpr std::size_t kSize = 5 * swftk::kSwfCheckedRunMax + 123;
    const Block body = Pattern(kSize);
    const auto shared = std::make_shared<const Block>(body);
    const std::size_t tableAt = kSize / 2;
    using Write = std::function<void(CZR_SwfBitBuffer&)>;
    // The body written byte by byte and bit field by bit field, its first 6 bytes and 4 bytes
    // from tableAt left unset and set at the end (when given).
    const auto inPlace = [&](std::optional<Block> header, std::optional<Block> table) {
        // header and table are captured by value, since the returned writer runs after inPlace has
        // returned.
        return [&body, tableAt, header, table](CZR_SwfBitBuffer& out) {
            // AppendUnset returns the position of the bytes it leaves unset: 0 for the header,
            // tableAt for the table.
            EXPECT_EQ(out.AppendUnset(6), 0u);
            for (std::size_t i = 6; i < body.size(); ++i) {
                if (i == tableAt) {
                    EXPECT_EQ(out.AppendUnset(4), tableAt);
                    // With the loop's own increment this steps over all four table bytes.
                    i += 3;
                } else if (i % 3 == 0) {
                    out.WriteUI8(body[i]);
                } else {
                    // The high five bits then the low three rebuild the same byte, so bit fields
                    // cross the byte and run boundaries too.
                    out.WriteBits(body[i] >> 3, 5);
                    out.WriteBits(body[i] & 7, 3);
                }
            }
            // The table is set before the header, both long after the runs holding them were
            // compared and let go.
            if (table) {
                out.Splice(tableAt, 4, *table);
            }
            if (header) {
                out.Splice(0, 6, *header);
            }
        };
    };
    const Block header(body.begin(), body.begin() + 6);
    const Block table(body.begin() + tableAt, body.begin() + tableAt + 4);
    Block otherTable = table;
    otherTable[3] ^= 1;
    Block changed = body;
    changed[kSize - 10] ^= 0x80;
    const struct {
        const char* name;
        Write write;
        bool matches;
    } rows[] = {
        {"the same bytes, set in place", inPlace(header, table), true},
        {"a table set otherwise", inPlace(header, otherTable), false},
        {"a header set to zeros", inPlace(Block(6, 0), table), false},
        {"a table never set", inPlace(header, std::nullopt), false},
        {"a splice that moves what follows",
         [&](CZR_SwfBitBuffer& out) {
             // Four zeros and the body from byte 6, with the zeros then replaced by the 6-byte
             // header, give exactly the body's bytes, yet a splice that changes the size and moves
             // what follows does not match.
             out.AppendBytes(Block(4, 0));
             out.AppendBytes(body.data() + 6, body.size() - 6);
             out.Splice(0, 4, header);
         },
         false},
        {"one large block", [&](CZR_SwfBitBuffer& out) { out.AppendBytes(body); }, true},
        {"a block shared after small writes",
         [&](CZR_SwfBitBuffer& out) {
             // Writes body[0] and body[1] as a little-endian word, then refers to the rest of the
             // body.
             out.WriteUI16(std::uint16_t(body[0] | body[1] << 8));
             out.AppendShared(shared, std::span(*shared).subspan(2));
         },
         true},
        {"one byte changed near the end", [&](CZR_SwfBitBuffer& out) { out.AppendBytes(changed); },
         false},
        {"one byte short",
         [&](CZR_SwfBitBuffer& out) { out.AppendBytes(body.data(), body.size() - 1); }, false},
        {"one byte more",
         [&](CZR_SwfBitBuffer& out) {
             out.AppendBytes(body);
             out.WriteBits(1, 1);
         },
         false},
        {"nothing", [](CZR_SwfBitBuffer&) {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CZR_SwfBitBuffer buffer;
        // Bytes written before CheckAgainst do not count against the match: rows that write only
        // the body still match.
        buffer.AppendBytes(Bytes({1, 2, 3}));
        buffer.CheckAgainst(body);
        buffer.Reserve(kSize);
        row.write(buffer);
        // Although the full size was reserved, capacity stays within two checked runs.
        EXPECT_LE(buffer.GetData().capacity(), 2 * swftk::kSwfCheckedRunMax);
        EXPECT_EQ(buffer.MatchesChecked(), row.matches);
        EXPECT_FALSE(Refers(buffer, *shared));
    }

    // Cleared, the buffer writes and keeps as before.
    CZR_SwfBitBuffer buffer;
    buffer.CheckAgainst(body);
    buffer.AppendBytes(body);
    // Clear ends checking, so the body written afterwards is kept and returned whole.
    buffer.Clear();
    buffer.AppendBytes(body);
    EXPECT_EQ(buffer.GetData(), body);
}
