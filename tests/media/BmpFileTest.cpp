/*
 * Tests for the bmp_ reader and writer functions, which report failure by returning true and print
 * their warnings and errors to std::cout. Pictures are written with bmp_24_write or bmp_08_write,
 * or made by the ImageFixtures encoders, and then read back through ReadFile, which copies the
 * planes out and frees the reader's arrays. Console captures the printed text so that it can be
 * compared exactly. The swap flag is process-wide state, so TearDown sets it back to true after
 * every test.
 */
#include "ImageFixtures.h"

#include "media/ZR_BmpFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace zr::media_test {
namespace {

// Collects what the module prints while it lives.
class Console {
public:
    // text_ is declared before old_, so it is already constructed when old_'s initializer hands
    // its buffer to std::cout; the destructor gives cout back its own buffer before text_ is
    // destroyed.
    Console() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~Console() { std::cout.rdbuf(old_); }
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

// error starts true so a Read that never reached bmp_read counts as failed; shared is true when
// the reader gave the same array for red, green and blue.
struct Read {
    bool error = true;
    int32_t width = 0;
    int32_t height = 0;
    Bytes red, green, blue;
    bool shared = false;
};

// Copies each plane of width × |height| bytes (3 × -2 gives 6), then frees the reader's arrays,
// and frees a shared array only once, through red.
Read ReadFile(const std::string& path) {
    Read r;
    unsigned char *red = nullptr, *green = nullptr, *blue = nullptr;
    r.error = bmp_read(path.c_str(), &r.width, &r.height, &red, &green, &blue);
    if (!r.error) {
        const size_t n = size_t(r.width) * size_t(r.height < 0 ? -r.height : r.height);
        r.red.assign(red, red + n);
        r.green.assign(green, green + n);
        r.blue.assign(blue, blue + n);
        r.shared = red == green && green == blue;
        if (!r.shared) {
            delete[] green;
            delete[] blue;
        }
        delete[] red;
    }
    return r;
}

class BmpFile : public ::testing::Test {
protected:
    // Sets the byte-order flag back to true, the value every other test writes and reads with.
    void TearDown() override { bmp_swap_flag_set(true); }
    std::string Path(const std::string& name) const { return dir_.str(true) + name; }
    zr::test::TempDir dir_{"bmpfile"};
};

// A row is padded to a multiple of 4 bytes: 24 bits at width 5 is 15 bytes rounded to 16, and 8
// bits at width 5 is 5 bytes rounded to 8; each file is 54 header bytes, plus a 1024-byte palette
// for 8 bits, plus one row.
TEST_F(BmpFile, RowPaddingOfBothDepths) {
    const struct {
        int bits;
        int32_t width;
        size_t rowBytes;
    } cases[] = {{24, 1, 4}, {24, 2, 8}, {24, 3, 12}, {24, 4, 12}, {24, 5, 16},
                 {8, 1, 4},  {8, 2, 4},  {8, 3, 4},   {8, 4, 4},   {8, 5, 8}};
    for (const auto& c : cases) {
        // One array of `width` bytes of 7 serves as all three planes, so red alone can be
        // compared, since it holds the indices of an 8-bit file.
        const Bytes plane(size_t(c.width), 7);
        const std::string path = Path("pad.bmp");
        ASSERT_FALSE(c.bits == 24 ? bmp_24_write(path.c_str(), c.width, 1, plane.data(),
                                                 plane.data(), plane.data())
                                  : bmp_08_write(path.c_str(), c.width, 1, plane.data()));
        const size_t palette = c.bits == 8 ? 1024 : 0;
        EXPECT_EQ(54 + palette + c.rowBytes, zr::test::readFile(path).size())
            << c.bits << "/" << c.width;
        const Read back = ReadFile(path);
        ASSERT_FALSE(back.error);
        EXPECT_EQ(plane, back.red);
    }
}

TEST_F(BmpFile, RoundTripsAndPlanes) {
    const Bytes red = {1, 2, 3, 4, 5, 6};
    const Bytes green = {10, 20, 30, 40, 50, 60};
    const Bytes blue = {100, 110, 120, 130, 140, 150};
    // A negative height writes the rows top down; the reader keeps the sign, and ReadFile sizes
    // the planes by its absolute value.
    ASSERT_FALSE(bmp_24_write(Path("c.bmp").c_str(), 3, -2, red.data(), green.data(), blue.data()));
    Read back = ReadFile(Path("c.bmp"));
    ASSERT_FALSE(back.error);
    EXPECT_EQ(3, back.width);
    EXPECT_EQ(-2, back.height) << "a negative height reads two rows and stays negative";
    EXPECT_EQ(red, back.red);
    EXPECT_EQ(green, back.green);
    EXPECT_EQ(blue, back.blue);
    EXPECT_FALSE(back.shared);

    ASSERT_FALSE(bmp_08_write(Path("i.bmp").c_str(), 3, 2, red.data()));
    back = ReadFile(Path("i.bmp"));
    ASSERT_FALSE(back.error);
    EXPECT_TRUE(back.shared) << "8-bit files give one array three times";
    EXPECT_EQ(red, back.red);
    // bmp_read_and_release must succeed (return false) on both an 8-bit file and a 24-bit file.
    EXPECT_FALSE(bmp_read_and_release(Path("i.bmp").c_str()));
    EXPECT_FALSE(bmp_read_and_release(Path("c.bmp").c_str()));
}

TEST_F(BmpFile, LargerHeadersAreSkippedByTheDataOffset) {
    // Two pixels encoded once with a 124-byte info header at 24 bits and once at 8 bits; the
    // reader must find the pixels at the data offset in the file header, whatever the info
    // header's size.
    const Picture picture = Make(2, 1, {10, 20, 30, 255, 40, 50, 60, 255});
    ASSERT_TRUE(
        zr::test::writeFile(Path("v5.bmp"), ToString(*EncodeBmp(picture, {124, 24, 0, false}))));
    const Read back = ReadFile(Path("v5.bmp"));
    ASSERT_FALSE(back.error);
    EXPECT_EQ((Bytes{10, 40}), back.red);
    EXPECT_EQ((Bytes{30, 60}), back.blue);
    ASSERT_TRUE(
        zr::test::writeFile(Path("p.bmp"), ToString(*EncodeBmp(picture, {40, 8, 0, false}))));
    const Read indexed = ReadFile(Path("p.bmp"));
    ASSERT_FALSE(indexed.error);
    // The 8-bit planes hold palette indices: the first pixel is index 0 and the second is index 1.
    EXPECT_EQ((Bytes{0, 1}), indexed.red) << "indices, not palette bytes";
}

TEST_F(BmpFile, MissingLastPaddingIsOnlyAWarning) {
    const Bytes plane = {9, 9};
    ASSERT_FALSE(
        bmp_24_write(Path("w.bmp").c_str(), 1, 2, plane.data(), plane.data(), plane.data()));
    std::string bytes = zr::test::readFile(Path("w.bmp"));
    bytes.pop_back();
    ASSERT_TRUE(zr::test::writeFile(Path("w.bmp"), bytes));
    Console console;
    const Read back = ReadFile(Path("w.bmp"));
    EXPECT_FALSE(back.error);
    EXPECT_EQ("\nBMP_24_DATA_READ - Warning!\n  Failed while reading padding character 0\n"
              "  of total 1 characters\n  at the end of line 1\n\n  This is a minor error.\n",
              console.Text());
}

TEST_F(BmpFile, FailuresAreReportedAsText) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(zr::test::writeFile(Path(name), bytes));
        return Path(name);
    };
    std::string good;
    {
        const Bytes plane = {1, 2, 3, 4};
        EXPECT_FALSE(
            bmp_24_write(Path("g.bmp").c_str(), 2, 2, plane.data(), plane.data(), plane.data()));
        good = zr::test::readFile(Path("g.bmp"));
    }
    std::string huge = good;
    // Bytes 18 to 21 are the little-endian width; the fourth byte stays 0.
    huge[18] = huge[19] = huge[20] = '\x7F'; // width near 8 million
    std::string rle = good;
    // Byte 30 is the info header's compression field; any value other than 0 is refused.
    rle[30] = 1;
    const struct {
        const char* name;
        std::string path;
        std::string text;
    } cases[] = {
        {"no file", Path("none.bmp"),
         "\nBMP_READ - Fatal error!\n  Could not open the input file.\n"},
        {"short file header", write("s.bmp", "BM\x01"),
         "\nBMP_READ: Fatal error!\n  BMP_HEADER1_READ failed.\n"},
        {"wrong magic", write("m.bmp", "XY" + good.substr(2)),
         "\nBMP_READ: Fatal error!\n  The file's internal magic number is not \"BM\".\n"
         "  with the numeric value 16973\n\n  Instead, it is \"XY\".\n  with the numeric value "
         "22617\n\n"
         "  (Perhaps you need to reverse the byte swapping option!)\n"},
        {"short info header", write("i.bmp", good.substr(0, 30)),
         "\nBMP_READ: Fatal error!\n  BMP_HEADER2_READ failed.\n"},
        {"size beyond the limits", write("h.bmp", huge),
         "\nBMP_READ: Fatal error!\n  The image size is out of range.\n"},
        {"compressed", write("r.bmp", rle),
         "\nBMP_READ: Fatal error!\n  Only uncompressed files with a 40-byte or larger header are "
         "read.\n"},
        {"pixels cut", write("c.bmp", good.substr(0, 57)),
         "\nBMP_24_DATA_READ: Fatal error!\n  Failed reading B for pixel (1,0).\n"
         "\nBMP_READ: Fatal error!\n  BMP_24_DATA_READ failed.\n"},
    };
    // Every case must fail, and the printed text must match in full, including the second message
    // that bmp_read adds when a lower-level read fails.
    for (const auto& c : cases) {
        Console console;
        EXPECT_TRUE(ReadFile(c.path).error) << c.name;
        EXPECT_EQ(c.text, console.Text()) << c.name;
    }
}

TEST_F(BmpFile, TheSwapFlagChoosesTheHeaderByteOrder) {
    const Bytes plane = {5, 6, 7};
    // With the flag false, header fields are written high byte first, so width 3 at offset 18
    // becomes 00 00 00 03; reading back with the same flag gives 3 again.
    bmp_swap_flag_set(false);
    EXPECT_FALSE(bmp_swap_flag_get());
    ASSERT_FALSE(
        bmp_24_write(Path("be.bmp").c_str(), 3, 1, plane.data(), plane.data(), plane.data()));
    const std::string bytes = zr::test::readFile(Path("be.bmp"));
    EXPECT_EQ("BM", bytes.substr(0, 2)) << "the type is written the same in both orders";
    EXPECT_EQ(std::string("\0\0\0\x03", 4), bytes.substr(18, 4)) << "width, high half first";
    const Read back = ReadFile(Path("be.bmp"));
    ASSERT_FALSE(back.error);
    EXPECT_EQ(3, back.width);
    EXPECT_EQ(plane, back.green);
}

TEST_F(BmpFile, PrintingAndSamples) {
    // The 24-bit sample is 200 wide; the checks below take one pixel from each colour region at
    // index row × 200 + column.
    ASSERT_FALSE(bmp_24_write_sample(Path("s24.bmp").c_str()));
    ASSERT_FALSE(bmp_08_write_sample(Path("s8.bmp").c_str()));
    const Read sample = ReadFile(Path("s24.bmp"));
    ASSERT_FALSE(sample.error);
    EXPECT_EQ(200, sample.width);
    EXPECT_EQ(255, sample.red[0]) << "row 0, column 0: red";
    EXPECT_EQ(255, sample.red[size_t(199)]) << "row 0 is red up to column 200";
    EXPECT_EQ(255, sample.blue[size_t(150) * 200 + 190]) << "past 200 - i and at or past i: blue";
    EXPECT_EQ(255, sample.green[size_t(190) * 200 + 150]) << "past 200 - i, before i: green";
    const Read indices = ReadFile(Path("s8.bmp"));
    ASSERT_FALSE(indices.error);
    // The 8-bit sample is 255 wide, so row 4, column 3 is at index 4 × 255 + 3, and its value
    // there is 3 % 5, that is 3.
    EXPECT_EQ(3 % 5, indices.red[size_t(4) * 255 + 3]);

    Console console;
    // bmp_print_file returns false on success and prints header fields and palette entries as
    // decimal numbers.
    EXPECT_FALSE(bmp_print_file(Path("s8.bmp").c_str()));
    const std::string text = console.Text();
    EXPECT_NE(std::string::npos, text.find("    WIDTH =           255\n"));
    EXPECT_NE(std::string::npos, text.find("    COLORSUSED =      256\n"));
    EXPECT_NE(std::string::npos, text.find("     2       2       2       2       0\n"))
        << "numbers, not bytes";
}

} // namespace
} // namespace zr::media_test
