/*
 * Checks the bit readers against one shared set of expectations. Each parameterized case builds
 * either a memory reader from SetData or a file-backed reader from a temporary file through Over,
 * then reads fields and bytes or moves the position, and compares values, positions and the sticky
 * overrun flag. Separate fixtures cover the memory-only PeekByte and SetData argument checks,
 * LoadFile on unusual paths and on reloads, and CZR_BitBuffer's field reads and bit copies. A
 * seeded round trip writes random fields with CZR_BitStream and reads them back through the memory
 * reader, the file reader and the buffer, so the writer and every reader must agree on bit order
 * and sign extension.
 */
#include "foundation/ZR_BitReader.h"
#include "foundation/ZR_BitStream.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The same checks run over the memory reader and the file reader.
enum class Source { Memory, File };

// gtest finds this overload by argument lookup, so failure messages name the source rather than
// dumping the enum's raw bytes.
void PrintTo(Source s, std::ostream* out) {
    *out << (s == Source::Memory ? "Memory" : "File");
}

// Over rebuilds the reader on every call, so one test can check several inputs in turn. A
// reference returned by an earlier call no longer refers to a live reader once a later call
// replaces it.
class BitReaderTest : public ::testing::TestWithParam<Source> {
protected:
    // Builds a fresh reader over the bytes for the current parameter. In the file case each call
    // writes to its own numbered name, bytes0, bytes1 and so on, in the test's temporary folder,
    // so no earlier file is rewritten.
    CZR_BitReader& Over(const Bytes& bytes) {
        if (GetParam() == Source::Memory) {
            reader = std::make_unique<CZR_BitReader>();
            EXPECT_TRUE(reader->SetData(bytes.data(), static_cast<int>(bytes.size())));
        } else {
            const auto file = folder.path() / ("bytes" + std::to_string(files++));
            EXPECT_TRUE(zr::test::writeFile(file, std::string(bytes.begin(), bytes.end())));
            // The file reader is held through a CZR_BitReader pointer, so every check below goes
            // through the base interface for both sources.
            reader = std::make_unique<CZR_BitFileReader>();
            EXPECT_TRUE(reader->LoadFile(CZR_Path(file.string())));
        }
        return *reader;
    }

    // Temporary folder that holds the files written for the File parameter.
    zr::test::TempDir folder;
    std::unique_ptr<CZR_BitReader> reader;
    // Counter that gives each file-backed Over call a new file name.
    int files = 0;
};

// Fields come from the high bits first. 0xA5 read as two 4-bit fields gives 0xA then 0x5, and the
// first 12 bits of 0xAB 0xCD give 0xABC. Widths 0 and 33 both give 0; 33 is one past the 32-bit
// limit.
TEST_P(BitReaderTest, FieldsMostSignificantBitFirst) {
    CZR_BitReader& a5 = Over({0xA5});
    EXPECT_EQ(a5.ReadBits(4, false), 0xA);
    EXPECT_EQ(a5.ReadBits(4, false), 0x5);
    EXPECT_FALSE(a5.Overran());
    EXPECT_EQ(Over({0xAB, 0xCD}).ReadBits(12, false), 0xABC);
    EXPECT_EQ(Over({0x12, 0x34, 0x56, 0x78}).ReadBits(32, false), 0x12345678);
    EXPECT_EQ(Over({0xAB}).ReadBits(0, false), 0);
    EXPECT_EQ(Over({0xAB}).ReadBits(33, false), 0);
}

// A signed read treats the field's top bit as its sign. 0xF0 read as 4 bits is 1111, so -1. 0x80
// is 1000, so -8. 0x70 is 0111, so 7. The 32-bit rows check both ends of int.
TEST_P(BitReaderTest, SignedFieldsAreSignExtended) {
    const struct {
        Bytes bytes;
        unsigned short count;
        int value;
    } cases[] = {
        {{0xF0}, 4, -1},
        {{0x80}, 4, -8},
        {{0x70}, 4, 7},
        {{0x80}, 1, -1},
        {{0x00}, 1, 0},
        {{0x80, 0x00, 0x00, 0x00}, 32, INT_MIN},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 32, -1},
        {{0x7F, 0xFF, 0xFF, 0xFF}, 32, INT_MAX},
    };
    for (const auto& c : cases) {
        // Streaming the count names the failing width in the message.
        EXPECT_EQ(Over(c.bytes).ReadBits(c.count, true), c.value) << c.count;
    }
}

// Byte reads start at the next whole byte: after 3 bits of 0xE0, ReadUI8 takes 0x42 from byte 1.
// UI16 and UI32 are read low byte first, so 0x34 0x12 gives 0x1234. The position counts bytes and
// ends at 8.
TEST_P(BitReaderTest, ByteReadersAlignAndRefuseShortReads) {
    CZR_BitReader& bytes = Over({0xE0, 0x42, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x99});
    EXPECT_EQ(bytes.ReadBits(3, false), 7);
    EXPECT_EQ(bytes.ReadUI8(), 0x42);
    EXPECT_EQ(bytes.ReadUI16(), 0x1234);
    EXPECT_EQ(bytes.ReadUI32(), 0x12345678);
    EXPECT_EQ(bytes.GetPosition(), 8);
    EXPECT_FALSE(bytes.Overran());
    // One byte left: the 16- and 32-bit reads give 0 and leave the position.
    EXPECT_EQ(bytes.ReadUI16(), 0);
    EXPECT_EQ(bytes.ReadUI32(), 0);
    EXPECT_EQ(bytes.GetPosition(), 8);
    EXPECT_TRUE(bytes.Overran());
    // A failed wide read does not block a narrower one. The last byte still reads as 0x99, and the
    // next ReadUI8, past the end, gives 0.
    EXPECT_EQ(bytes.ReadUI8(), 0x99);
    EXPECT_EQ(bytes.ReadUI8(), 0);
}

// Seek sets an absolute byte position, and Skip moves from the current one and returns the amount.
// Seek(1) then Skip(2) lands on index 3, which holds 4.
TEST_P(BitReaderTest, SeekAndSkipMoveThePosition) {
    CZR_BitReader& bytes = Over({1, 2, 3, 4, 5, 6});
    bytes.Seek(4);
    EXPECT_EQ(bytes.ReadUI8(), 5);
    bytes.Seek(1);
    EXPECT_EQ(bytes.Skip(2), 2);
    EXPECT_EQ(bytes.ReadUI8(), 4);
    EXPECT_EQ(bytes.GetSize(), 6);
}

// Moves are plain 64-bit arithmetic, however far they leave the data; nothing is read from
// outside it (each byte there reads as the reader's outside byte and sets the sticky flag), and
// reads step back into the data only where the arithmetic reaches it.
TEST_P(BitReaderTest, MovesOutsideTheDataReadNothingOfIt) {
    constexpr int kOut = -1; // a byte read outside the data
    constexpr std::int64_t kMax = INT_MAX;
    constexpr std::int64_t kMin = INT_MIN;
    struct Case {
        const char* name;
        int seek;
        int skip;
        std::int64_t moved;     // the position after the seek and the skip
        std::vector<int> bytes; // then read by ReadBits(8) in turn
        int ui8;                // then ReadUI8
        int ui16;               // then ReadUI16
        std::int64_t position;  // where the reads leave the position
        bool overran;
    };
    // Worked row, 'reads walk on into the data': the reader seeks to -2. The first two ReadBits(8)
    // calls fall outside and give the outside byte, and the next two land on indices 0 and 1,
    // giving 1 and 2. ReadUI8 then gives 3, and ReadUI16 takes 4 and 5 as 0x0504. The position
    // ends at 5, with the flag set by the first two reads.
    const Case cases[] = {
        {"inside", 1, 2, 3, {4}, 5, 0, 5, true},
        {"skip back within the data", 5, -3, 2, {3}, 4, 0x0605, 6, false},
        {"skip back before the start", 1, -3, -2, {}, 0, 0, -2, true},
        {"seek before the start", -5, 0, -5, {kOut, kOut}, 0, 0, -3, true},
        {"reads walk on into the data", -2, 0, -2, {kOut, kOut, 1, 2}, 3, 0x0504, 5, true},
        {"skip back from past the end", 10, -8, 2, {3}, 4, 0x0605, 6, false},
        {"to the end", 0, 6, 6, {kOut}, 0, 0, 7, true},
        {"the largest skip", 1, INT_MAX, 1 + kMax, {kOut}, 0, 0, 2 + kMax, true},
        {"the largest seek and skip", INT_MAX, INT_MAX, 2 * kMax, {kOut}, 0, 0, 2 * kMax + 1, true},
        {"the smallest seek and skip",
         INT_MIN,
         INT_MIN,
         2 * kMin,
         {kOut},
         0,
         0,
         2 * kMin + 1,
         true},
    };
    // The outside byte depends on the source: 0 for memory and 0xFF for the file reader. This
    // matches the bit-level difference checked in BitsPastTheEndSetTheStickyFlag.
    const int outside = GetParam() == Source::Memory ? 0 : 0xFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZR_BitReader& reader = Over({1, 2, 3, 4, 5, 6});
        reader.Seek(c.seek);
        EXPECT_EQ(reader.Skip(c.skip), c.skip);
        EXPECT_EQ(reader.GetPosition(), c.moved);
        // Moving alone never sets the flag; only the reads that follow can.
        EXPECT_FALSE(reader.Overran());
        for (const int byte : c.bytes) {
            EXPECT_EQ(reader.ReadBits(8, false), byte == kOut ? outside : byte);
        }
        EXPECT_EQ(reader.ReadUI8(), c.ui8);
        EXPECT_EQ(reader.ReadUI16(), c.ui16);
        EXPECT_EQ(reader.GetPosition(), c.position);
        EXPECT_EQ(reader.Overran(), c.overran);
        // The file reader peeks into a vector it never fills.
        const bool inside = GetParam() == Source::Memory && 0 <= c.position && c.position < 6;
        // Inside the data, the byte at index i holds i + 1, so a peek at position 5 expects 6.
        EXPECT_EQ(reader.PeekByte(), inside ? c.position + 1 : 0);
    }
}

// A read past the end returns whatever the source yields there and sets Overran. The flag stays
// set when queried a second time.
TEST_P(BitReaderTest, BitsPastTheEndSetTheStickyFlag) {
    CZR_BitReader& one = Over({0xFF});
    EXPECT_EQ(one.ReadBits(8, false), 0xFF);
    EXPECT_FALSE(one.Overran());
    // Memory reads zero bits there; the file stream's peek gives all ones.
    const int expected = GetParam() == Source::Memory ? 0 : 0xF;
    EXPECT_EQ(one.ReadBits(4, false), expected);
    EXPECT_TRUE(one.Overran());
    EXPECT_TRUE(one.Overran());
}

// Runs every TEST_P above once per source, naming the two instances Memory and File.
INSTANTIATE_TEST_SUITE_P(Sources, BitReaderTest, ::testing::Values(Source::Memory, Source::File),
                         [](const auto& info) {
                             return info.param == Source::Memory ? "Memory" : "File";
                         });

// PeekByte shows the next whole byte without moving. After one bit of the first byte it already
// shows the second, and after the last byte it gives 0. SetData refuses a null pointer with a
// nonzero length, and it refuses a negative length.
TEST(BitReaderMemoryTest, PeekByteLooksAtTheNextWholeByte) {
    CZR_BitReader reader;
    ASSERT_TRUE(reader.SetData("\x01\x02", 2));
    EXPECT_EQ(reader.PeekByte(), 1);
    (void)reader.ReadBits(1, false);
    EXPECT_EQ(reader.PeekByte(), 2);
    (void)reader.ReadUI8();
    EXPECT_EQ(reader.PeekByte(), 0);
    EXPECT_FALSE(reader.SetData(nullptr, 3));
    EXPECT_FALSE(reader.SetData("x", -1));
}

class BitReaderFileTest : public ::testing::Test {
protected:
    // Writes the given bytes under the name in the temporary folder and returns the path for
    // LoadFile.
    CZR_Path File(const char* name, const std::string& bytes) {
        const auto file = folder.path() / name;
        EXPECT_TRUE(zr::test::writeFile(file, bytes));
        return CZR_Path(file.string());
    }

    zr::test::TempDir folder;
};

TEST_F(BitReaderFileTest, LoadFileTakesTheWholeFileWhateverItsBytesSay) {
    // A leading little-endian length below 8 made an old fall-back read loop nearly forever.
    const std::string lying("\x03\x00\x00\x00tail", 8);
    CZR_BitReader reader;
    ASSERT_TRUE(reader.LoadFile(File("lying", lying)));
    EXPECT_EQ(reader.GetSize(), 8);
    EXPECT_EQ(std::string(reader.GetData().begin(), reader.GetData().end()), lying);
    // The first four bytes are read as an ordinary little-endian value, 3; they do not set the
    // size.
    EXPECT_EQ(reader.ReadUI32(), 3);

    // An empty file loads with size 0, and a read from it gives 0.
    ASSERT_TRUE(reader.LoadFile(File("empty", "")));
    EXPECT_EQ(reader.GetSize(), 0);
    EXPECT_EQ(reader.ReadUI8(), 0);
}

// LoadFile refuses a fifo, a device and a missing path, both on the reader that loads into memory
// and on the stream reader.
TEST_F(BitReaderFileTest, OnlyRegularFilesLoad) {
    const std::string fifo = (folder.path() / "fifo").string();
    // Mode 0600 gives only the owner read and write access to the fifo.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* path : {fifo.c_str(), "/dev/zero", "/nonexistent/file"}) {
        CZR_BitReader memory;
        EXPECT_FALSE(memory.LoadFile(CZR_Path(path))) << path;
        CZR_BitFileReader stream;
        EXPECT_FALSE(stream.LoadFile(CZR_Path(path))) << path;
    }
    // A file that claims no length loads as what its length says, and ends.
    CZR_BitReader proc;
    EXPECT_TRUE(proc.LoadFile(CZR_Path("/proc/self/status")));
}

// LoadFile clears the state left by SetData: the overrun flag clears and the position returns to
// 0. The two new bytes then read little-endian as 0x3412.
TEST_F(BitReaderFileTest, LoadingAgainStartsOver) {
    CZR_BitReader reader;
    ASSERT_TRUE(reader.SetData("\xFF", 1));
    (void)reader.ReadBits(12, false);
    ASSERT_TRUE(reader.Overran());
    ASSERT_TRUE(reader.LoadFile(File("two", "\x12\x34")));
    EXPECT_FALSE(reader.Overran());
    EXPECT_EQ(reader.GetPosition(), 0);
    EXPECT_EQ(reader.ReadUI16(), 0x3412);
}

// ReadBitsToBuffer copies bits high first and returns how many it copied. For 12 bits of 0xAB
// 0xCD, out[0] gets 0xAB and out[1] gets the top nibble with its low bits cleared, 0xC0, while
// bytes past the copied bits keep 0xEE. Asking for 24 bits of 16 copies 16, and a drained buffer
// copies 0.
TEST(BitBufferTest, ReadsFieldsAndCopiesBits) {
    const unsigned char abcd[] = {0xAB, 0xCD};
    CZR_BitBuffer buffer;
    buffer.Append(abcd, 2);
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(buffer.ReadBitsToBuffer(out, 12), 12);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xC0);
    EXPECT_EQ(out[2], 0xEE);

    buffer.Clear();
    buffer.Append(abcd, 2);
    EXPECT_EQ(buffer.ReadBitsToBuffer(out, 24), 16);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(buffer.ReadBitsToBuffer(out, 8), 0);

    buffer.Clear();
    buffer.Append(abcd, 2);
    EXPECT_EQ(buffer.ReadBits(4, false), 0xA);
    // The second nibble, 0xB, is 1011 as a signed 4-bit field, so -5.
    EXPECT_EQ(buffer.ReadBits(4, true), -5);
    // After 8 bits the buffer already sits on a byte edge, so 0xCD comes next.
    buffer.AlignToByte();
    EXPECT_EQ(buffer.ReadBits(8, false), 0xCD);
    EXPECT_FALSE(buffer.Overran());
    EXPECT_EQ(buffer.ReadBits(8, false), 0);
    EXPECT_TRUE(buffer.Overran());
}

// One field of the round trip: a width, a value and whether it is signed; width 0 stands for
// a whole byte written with WriteByte, which aligns both sides.
struct Field {
    int width;
    int value;
    bool isSigned;
};

// Builds between 0 and 63 random fields whose values fit their widths. Width 0 takes one byte and
// width 32 takes any int. A signed width w takes a value in [-2^(w-1), 2^(w-1)), and an unsigned
// width w takes the low w bits.
std::vector<Field> RandomFields(std::mt19937& random) {
    std::vector<Field> fields(random() % 64);
    for (Field& field : fields) {
        field.width = static_cast<int>(random() % 33);
        field.isSigned = random() % 2 == 0;
        const auto bits = static_cast<std::uint32_t>(random());
        if (field.width == 0) {
            field.value = static_cast<int>(bits & 0xFF);
        } else if (field.width == 32) {
            field.value = static_cast<int>(bits);
        } else if (field.isSigned) {
            // For width 5 the span is 32, so bits % 32 minus 16 falls in -16..15. The 64-bit span
            // keeps the shift for width 31 from overflowing int.
            const std::int64_t span = std::int64_t{1} << field.width;
            field.value = static_cast<int>(static_cast<std::int64_t>(bits % span) - span / 2);
        } else {
            field.value = static_cast<int>(bits & ((1u << field.width) - 1));
        }
    }
    return fields;
}

TEST(BitRoundTripTest, WriterFieldsReadBackThroughEveryReader) {
    // The fixed seed makes every run write the same 300 rounds of fields.
    std::mt19937 random(42);
    zr::test::TempDir folder;
    const CZR_Path file((folder.path() / "fields").string());
    for (int round = 0; round < 300; ++round) {
        const std::vector<Field> fields = RandomFields(random);
        CZR_BitStream stream;
        for (const Field& field : fields) {
            if (field.width == 0) {
                stream.WriteByte(field.value);
            } else {
                stream.WriteBits(field.value, field.width);
            }
        }
        // Takes the stored bytes, with a final partial byte padded out, for the memory reader and
        // the buffer; the file gets its bytes from SaveToPath.
        const std::vector<unsigned char>& bytes = stream.GetData(true, nullptr);
        ASSERT_EQ(stream.SaveToPath(file), 0);

        CZR_BitReader memory;
        ASSERT_TRUE(memory.SetData(bytes.data(), static_cast<int>(bytes.size())));
        CZR_BitFileReader onDisk;
        ASSERT_TRUE(onDisk.LoadFile(file));
        CZR_BitBuffer buffer;
        buffer.Append(bytes.data(), static_cast<int>(bytes.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& field = fields[i];
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " field " << i << " width " << field.width);
            if (field.width == 0) {
                EXPECT_EQ(memory.ReadUI8(), field.value);
                EXPECT_EQ(onDisk.ReadUI8(), field.value);
                // WriteByte aligned the writer and the readers' ReadUI8 aligns as well; the buffer
                // matches them with AlignToByte before its 8-bit read.
                buffer.AlignToByte();
                EXPECT_EQ(buffer.ReadBits(8, false), field.value);
                continue;
            }
            // The readers take the width as an unsigned short, while the buffer takes an int.
            const auto width = static_cast<unsigned short>(field.width);
            EXPECT_EQ(memory.ReadBits(width, field.isSigned), field.value);
            EXPECT_EQ(onDisk.ReadBits(width, field.isSigned), field.value);
            EXPECT_EQ(buffer.ReadBits(field.width, field.isSigned), field.value);
        }
        // Reading back exactly the fields that were written, padding included, never runs past the
        // data.
        EXPECT_FALSE(memory.Overran());
        EXPECT_FALSE(onDisk.Overran());
        EXPECT_FALSE(buffer.Overran());
    }
}

} // namespace
