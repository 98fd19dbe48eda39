// Run-length coded BMP (8 and 4 bits) from hand-made command streams: runs, literals and their
// padding, deltas, end of line and of bitmap, what runs past a row, and data cut short.

#include "ImageFixtures.h"

#include "platform/media/StillImage.h"

#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

using zr::media::StillImage;

// 16 colours, so every 4-bit index has a palette entry of its own.
constexpr int kColours = 16;

// The three channel functions give each index a colour of its own: index 2 is (34, 221, 102).
uint8_t Red(int index) {
    return uint8_t(17 * index);
}
uint8_t Green(int index) {
    return uint8_t(255 - 17 * index);
}
uint8_t Blue(int index) {
    return uint8_t(100 + index);
}

// Writes the low `bytes` bytes of value, low byte first: Put(b, 0x1234, 2) appends 0x34, 0x12.
void Put(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// A bottom-up BMP with a palette of kColours distinct colours and `data` as its pixels.
Bytes RunLengthBmp(int width, int height, bool four, const Bytes& data) {
    // 14-byte file header, 40-byte info header and 16 × 4 palette bytes, so the pixel data starts
    // at 118.
    constexpr uint32_t kDataAt = 14 + 40 + 4 * kColours;
    Bytes b = {'B', 'M'};
    Put(b, kDataAt + uint32_t(data.size()), 4);
    Put(b, 0, 4);
    Put(b, kDataAt, 4);
    Put(b, 40, 4);
    Put(b, uint32_t(width), 4);
    Put(b, uint32_t(height), 4);
    Put(b, 1, 2);
    Put(b, four ? 4 : 8, 2);
    // The compression field is 2 (run-length, 4 bits) or 1 (run-length, 8 bits); the size field
    // after it is the length of the command data.
    Put(b, four ? 2 : 1, 4);
    Put(b, uint32_t(data.size()), 4);
    Put(b, 0, 4); // resolution
    Put(b, 0, 4);
    Put(b, kColours, 4);
    Put(b, 0, 4);
    for (int i = 0; i < kColours; ++i) {
        // Palette entries are stored blue, green, red and then a zero byte.
        b.insert(b.end(), {Blue(i), Green(i), Red(i), 0});
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Rows top down, a hex digit a palette index and '.' a pixel the data never reaches.
Bytes Expected(const std::vector<std::string>& rows) {
    Bytes rgba;
    for (const std::string& row : rows) {
        for (const char c : row) {
            if (c == '.') {
                // A pixel the commands never write is expected to be transparent black.
                rgba.insert(rgba.end(), {0, 0, 0, 0});
                continue;
            }
            // Parses a single hex digit, so the indices 'A' to 'F' are 10 to 15.
            const int index = std::stoi(std::string(1, c), nullptr, 16);
            rgba.insert(rgba.end(), {Red(index), Green(index), Blue(index), 255});
        }
    }
    return rgba;
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

struct Case {
    const char* name;
    bool four;
    Bytes data;
    std::vector<std::string> rows; // all of the same width; none when the file must fail
};

// Rows are listed top down, while the data starts at the bottom row. In the first case, 1,1 is one
// pixel of index 1 and 0,4 is a literal of 2, 3, 4, 5, giving "12345"; 0,0 ends the line; 3,6 and
// 2,7 give "66677"; 5,8 gives "88888"; and 0,1 ends the bitmap.
TEST(BmpRunLength, CommandsPlacePixelsWhereTheyPoint) {
    const Case cases[] = {
        {"runs and literals, a line each",
         false,
         {1, 1, 0, 4, 2, 3, 4, 5, 0, 0, 3, 6, 2, 7, 0, 0, 5, 8, 0, 1},
         {"88888", "66677", "12345"}},
        {"an odd literal is padded to a whole word",
         false,
         {0, 3, 9, 10, 11, 0, 2, 12, 0, 0, 5, 1, 0, 1},
         {"11111", "9ABCC"}},
        {"a delta skips right and up, leaving its gap transparent",
         false,
         {1, 1, 0, 2, 2, 1, 2, 2, 0, 1},
         {".....", "...22", "1...."}},
        {"a delta past the last row ends the picture",
         false,
         {2, 3, 0, 2, 0, 9, 2, 4},
         {".....", "33..."}},
        {"the end of bitmap leaves the rows above it transparent",
         false,
         {5, 6, 0, 0, 0, 1, 9, 9},
         {".....", ".....", "66666"}},
        {"the rows ending without an end of bitmap",
         false,
         {5, 6, 0, 0, 5, 7, 0, 0},
         {"77777", "66666"}},
        {"a run past the row is cut, and so is what follows before the line ends",
         false,
         {7, 3, 2, 4, 0, 0, 2, 5, 0, 1},
         {"55...", "33333"}},
        {"a literal past the row is cut",
         false,
         {2, 1, 0, 6, 2, 3, 4, 5, 6, 7, 0, 0, 0, 1},
         {".....", "11234"}},
        {"four bits: a run alternates its two indices",
         true,
         {5, 0x12, 0, 0, 4, 0x33, 0, 1},
         {"3333.", "12121"}},
        {"four bits: odd literals take whole bytes, padded to a word",
         true,
         {0, 3, 0x45, 0x60, 2, 0x77, 0, 0, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1},
         {"ABCDE", "45677"}},
        {"four bits: deltas, and runs past the row",
         true,
         {1, 0x10, 0, 2, 2, 0, 9, 0x23, 0, 0, 0, 2, 1, 1, 2, 0x55, 0, 1},
         {".55..", ".....", "1..23"}},
        {"a long run fills the whole row",
         true,
         {255, 0x12, 45, 0x34, 0, 1},
         {Repeat("12", 127) + "1" + Repeat("34", 22) + "3"}},
        {"a long eight-bit run cut by the row's end",
         false,
         {255, 9, 255, 10, 0, 1},
         {Repeat("9", 255) + Repeat("A", 45)}},
    };
    for (const Case& c : cases) {
        // Width and height come from the expected rows, so every case needs at least one row and
        // all its rows must be the same length.
        const int width = int(c.rows.front().size());
        const int height = int(c.rows.size());
        StillImage image;
        ASSERT_TRUE(zr::media::DecodeBmp(RunLengthBmp(width, height, c.four, c.data), &image))
            << c.name;
        EXPECT_EQ(width, image.width) << c.name;
        EXPECT_EQ(height, image.height) << c.name;
        EXPECT_EQ(Expected(c.rows), image.Rgba()) << c.name;
        // The picture must be opaque exactly when every pixel was written.
        bool opaque = true;
        for (const std::string& row : c.rows) {
            opaque = opaque && row.find('.') == std::string::npos;
        }
        EXPECT_EQ(opaque, image.opaque) << c.name;
    }
}

TEST(BmpRunLength, DataCutShortFails) {
    const Case cases[] = {
        {"ends before the last row", false, {5, 1, 0, 0}, {}},
        {"ends inside a command", false, {5, 1, 0, 0, 5}, {}},
        {"ends inside a delta", false, {1, 1, 0, 2, 1}, {}},
        {"ends inside a literal", false, {0, 4, 1, 2, 3}, {}},
        {"lacks a literal's padding", false, {0, 3, 1, 2, 3}, {}},
        {"four bits: lacks a literal's padding", true, {0, 5, 0x12, 0x34, 0x50}, {}},
        {"ends at the end of a row without its end of line", false, {5, 1}, {}},
    };
    for (const Case& c : cases) {
        StillImage image;
        // Each failing case has no rows, so it uses a fixed 5 × 2 picture.
        EXPECT_FALSE(zr::media::DecodeBmp(RunLengthBmp(5, 2, c.four, c.data), &image)) << c.name;
    }
}

} // namespace
} // namespace zr::media_test
