/*
 * Checks the movie writer end to end. Each test calls Create on a CZR_QuickTimeSwfWriter, then
 * AddVideoTrack before adding frames, then a sound or Flash track as needed, then Finish or lets
 * the destructor finish. The result is inspected three ways: ffprobe's flat key=value output,
 * frames or samples decoded by ffmpeg, and the file's own boxes walked by Children and Find.
 * Pattern supplies RGBA frames in which every byte depends on position and seed, so mix-ups show.
 * After each refusal the status is read from GetLastStatus, and the writers' __qtphat work files
 * in the temp folder are listed to show they are removed.
 */
#include "MovieFiles.h"

#include "foundation/ZR_SpecialFolders.h"
#include "media/ZR_Movie.h"
#include "media/ZR_QuickTimeSwfWriter.h"
#include "platform/cf/CFBundle.h"
#include "platform/toolbox/QuickDraw.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads four bytes at at as a big-endian number, the byte order of movie box fields. Each char is
// cast through uint8_t so bytes of 0x80 and above are not sign-extended.
uint32_t BE32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// Two-byte form of BE32, used for fields such as volume, channel count and sample size.
uint16_t BE16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

// One box of a movie file: its type, where its body starts and its body's length.
struct Box {
    // The four-character type copied from the box header.
    std::string type;
    // File offset just past the 8- or 16-byte header.
    size_t body = 0;
    // Body length only, header excluded.
    size_t length = 0;
};

// The boxes directly inside [begin, end); a size that runs past the end stops the walk.
std::vector<Box> Children(const std::string& file, size_t begin, size_t end) {
    std::vector<Box> boxes;
    // A 32-bit size of 1 means a 64-bit size follows the type, making the header 16 bytes. For
    // example, size 1 followed by 0 and 40 gives a 40-byte box with a 24-byte body.
    while (begin + 8 <= end) {
        uint64_t size = BE32(file, begin);
        size_t header = 8;
        if (size == 1) {
            size = uint64_t(BE32(file, begin + 8)) << 32 | BE32(file, begin + 12);
            header = 16;
        }
        // A size below its own header, zero included, would never advance the walk, and one past
        // end would read outside the parent. Either case ends the walk with a test failure.
        if (size < header || begin + size > end) {
            ADD_FAILURE() << "box runs past its parent at " << begin;
            break;
        }
        boxes.push_back({file.substr(begin + 4, 4), begin + header, size_t(size) - header});
        begin += size_t(size);
    }
    return boxes;
}

// The first box along a path such as "moov/udta/ptyc" inside `from` (the whole file when not
// given).
std::optional<Box> Find(const std::string& file, const std::string& path,
                        std::optional<Box> from = std::nullopt) {
    // With no start box, the whole file acts as a nameless box, so top-level boxes are found the
    // same way as nested ones.
    Box current = from ? *from : Box{"", 0, file.size()};
    std::stringstream steps(path);
    for (std::string step; std::getline(steps, step, '/');) {
        // Boxes with fields before their children.
        const size_t skip = current.type == "stsd" || current.type == "dref" ? 8 : 0;
        std::optional<Box> found;
        // Only the first box of the step's type counts, so "moov/trak" finds the first track;
        // TrackBox reaches the others.
        for (const Box& box : Children(file, current.body + skip, current.body + current.length)) {
            if (box.type == step) {
                found = box;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        // Each later step searches only inside the body of the box just found.
        current = *found;
    }
    return current;
}

// The n-th track (from 0).
std::optional<Box> TrackBox(const std::string& file, size_t n) {
    const auto moov = Find(file, "moov");
    if (!moov) {
        return std::nullopt;
    }
    std::vector<Box> tracks;
    // Only direct children of moov named trak are counted, in file order, so track n is the n-th
    // trak in the file.
    for (const Box& box : Children(file, moov->body, moov->body + moov->length)) {
        if (box.type == "trak") {
            tracks.push_back(box);
        }
    }
    return n < tracks.size() ? std::optional<Box>(tracks[n]) : std::nullopt;
}

std::string Body(const std::string& file, const Box& box) {
    return file.substr(box.body, box.length);
}

// An uncompressed SWF header: 8-byte signature, a rectangle of 15-bit fields, rate and count.
std::string SwfFile(char signature, unsigned rate, unsigned frames) {
    // These fixed bytes are the same in every file; only rate and frame count vary between
    // callers.
    std::string body = {char(0x78), 0, 5, char(0x5F), 0, 0, char(0x0F), char(0xA0), 0};
    // The rate is 8.8 fixed point written low byte first, so 0x0C00 (12.0) becomes 00 0C. Frames
    // are likewise 16-bit little-endian.
    body += char(rate & 0xFF);
    body += char(rate >> 8);
    body += char(frames & 0xFF);
    body += char(frames >> 8);
    body += std::string("\x40\x00\x00\x00", 4); // an end tag and some padding
    // The signature char chooses the form: 'F' gives an uncompressed file and any other char a
    // zlib-compressed body. The fourth byte is the version, 10.
    std::string head = {signature, 'W', 'S', 10};
    // The length field holds the uncompressed size including the 8-byte head, even when the body
    // is compressed, written low byte first.
    const uint32_t length = uint32_t(8 + body.size());
    for (int i = 0; i < 4; ++i) {
        head += char(length >> (8 * i));
    }
    if (signature == 'F') {
        return head + body;
    }
    // compressBound gives the most compress can need. compress then sets packedSize to the bytes
    // it produced, which is all that is kept.
    uLongf packedSize = compressBound(uLong(body.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(body.data()), uLong(body.size()));
    return head + packed.substr(0, packedSize);
}

class SwfWriterTest : public testing::Test {
protected:
    zr::test::TempDir dir{"moviewriter"};

    std::string PathOf(const std::string& name) const { return dir.str(true) + name; }
    // out.mov is the default because most tests read that file back.
    CZR_Path OutPath(const std::string& name = "out.mov") const {
        return CZR_Path(PathOf(name).c_str());
    }

    // ffprobe's answer in its flat form, as key=value pairs.
    std::map<std::string, std::string> Probe(const std::string& movie,
                                             const std::vector<std::string>& extra = {}) {
        // "-of flat" makes ffprobe print one key=value line per field, with keys such as
        // streams.stream.0.width.
        std::vector<std::string> args = {"-of", "flat"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(movie);
        const std::string out = zr::test::ffprobeOutput(args);
        EXPECT_FALSE(out.empty()) << movie;
        std::map<std::string, std::string> values;
        std::stringstream lines(out);
        // Lines without '=' are skipped. Quoted string values lose their first and last char, and
        // a repeated key keeps its last value.
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            values[line.substr(0, eq)] = value;
        }
        return values;
    }

    // Every frame of a video track as RGBA, decoded by ffmpeg.
    std::string DecodeFrames(const std::string& movie, int track = 0) {
        // "0:v:N" picks the N-th video stream of input 0, counted from 0. rgba output gives 4
        // bytes per pixel, so frames compare directly with Pattern's bytes.
        return zr::test::ffmpegOutput({"-i", movie, "-map", "0:v:" + std::to_string(track), "-f",
                                       "rawvideo", "-pix_fmt", "rgba", "-"});
    }
};

// Every channel depends on x, y and seed, alpha included (255 - 9xy), so swapped channels, rows,
// pixels or frames change the bytes. Values wrap at 256 through the uint8_t casts.
Bytes Pattern(int width, int height, int seed) {
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.insert(rgba.end(), {uint8_t(x * 40 + seed), uint8_t(y * 50 + seed * 3),
                                     uint8_t((x ^ y) * 17 + seed), uint8_t(255 - x * y * 9)});
        }
    }
    return rgba;
}

// 12.9 fps truncates to 12, with 10 units per frame, giving a time scale of 120. Three frames span
// 30 units, and 30/120 is the expected 0.25 seconds.
TEST_F(SwfWriterTest, FrameRateTruncatesAndThreeFramesAreThreeSamples) {
    CZR_QuickTimeSwfWriter writer;
    ASSERT_TRUE(writer.Create(OutPath(), 5, 3, 12.9, CZR_QuickTimeSwfWriter::kController));
    EXPECT_EQ(12, writer.frameRate);
    EXPECT_EQ(120, writer.timeScale);
    EXPECT_EQ(10, writer.frameDuration);
    ASSERT_TRUE(writer.AddVideoTrack());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(5, 3, i).data()));
    }
    EXPECT_EQ(3, writer.frameCount);
    ASSERT_TRUE(writer.Finish());

    auto probe = Probe(PathOf("out.mov"), {"-show_streams", "-show_format"});
    EXPECT_EQ("video", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ("rawvideo", probe["streams.stream.0.codec_name"]);
    EXPECT_EQ("1/120", probe["streams.stream.0.time_base"]);
    EXPECT_EQ("3", probe["streams.stream.0.nb_frames"]);
    EXPECT_EQ("30", probe["streams.stream.0.duration_ts"]);
    EXPECT_EQ("5", probe["streams.stream.0.width"]);
    EXPECT_EQ("3", probe["streams.stream.0.height"]);
    EXPECT_EQ("0.250000", probe["format.duration"]);

    auto packets = Probe(PathOf("out.mov"), {"-show_packets"});
    for (int i = 0; i < 3; ++i) {
        const std::string key = "packets.packet." + std::to_string(i) + ".";
        EXPECT_EQ("10", packets[key + "duration"]) << i;
        EXPECT_EQ(std::to_string(i * 10), packets[key + "pts"]) << i;
        // Each sample is one raw frame, 5×3 pixels of 4 bytes, so 60 bytes. The samples sit at pts
        // 0, 10 and 20.
        EXPECT_EQ("60", packets[key + "size"]) << i;
    }
    // No fourth packet exists.
    EXPECT_EQ(0u, packets.count("packets.packet.3.duration"));
}

// Four frame sources feed one track, and each is checked by decoding: packed RGBA, RGBA with
// padded rows, a 24-bit CZR_Image, and a 32-bit port.
TEST_F(SwfWriterTest, FramesDecodeToThePixelsAdded) {
    constexpr int w = 7;
    constexpr int h = 5;
    CZR_QuickTimeSwfWriter writer;
    ASSERT_TRUE(writer.Create(OutPath(), w, h, 24, CZR_QuickTimeSwfWriter::kFlatten));
    ASSERT_TRUE(writer.AddVideoTrack());
    std::string expected;
    auto expect = [&](const Bytes& rgba) { expected.append(rgba.begin(), rgba.end()); };

    const Bytes packed = Pattern(w, h, 1);
    ASSERT_TRUE(writer.AddFrameFromRgbaPacked(packed.data()));
    expect(packed);

    // Rows with padding after them.
    const Bytes second = Pattern(w, h, 2);
    Bytes padded;
    for (int y = 0; y < h; ++y) {
        padded.insert(padded.end(), second.begin() + y * w * 4, second.begin() + (y + 1) * w * 4);
        // Twelve 0xAB bytes end each row. The row stride passed below tells the writer to skip
        // them, so they must not appear in the decoded frame.
        padded.insert(padded.end(), 12, 0xAB);
    }
    ASSERT_TRUE(writer.AddFrameFromRgba(padded.data(), short(w * 4 + 12)));
    expect(second);

    // A larger 24-bit image gives its top-left part, opaque.
    CZR_Image image;
    // The image is three columns and two rows larger than the movie. Only pixels with x < w and y
    // < h enter the expected bytes, with alpha 255 since the image has none.
    ASSERT_TRUE(image.Create(w + 3, h + 2, 24, nullptr, false));
    Bytes fromImage;
    for (int y = 0; y < h + 2; ++y) {
        for (int x = 0; x < w + 3; ++x) {
            unsigned char* p = image.GetPixelAddress(x, y);
            p[0] = uint8_t(x * 20);
            p[1] = uint8_t(y * 30);
            p[2] = uint8_t(x + y);
            if (x < w && y < h) {
                fromImage.insert(fromImage.end(), {p[0], p[1], p[2], 255});
            }
        }
    }
    ASSERT_TRUE(writer.AddFrameFromImage(&image));
    expect(fromImage);

    // A port of twice the size, scaled down by taking every second pixel.
    GWorldPtr port{};
    // Rect is top, left, bottom, right, so this port is 2h rows by 2w columns.
    ASSERT_EQ(noErr, zr::tb::NewGWorld(&port, 32, Rect{0, 0, int16_t(2 * h), int16_t(2 * w)}));
    Bytes fromPort;
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            const uint32_t argb =
                0xFF000000u | uint32_t(x * 18) << 16 | uint32_t(y * 25) << 8 | uint32_t(x * y);
            zr::tb::SetPixel32(port, x, y, argb);
            // Only pixels at even x and even y are expected, giving w×h samples, and each ARGB
            // word is reordered to R, G, B, A.
            if (x % 2 == 0 && y % 2 == 0) {
                fromPort.insert(fromPort.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8),
                                                 uint8_t(argb), uint8_t(argb >> 24)});
            }
        }
    }
    ASSERT_TRUE(writer.AddFrameFromPort(port));
    zr::tb::DisposeGWorld(port);
    expect(fromPort);

    // Filled without a frame, then added through the port path's last step.
    Bytes rgb;
    Bytes filled;
    for (int i = 0; i < w * h; ++i) {
        rgb.insert(rgb.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
        filled.insert(filled.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 255});
    }
    // FillFromRgb returns h and leaves frameCount at 4, so the decoded movie holds the four frames
    // added above.
    EXPECT_EQ(h, writer.FillFromRgb(rgb.data()));
    EXPECT_EQ(4, writer.frameCount);
    ASSERT_TRUE(writer.Finish());

    const std::string decoded = DecodeFrames(PathOf("out.mov"));
    ASSERT_EQ(expected.size(), decoded.size());
    // Each frame is 7×5×4 = 140 bytes; comparing slice by slice names the frame that differs.
    for (size_t f = 0; f < 4; ++f) {
        const size_t frame = size_t(w * h * 4);
        EXPECT_EQ(expected.substr(f * frame, frame), decoded.substr(f * frame, frame))
            << "frame " << f;
    }
}

// The bools say whether the ptyc, LOOP and play items appear in moov/udta for these option bits.
struct UserDataCase {
    const char* name;
    unsigned options;
    bool ptyc;
    bool loop;
    bool play;
};

// Names the case in gtest's output.
void PrintTo(const UserDataCase& c, std::ostream* out) {
    *out << c.name;
}

class SwfWriterUserData : public SwfWriterTest, public testing::WithParamInterface<UserDataCase> {};

TEST_P(SwfWriterUserData, ItemsByOptionBits) {
    const UserDataCase& c = GetParam();
    {
        CZR_QuickTimeSwfWriter writer;
        ASSERT_TRUE(writer.Create(OutPath(), 4, 4, 10, c.options));
        ASSERT_TRUE(writer.AddVideoTrack());
        ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(4, 4, 0).data()));
    } // the destructor finishes
    const std::string file = zr::test::readFile(PathOf("out.mov"));
    ASSERT_FALSE(file.empty());
    const auto ptyc = Find(file, "moov/udta/ptyc");
    const auto loop = Find(file, "moov/udta/LOOP");
    const auto play = Find(file, "moov/udta/play");
    EXPECT_EQ(c.ptyc, ptyc.has_value());
    EXPECT_EQ(c.loop, loop.has_value());
    EXPECT_EQ(c.play, play.has_value());
    if (ptyc) {
        // ptyc's body is the four bytes "none".
        EXPECT_EQ("none", Body(file, *ptyc));
    }
    if (loop) {
        // LOOP holds four zero bytes, and play holds a single byte of 1.
        EXPECT_EQ(std::string(4, '\0'), Body(file, *loop));
    }
    if (play) {
        EXPECT_EQ(std::string(1, '\1'), Body(file, *play));
    }
    // The file reads as a movie whatever its user data.
    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    // One frame was added, and it must still read as one frame.
    EXPECT_EQ("1", probe["streams.stream.0.nb_frames"]);
}

// Options 0 and 1 both give ptyc alone. Option 4 adds LOOP and keeps ptyc. 0xE sets 2, 4 and 8
// together and gives LOOP and play without ptyc.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfWriterUserData,
    testing::Values(UserDataCase{"None", 0, true, false, false},
                    UserDataCase{"LoopPlayController", 0xE, false, true, true},
                    UserDataCase{"FlattenOnly", 1, true, false, false},
                    UserDataCase{"LoopWithoutController", 4, true, true, false}),
    [](const testing::TestParamInfo<UserDataCase>& info) { return info.param.name; });

// ZR_PathInTempFolder names the work file the writer is expected to build in. Until Finish, the
// work file exists and the output does not; after Finish it is the reverse.
TEST_F(SwfWriterTest, FlattenBuildsInTheWorkFolderAndOnlyFinishWrites) {
    CZR_Path temp;
    ASSERT_TRUE(ZR_PathInTempFolder(temp, "__qtphat.mov", true));
    const std::filesystem::path tempFile(zr::fileSystemPath(temp));
    // Options 1 and then 0, to compare box order with and without flattening.
    for (const unsigned options : {1u, 0u}) {
        const std::string out = PathOf("flat" + std::to_string(options) + ".mov");
        CZR_QuickTimeSwfWriter writer;
        ASSERT_TRUE(writer.Create(CZR_Path(out.c_str()), 2, 2, 12, options));
        ASSERT_TRUE(writer.AddVideoTrack());
        ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(2, 2, 0).data()));
        EXPECT_TRUE(std::filesystem::exists(tempFile));
        EXPECT_FALSE(std::filesystem::exists(out));
        ASSERT_TRUE(writer.Finish());
        EXPECT_FALSE(std::filesystem::exists(tempFile));
        const std::string file = zr::test::readFile(out);
        const auto top = Children(file, 0, file.size());
        // Exactly three top-level boxes are expected: ftyp, then moov and mdat in an order set by
        // option 1.
        ASSERT_EQ(3u, top.size());
        EXPECT_EQ("ftyp", top[0].type);
        // Flattened: the movie before its data; otherwise after it.
        EXPECT_EQ(options ? "moov" : "mdat", top[1].type);
        EXPECT_EQ(options ? "mdat" : "moov", top[2].type);
        EXPECT_EQ("1", Probe(out, {"-show_streams"})["streams.stream.0.nb_frames"]);
        EXPECT_TRUE(writer.Finish()) << "nothing left to do";
    }
}

// One SWF input and the mdhd values the Flash track must get from it.
struct FlashCase {
    const char* name;
    char signature;
    unsigned rate; // 8.8
    unsigned frames;
    // Expected mdhd time scale and duration of the Flash track.
    uint32_t timeScale;
    uint32_t duration;
};

// Names the case in gtest's output.
void PrintTo(const FlashCase& c, std::ostream* out) {
    *out << c.name;
}

class SwfWriterFlash : public SwfWriterTest, public testing::WithParamInterface<FlashCase> {};

// The SWF file becomes the second track as a single sample. The test checks the track's media
// header, handler, gmin, sample description, and that the sample bytes equal the SWF file.
TEST_P(SwfWriterFlash, OneSampleHoldingTheFile) {
    const FlashCase& c = GetParam();
    const std::string swf = SwfFile(c.signature, c.rate, c.frames);
    ASSERT_TRUE(zr::test::writeFile(PathOf("in.swf"), swf));
    CZR_QuickTimeSwfWriter writer;
    ASSERT_TRUE(writer.Create(OutPath(), 8, 6, 12, CZR_QuickTimeSwfWriter::kFlatten));
    ASSERT_TRUE(writer.AddVideoTrack());
    ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(8, 6, 3).data()));
    ASSERT_TRUE(writer.AddFlashTrack(CZR_Path(PathOf("in.swf").c_str()), 0x24, 0x00336699));
    ASSERT_TRUE(writer.Finish());

    const std::string file = zr::test::readFile(PathOf("out.mov"));
    const auto flash = TrackBox(file, 1);
    ASSERT_TRUE(flash);
    const auto mdhd = Find(file, "mdia/mdhd", flash);
    ASSERT_TRUE(mdhd);
    // In a version-0 mdhd, 4 bytes of version and flags and two 4-byte dates come first, so time
    // scale is at 12 and duration at 16.
    EXPECT_EQ(c.timeScale, BE32(file, mdhd->body + 12));
    EXPECT_EQ(c.duration, BE32(file, mdhd->body + 16));
    const auto handler = Find(file, "mdia/hdlr", flash);
    ASSERT_TRUE(handler);
    // hdlr's subtype follows version, flags and component type, so it sits at offset 8.
    EXPECT_EQ("flsh", file.substr(handler->body + 8, 4));
    const auto gmin = Find(file, "mdia/minf/gmhd/gmin", flash);
    ASSERT_TRUE(gmin);
    // Expected bytes: 0x24 from the third argument as a 16-bit big-endian value, then each of the
    // low three bytes of 0x00336699 widened into a 16-bit value starting from the lowest byte, so
    // 99 becomes 9999.
    EXPECT_EQ(std::string("\x00\x24\x99\x99\x66\x66\x33\x33", 8), file.substr(gmin->body + 4, 8));
    const auto stsd = Find(file, "mdia/minf/stbl/stsd", flash);
    ASSERT_TRUE(stsd);
    std::string description(28, '\0');
    description[3] = 28;
    description[15] = 1;
    // A 28-byte description whose only non-zero fields are its size, 28, and data reference index
    // 1 at bytes 14 and 15.
    EXPECT_EQ(description, file.substr(stsd->body + 8, 28));
    // 8 bytes of version, flags and entry count, plus one 28-byte description.
    EXPECT_EQ(36u, stsd->length) << "one description";
    const auto stsz = Find(file, "mdia/minf/stbl/stsz", flash);
    const auto stco = Find(file, "mdia/minf/stbl/stco", flash);
    ASSERT_TRUE(stsz && stco);
    // In stsz, the sample count is at 8 and the first entry's size at 12. In stco, the first chunk
    // offset is at 8, and it must point at the SWF's bytes unchanged.
    EXPECT_EQ(1u, BE32(file, stsz->body + 8));
    EXPECT_EQ(swf.size(), BE32(file, stsz->body + 12));
    EXPECT_EQ(swf, file.substr(BE32(file, stco->body + 8), swf.size()));

    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    EXPECT_EQ("video", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ("1", probe["streams.stream.0.nb_frames"]);
    EXPECT_EQ("data", probe["streams.stream.1.codec_type"]);
    EXPECT_EQ("1/" + std::to_string(c.timeScale), probe["streams.stream.1.time_base"]);
    EXPECT_EQ(std::to_string(c.duration), probe["streams.stream.1.duration_ts"]);
    EXPECT_EQ("1", probe["streams.stream.1.nb_frames"]);
}

// 0x1980 is 25.5 fps: the time scale doubles to 51, and 10 frames last 20. The whole rates 12 and
// 30 keep their own value as time scale, so 24 frames last 24. Zero frames still last 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwfWriterFlash,
    testing::Values(FlashCase{"TwelveFps", 'F', 0x0C00, 24, 12, 24},
                    FlashCase{"HalfFrameRateCompressed", 'C', 0x1980, 10, 51, 20},
                    FlashCase{"NoFramesLastsOne", 'F', 0x1E00, 0, 30, 1}),
    [](const testing::TestParamInfo<FlashCase>& info) { return info.param.name; });

// Each refusal is checked together with the status it leaves, both before and after a movie
// exists.
TEST_F(SwfWriterTest, RefusedInputs) {
    CZR_QuickTimeSwfWriter writer;
    EXPECT_FALSE(writer.AddVideoTrack());
    EXPECT_EQ(ZR_MovieWriterStatus::kNoMovie, writer.GetLastStatus());
    // Rates below 1, including 0.99, and NaN are bad arguments.
    for (const double rate : {0.0, 0.99, -3.0, std::nan("")}) {
        EXPECT_FALSE(writer.Create(OutPath(), 4, 4, rate, 0)) << rate;
        EXPECT_EQ(ZR_MovieWriterStatus::kBadArgument, writer.GetLastStatus());
    }
    // Zero width and 40000 rows are refused. The file status checked below comes from the folder
    // that does not exist.
    EXPECT_FALSE(writer.Create(OutPath(), 0, 4, 12, 0));
    EXPECT_FALSE(writer.Create(OutPath(), 4, 40000, 12, 0));
    EXPECT_FALSE(writer.Create(CZR_Path(PathOf("no/such/folder/out.mov").c_str()), 4, 4, 12, 0));
    EXPECT_EQ(ZR_MovieWriterStatus::kFileError, writer.GetLastStatus());

    ASSERT_TRUE(writer.Create(OutPath(), 4, 4, 12, 0));
    EXPECT_FALSE(writer.AddFrameFromRgbaPacked(Pattern(4, 4, 0).data())) << "no video track yet";
    ASSERT_TRUE(writer.AddVideoTrack());
    CZR_Image rgba;
    ASSERT_TRUE(rgba.Create(4, 4, 32, nullptr, false));
    // A 32-bit image, and a 4×3 image smaller than the 4×4 movie, are both refused, although a
    // larger 24-bit image is taken elsewhere.
    EXPECT_FALSE(writer.AddFrameFromImage(&rgba));
    CZR_Image small;
    ASSERT_TRUE(small.Create(4, 3, 24, nullptr, false));
    EXPECT_FALSE(writer.AddFrameFromImage(&small));
    EXPECT_EQ(ZR_MovieWriterStatus::kBadArgument, writer.GetLastStatus());
    EXPECT_FALSE(writer.AddFrameFromImage(nullptr));
    // 15 bytes per row is less than 4 pixels × 4 bytes.
    EXPECT_FALSE(writer.AddFrameFromRgba(Pattern(4, 4, 0).data(), 15));
    ASSERT_TRUE(zr::test::writeFile(PathOf("not.swf"), "GIF89a and more bytes"));
    // Three Flash sources are refused: a file without an SWF signature, an SWF with rate 0, and a
    // missing file.
    EXPECT_FALSE(writer.AddFlashTrack(CZR_Path(PathOf("not.swf").c_str()), 0, 0));
    ASSERT_TRUE(zr::test::writeFile(PathOf("still.swf"), SwfFile('F', 0, 5)));
    EXPECT_FALSE(writer.AddFlashTrack(CZR_Path(PathOf("still.swf").c_str()), 0, 0));
    EXPECT_FALSE(writer.AddFlashTrack(CZR_Path(PathOf("missing.swf").c_str()), 0, 0));
    EXPECT_EQ(ZR_MovieWriterStatus::kFileError, writer.GetLastStatus());
    EXPECT_EQ(0, writer.frameCount);
    // Refusals leave the movie finishable, with the video track as its only track.
    ASSERT_TRUE(writer.Finish());
    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    EXPECT_EQ("video", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ(0u, probe.count("streams.stream.1.codec_type"));
}

// ffmpeg's decode of the first sound track as 16-bit little-endian samples.
std::string DecodedSound(const std::string& path) {
    // Samples are converted to signed 16-bit little-endian whatever the source's coding, so two
    // files can be compared as strings.
    return zr::test::ffmpegOutput(
        {"-i", path, "-map", "0:a:0", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
}

// The sample rate and channel count the sound track must have, and the options passed to Create.
struct SoundCase {
    const char* name;
    const char* source;
    int rate;
    int channels;
    unsigned options;
};

// Names the case in gtest's output.
void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << c.name;
}

class SwfWriterSound : public SwfWriterTest, public testing::WithParamInterface<SoundCase> {};

TEST_P(SwfWriterSound, SamplesAreTheSourcesDecodedSound) {
    const SoundCase& c = GetParam();
    const std::string source = zr::media_test::MoviePath(c.source);
    // The sound up to its own length: the padding of a coded sound's last frame is left out.
    const std::string expected =
        DecodedSound(source).substr(0, zr::media_test::ProbedSoundBytes(source));
    ASSERT_FALSE(expected.empty());
    // Frames per channel = bytes / (2 bytes × channels).
    const size_t frames = expected.size() / size_t(2 * c.channels);
    CZR_QuickTimeSwfWriter writer;
    // Three frames at 10 fps last 180 movie units of 600 per second, the least duration the movie
    // can have below.
    ASSERT_TRUE(writer.Create(OutPath(), 4, 4, 10, c.options));
    ASSERT_TRUE(writer.AddVideoTrack());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(4, 4, i).data()));
    }
    ASSERT_TRUE(writer.AddSoundFromFile(CZR_Path(source.c_str())));
    EXPECT_EQ(ZR_MovieWriterStatus::kOk, writer.GetLastStatus());
    ASSERT_TRUE(writer.Finish());
    const std::string out = PathOf("out.mov");

    auto probe = Probe(out, {"-show_streams"});
    EXPECT_EQ("3", probe["streams.stream.0.nb_frames"]);
    const std::string a = "streams.stream.1.";
    EXPECT_EQ("audio", probe[a + "codec_type"]);
    // pcm_s16be means 16-bit big-endian raw samples.
    EXPECT_EQ("pcm_s16be", probe[a + "codec_name"]);
    EXPECT_EQ(std::to_string(c.rate), probe[a + "sample_rate"]);
    EXPECT_EQ(std::to_string(c.channels), probe[a + "channels"]);
    EXPECT_EQ("1/" + std::to_string(c.rate), probe[a + "time_base"]);
    EXPECT_EQ(std::to_string(frames), probe[a + "duration_ts"]);
    EXPECT_EQ(std::to_string(frames), probe[a + "nb_frames"]);
    EXPECT_TRUE(expected == DecodedSound(out)) << "samples differ";

    // The track as written: a sound media header, full volume, no size, and the sound
    // description of a 16-bit sound resource.
    const std::string file = zr::test::readFile(out);
    const auto sound = TrackBox(file, 1);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(Find(file, "mdia/minf/smhd", sound).has_value());
    // An edit only when the sound lasts a whole number of movie units; else the whole media.
    EXPECT_EQ(frames * 600 % size_t(c.rate) == 0, Find(file, "edts", sound).has_value());
    const auto tkhd = Find(file, "tkhd", sound);
    ASSERT_TRUE(tkhd);
    // tkhd offset 36 is the volume as 8.8 fixed point, so 0x100 is 1.0. Offsets 76 and 80 are
    // width and height, zero for sound.
    EXPECT_EQ(0x100, BE16(file, tkhd->body + 36));
    EXPECT_EQ(0u, BE32(file, tkhd->body + 76));
    EXPECT_EQ(0u, BE32(file, tkhd->body + 80));
    const auto stsd = Find(file, "mdia/minf/stbl/stsd", sound);
    ASSERT_TRUE(stsd);
    EXPECT_EQ(44u, stsd->length) << "one 36-byte description";
    const size_t d = stsd->body + 8;
    // d points past stsd's version, flags and count. The description holds its size at 0, format
    // at 4, data reference index at 14, channels at 24, sample size at 26, and rate as 16.16 fixed
    // point at 32.
    EXPECT_EQ(36u, BE32(file, d));
    EXPECT_EQ("raw ", file.substr(d + 4, 4));
    EXPECT_EQ(1, BE16(file, d + 14));
    EXPECT_EQ(c.channels, BE16(file, d + 24));
    EXPECT_EQ(16, BE16(file, d + 26));
    EXPECT_EQ(uint32_t(c.rate) << 16, BE32(file, d + 32));

    // Our own engine reads the same tracks and samples.
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(out.c_str()));
    ASSERT_TRUE(movie.HasVideo());
    ASSERT_TRUE(movie.HasSound());
    EXPECT_EQ(3, movie.movie->av->VideoTrack()->sampleCount);
    const zr::media::MovieTrack* track = movie.movie->av->SoundTrack();
    EXPECT_EQ(c.rate, track->timeScale);
    EXPECT_EQ(int64_t(frames), track->sampleCount);
    EXPECT_EQ(int64_t(frames), track->duration);
    // Adding rate/2 before dividing rounds the sound's length in 600ths to the nearest unit; for
    // example, 22050 frames at 22050 Hz give 600. The movie's duration is the longer of this and
    // video's 180, within 1.
    const int64_t soundTime = (int64_t(frames) * 600 + c.rate / 2) / c.rate;
    EXPECT_NEAR(double(std::max<int64_t>(180, soundTime)), double(movie.GetDuration()), 1);
    const std::string wave = PathOf("back.wav");
    ASSERT_TRUE(movie.ExportSoundToFile(wave.c_str(), zr::media::FourCC("WAVE"), 0, nullptr));
    // substr(44) skips a plain 44-byte WAVE header, leaving the samples.
    EXPECT_TRUE(expected == zr::test::readFile(wave).substr(44)) << "samples differ";
}

// The sources cover WAVE, AIFF, PCM in AVI, AAC in MP4 and MP3 in MOV, with option 1 on two of
// them.
INSTANTIATE_TEST_SUITE_P(Sources, SwfWriterSound,
                         testing::Values(SoundCase{"Wave", "tone.wav", 8000, 1, 0},
                                         SoundCase{"AiffFlattened", "tone.aiff", 11025, 1, 1},
                                         SoundCase{"StereoAvi", "mjpeg_pcm.avi", 22050, 2, 0},
                                         SoundCase{"AacFlattened", "h264_aac.mp4", 44100, 1, 1},
                                         SoundCase{"Mp3InMov", "mjpeg_mp3.mov", 44100, 1, 0}),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             return info.param.name;
                         });

// The description's rate field holds rate << 16 in 32 bits, so 96000 cannot fit, since 65535 is
// the most it holds. It is halved to 48000, 0.25 s gives 12000 samples, and these must equal
// ffmpeg's own 48 kHz resampling.
TEST_F(SwfWriterTest, RatesTheSoundHeaderCannotHoldAreHalved) {
    const std::string source = PathOf("high.wav");
    ASSERT_TRUE(zr::test::runFfmpeg({"-f", "lavfi", "-i",
                                     "sine=frequency=1000:sample_rate=96000:duration=0.25", "-ac",
                                     "2", "-c:a", "pcm_s16le", source}));
    CZR_QuickTimeSwfWriter writer;
    ASSERT_TRUE(writer.Create(OutPath(), 2, 2, 12, 0));
    ASSERT_TRUE(writer.AddSoundFromFile(CZR_Path(source.c_str())));
    ASSERT_TRUE(writer.Finish());
    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    EXPECT_EQ("audio", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ("48000", probe["streams.stream.0.sample_rate"]);
    EXPECT_EQ("12000", probe["streams.stream.0.duration_ts"]);
    const std::string resampled = zr::test::ffmpegOutput(
        {"-i", source, "-ar", "48000", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
    EXPECT_TRUE(resampled == DecodedSound(PathOf("out.mov"))) << "samples differ";
}

TEST_F(SwfWriterTest, SoundTrackTakesTheSourceNextToTheApplication) {
    // A bundle folder under the isolated test root makes the next-to-application path land in the
    // test's own folder.
    const std::filesystem::path bundle = zr::test::isolatedRoot() / "Writer.app";
    std::filesystem::create_directories(bundle);
    zr::cf::setMainBundleFolder(bundle.string() + "/");
    CZR_Path next;
    ASSERT_TRUE(ZR_PathNextToApplication(next, "_0aacc01.mov", false));
    const std::filesystem::path place(zr::fileSystemPath(next));
    ASSERT_EQ(zr::test::isolatedRoot(), place.parent_path()) << "a place of the test's own";

    CZR_QuickTimeSwfWriter writer;
    // Before Create there is no movie, so the status is kNoMovie.
    EXPECT_FALSE(writer.AddSoundTrack());
    EXPECT_EQ(ZR_MovieWriterStatus::kNoMovie, writer.GetLastStatus());
    ASSERT_TRUE(writer.Create(OutPath(), 2, 2, 12, 0));
    EXPECT_FALSE(writer.AddSoundTrack()) << "no source there yet";
    EXPECT_EQ(ZR_MovieWriterStatus::kFileError, writer.GetLastStatus());
    // The source's name is fixed by the path computed above; only once that file exists does
    // AddSoundTrack succeed.
    std::filesystem::copy_file(zr::media_test::MoviePath("tone.aiff"), place);
    EXPECT_TRUE(writer.AddSoundTrack());
    ASSERT_TRUE(writer.Finish());
    std::filesystem::remove(place);
    // Both steps are undone so later tests see no bundle folder and no stray source file.
    zr::cf::setMainBundleFolder("");

    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    EXPECT_EQ("audio", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ("11025", probe["streams.stream.0.sample_rate"]);
    EXPECT_EQ(0u, probe.count("streams.stream.1.codec_type")) << "one track, not an empty one";
    EXPECT_TRUE(DecodedSound(zr::media_test::MoviePath("tone.aiff")) ==
                DecodedSound(PathOf("out.mov")));
}

// A missing file, text that is no movie, an SWF and a folder must each report a file error. A
// readable movie without sound must report a bad argument. None of them may add a track.
TEST_F(SwfWriterTest, SourcesWithoutSoundAreReportedAndAddNoTrack) {
    ASSERT_TRUE(zr::test::writeFile(PathOf("text.mov"), "no movie at all"));
    ASSERT_TRUE(zr::test::writeFile(PathOf("movie.swf"), SwfFile('F', 0x0C00, 4)));
    const struct {
        std::string path;
        ZR_MovieWriterStatus status;
    } cases[] = {
        {PathOf("missing.mov"), ZR_MovieWriterStatus::kFileError},
        {PathOf("text.mov"), ZR_MovieWriterStatus::kFileError},
        {PathOf("movie.swf"), ZR_MovieWriterStatus::kFileError},
        {dir.str(), ZR_MovieWriterStatus::kFileError},
        {zr::media_test::MoviePath("video_only.mkv"), ZR_MovieWriterStatus::kBadArgument},
    };
    CZR_QuickTimeSwfWriter writer;
    // Before Create, even a missing file gives kNoMovie, so the movie check comes first.
    EXPECT_FALSE(writer.AddSoundFromFile(CZR_Path(cases[0].path.c_str())));
    EXPECT_EQ(ZR_MovieWriterStatus::kNoMovie, writer.GetLastStatus());
    ASSERT_TRUE(writer.Create(OutPath(), 4, 4, 12, 0));
    ASSERT_TRUE(writer.AddVideoTrack());
    ASSERT_TRUE(writer.AddFrameFromRgbaPacked(Pattern(4, 4, 0).data()));
    for (const auto& c : cases) {
        EXPECT_FALSE(writer.AddSoundFromFile(CZR_Path(c.path.c_str()))) << c.path;
        EXPECT_EQ(c.status, writer.GetLastStatus()) << c.path;
    }
    ASSERT_TRUE(writer.Finish());
    const std::string file = zr::test::readFile(PathOf("out.mov"));
    EXPECT_TRUE(TrackBox(file, 0).has_value());
    EXPECT_FALSE(TrackBox(file, 1).has_value()) << "no empty sound track is left";
    auto probe = Probe(PathOf("out.mov"), {"-show_streams"});
    EXPECT_EQ("video", probe["streams.stream.0.codec_type"]);
    EXPECT_EQ(0u, probe.count("streams.stream.1.codec_type"));
}

// The names of the writers' temporary files in the work folder.
std::vector<std::string> TemporaryFiles() {
    CZR_Path work;
    // An empty name gives the work folder itself, and only entries starting with __qtphat are
    // counted.
    EXPECT_TRUE(ZR_PathInTempFolder(work, "", true));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(zr::fileSystemPath(work))) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("__qtphat")) {
            names.push_back(name);
        }
    }
    return names;
}

// Two writers alive at once each have their own work file. Finishing one removes only its own, and
// frames added afterwards still reach the first writer's movie.
TEST_F(SwfWriterTest, TwoWritersAtOnceKeepTheirOwnData) {
    CZR_QuickTimeSwfWriter first;
    CZR_QuickTimeSwfWriter second;
    ASSERT_TRUE(first.Create(OutPath("first.mov"), 3, 2, 10, CZR_QuickTimeSwfWriter::kFlatten));
    ASSERT_TRUE(second.Create(OutPath("second.mov"), 3, 2, 10, 0));
    EXPECT_EQ(2u, TemporaryFiles().size()) << "a file each";
    ASSERT_TRUE(first.AddVideoTrack());
    ASSERT_TRUE(second.AddVideoTrack());
    std::string firstFrames;
    std::string secondFrames;
    for (int i = 0; i < 3; ++i) {
        const Bytes a = Pattern(3, 2, i);
        const Bytes b = Pattern(3, 2, 20 + i);
        ASSERT_TRUE(first.AddFrameFromRgbaPacked(a.data()));
        ASSERT_TRUE(second.AddFrameFromRgbaPacked(b.data()));
        firstFrames.append(a.begin(), a.end());
        secondFrames.append(b.begin(), b.end());
    }
    const std::string tone = zr::media_test::MoviePath("tone.wav");
    ASSERT_TRUE(second.AddSoundFromFile(CZR_Path(tone.c_str())));
    ASSERT_TRUE(second.Finish());
    // The second writer's finish leaves the first writer's work file in place.
    EXPECT_EQ(1u, TemporaryFiles().size()) << "the first writer's own is left";
    const Bytes last = Pattern(3, 2, 9);
    ASSERT_TRUE(first.AddFrameFromRgbaPacked(last.data()));
    firstFrames.append(last.begin(), last.end());
    ASSERT_TRUE(first.Finish());
    EXPECT_TRUE(TemporaryFiles().empty());

    EXPECT_TRUE(firstFrames == DecodeFrames(PathOf("first.mov"))) << "frames differ";
    EXPECT_TRUE(secondFrames == DecodeFrames(PathOf("second.mov"))) << "frames differ";
    EXPECT_TRUE(DecodedSound(tone) == DecodedSound(PathOf("second.mov")));
    EXPECT_EQ(0u,
              Probe(PathOf("first.mov"), {"-show_streams"}).count("streams.stream.1.codec_type"));
}

// AddVideoTrackTo puts the guest's track, with the guest's size and rate, into the host's movie.
// The guest's own file ends up with a moov but no track.
TEST_F(SwfWriterTest, VideoTrackInAnotherWritersMovie) {
    CZR_QuickTimeSwfWriter host;
    CZR_QuickTimeSwfWriter guest;
    // The host has not been created, so GetMovie gives nothing to add to.
    EXPECT_FALSE(guest.AddVideoTrackTo(host.GetMovie()));
    EXPECT_EQ(ZR_MovieWriterStatus::kNoMovie, guest.GetLastStatus());
    ASSERT_TRUE(host.Create(OutPath("host.mov"), 6, 2, 12, 0));
    ASSERT_TRUE(guest.Create(OutPath("guest.mov"), 4, 4, 10, CZR_QuickTimeSwfWriter::kFlatten));
    ASSERT_TRUE(guest.AddVideoTrackTo(host.GetMovie()));
    // The guest's track is added first, so it becomes stream 0 of host.mov and the host's own
    // track stream 1.
    ASSERT_TRUE(host.AddVideoTrack());
    std::string guestFrames;
    for (int i = 0; i < 2; ++i) {
        const Bytes frame = Pattern(4, 4, i);
        ASSERT_TRUE(guest.AddFrameFromRgbaPacked(frame.data()));
        guestFrames.append(frame.begin(), frame.end());
    }
    const Bytes hostFrame = Pattern(6, 2, 7);
    ASSERT_TRUE(host.AddFrameFromRgbaPacked(hostFrame.data()));
    EXPECT_EQ(2, guest.frameCount);
    ASSERT_TRUE(host.Finish());

    // Once the host finishes, its movie is gone for the guest too, and the status is kNoMovie.
    EXPECT_FALSE(guest.AddFrameFromRgbaPacked(Pattern(4, 4, 3).data())) << "that movie is done";
    EXPECT_EQ(ZR_MovieWriterStatus::kNoMovie, guest.GetLastStatus());
    EXPECT_FALSE(guest.AddVideoTrackTo(host.GetMovie()));
    ASSERT_TRUE(guest.Finish());

    auto probe = Probe(PathOf("host.mov"), {"-show_streams"});
    EXPECT_EQ("4", probe["streams.stream.0.width"]);
    // 1/100 comes from the guest's 10 fps and 1/120 from the host's 12; 2 frames × 10 units give
    // 20.
    EXPECT_EQ("1/100", probe["streams.stream.0.time_base"]);
    EXPECT_EQ("2", probe["streams.stream.0.nb_frames"]);
    EXPECT_EQ("20", probe["streams.stream.0.duration_ts"]);
    EXPECT_EQ("6", probe["streams.stream.1.width"]);
    EXPECT_EQ("1/120", probe["streams.stream.1.time_base"]);
    EXPECT_EQ("1", probe["streams.stream.1.nb_frames"]);
    EXPECT_TRUE(guestFrames == DecodeFrames(PathOf("host.mov"))) << "frames differ";
    EXPECT_TRUE(std::string(hostFrame.begin(), hostFrame.end()) ==
                DecodeFrames(PathOf("host.mov"), 1));
    const std::string guestFile = zr::test::readFile(PathOf("guest.mov"));
    EXPECT_TRUE(Find(guestFile, "moov").has_value());
    EXPECT_FALSE(TrackBox(guestFile, 0).has_value()) << "its track went into the other movie";
}

TEST_F(SwfWriterTest, AFailedWriteOfSampleDataIsNeverSaved) {
    // 64 × 64 pixels × 4 bytes = 16384 bytes per frame.
    constexpr int side = 64; // 16 KiB a frame
    CZR_QuickTimeSwfWriter writer;
    ASSERT_TRUE(writer.Create(OutPath(), side, side, 12, 0));
    ASSERT_TRUE(writer.AddVideoTrack());
    const Bytes frame = Pattern(side, side, 1);
    {
        // With 40000 bytes allowed, two frames (32768 bytes) fit and a later one fails; four tries
        // bound the loop.
        zr::test::FileSizeLimit limit(40000);
        bool refused = false;
        for (int i = 0; i < 4 && !refused; ++i) {
            refused = !writer.AddFrameFromRgbaPacked(frame.data());
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(ZR_MovieWriterStatus::kFileError, writer.GetLastStatus());
    }
    // Room again, but the data written so far no longer match what the movie records.
    EXPECT_FALSE(writer.AddFrameFromRgbaPacked(frame.data()));
    // Finish fails too, writing no output and leaving no work file behind.
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(ZR_MovieWriterStatus::kFileError, writer.GetLastStatus());
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.mov")));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(SwfWriterTest, ExistingOutputIsReplacedOnlyByAFinishedMovie) {
    ASSERT_TRUE(zr::test::writeFile(PathOf("out.mov"), "old"));
    {
        CZR_QuickTimeSwfWriter writer;
        // Option 1. The old file stays while the writer lives, and the finish run by the
        // destructor replaces it.
        ASSERT_TRUE(writer.Create(OutPath(), 2, 2, 12, 1));
        ASSERT_TRUE(writer.AddVideoTrack());
        EXPECT_EQ("old", zr::test::readFile(PathOf("out.mov")));
    }
    EXPECT_NE("old", zr::test::readFile(PathOf("out.mov")));
}

TEST(NumberFrame, PaintsTheBoxRedAndDrawsTheNumber) {
    GWorldPtr world{};
    ASSERT_EQ(noErr, zr::tb::NewGWorld(&world, 32, Rect{0, 0, 30, 40}));
    std::vector<std::pair<zr::tb::Point, std::string>> drawn;
    zr::tb::TextRenderer renderer;
    renderer.draw = [&](zr::tb::GrafPtr, zr::tb::Point pen, const std::string& text,
                        const zr::tb::TextStyle&) { drawn.emplace_back(pen, text); };
    renderer.width = [](const std::string& text, const zr::tb::TextStyle&) {
        return int(text.size()) * 6;
    };
    zr::tb::SetTextRenderer(renderer);
    CGrafPtr saved{};
    // The previous port is saved and restored after drawing, and the renderer is cleared, so other
    // tests draw as before.
    zr::tb::GetGWorld(&saved);
    zr::tb::SetGWorld(world);
    const int number = 42;
    const Rect box{0, 0, 24, 32};
    ZR_DrawNumberFrame(&number, &box);
    zr::tb::SetGWorld(saved);
    zr::tb::SetTextRenderer({});
    // Inside the box, alpha and red are FF. At (31,23), the box's last pixel, green and blue are
    // 0. Outside, at (35,27), the pixel is white.
    EXPECT_EQ(0xFFFF0000u, zr::tb::GetPixel32(world, 0, 0) & 0xFFFF0000u);
    EXPECT_EQ(0u, zr::tb::GetPixel32(world, 31, 23) & 0x0000FFFFu) << "red inside the box";
    EXPECT_EQ(0xFFFFFFFFu, zr::tb::GetPixel32(world, 35, 27)) << "white outside it";
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ("42", drawn[0].second);
    // The pen is at h 16 and v 12, half the box's 32 width and 24 height.
    EXPECT_EQ(16, drawn[0].first.h);
    EXPECT_EQ(12, drawn[0].first.v);
    zr::tb::DisposeGWorld(world);
}

} // namespace
