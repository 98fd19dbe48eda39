/*
 * Tests the JPEG section code on streams built by hand from marker sections and on files made by
 * the image library's command-line tools. Strip passes a stream through ZR_JpegStripMetadata with
 * a fresh info record. A table of cases fixes which sections are dropped, which are kept and which
 * inputs give no output. Further tests check what ZR_JpegSplitSections records: its section limit,
 * the frame size, the first comment, and the effect of the mode argument. The tool tests check
 * that stripping changes no decoded pixel.
 */
#include "media/ZR_JpegSections.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Joined.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Start-of-image marker; each stream that strips successfully begins with it.
const Bytes kSoi = {0xFF, 0xD8};
// The JFIF APP0 section that stripping puts right after start-of-image. The expected outputs must
// contain exactly these bytes.
const Bytes kJfif = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                     0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
// Entropy-coded data ending in the end-of-image marker. The stuffed 0xFF 0x00 pair must not be
// taken for a marker.
const Bytes kScanData = {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD9};

// The two length bytes count themselves plus the body, big-endian. For example, kDri's body {0, 4}
// becomes FF DD 00 04 00 04.
Bytes Section(int marker, const Bytes& body) {
    const size_t length = body.size() + 2;
    Bytes out = {0xFF, uint8_t(marker), uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Concatenates byte vectors in order.
constexpr auto& Join = zr::test::Joined<unsigned char>;

// An APP0 that differs from kJfif, so that its replacement can be seen in the output.
const Bytes kApp0 = Section(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 72, 0, 72, 0, 0});
// An APP1 that begins with the Exif identifier.
const Bytes kExif = Section(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 1, 2, 3});
// An APP1 without the Exif identifier, so that dropping is shown not to depend on it.
const Bytes kXmp = Section(0xE1, {'h', 't', 't', 'p', ':', '/', '/'});
const Bytes kApp2 = Section(0xE2, {'I', 'C', 'C', 0, 9, 9});
const Bytes kComment = Section(0xFE, {'h', 'i'});
// Adobe's colour transform section; transform 0: the components are R, G and B.
const Bytes kAdobeRgb = Section(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
// An APP14 without the Adobe identifier.
const Bytes kOtherApp14 = Section(0xEE, {'O', 't', 'h', 'e', 'r'});
// A quantization table section with a 65-byte body.
const Bytes kDqt = Section(0xDB, Bytes(65, 1));
// A baseline frame header: precision 8, height 0x01E0 = 480, width 0x0280 = 640, and three
// components. The split tests read these values back.
const Bytes kSof0 =
    Section(0xC0, {8, 0x01, 0xE0, 0x02, 0x80, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
const Bytes kDht = Section(0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
const Bytes kDri = Section(0xDD, {0, 4});
// A scan header for the frame's three components, covering spectral range 0 to 63.
const Bytes kSos = Section(0xDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0});

// Owns the buffer that stripping returns. length stays −1 unless the call sets it, and Get gives
// an empty vector when no buffer came back.
struct Stripped {
    std::unique_ptr<unsigned char[]> bytes;
    int length = -1;
    Bytes Get() const { return bytes ? Bytes(bytes.get(), bytes.get() + length) : Bytes{}; }
};

// Each call uses its own new info record, so no state carries over between cases.
Stripped Strip(const Bytes& in) {
    auto info = std::make_unique<ZR_JpegFileInfo>();
    Stripped out;
    out.bytes.reset(ZR_JpegStripMetadata(info.get(), in.data(), int(in.size()), &out.length));
    return out;
}

struct StripCase {
    const char* name;
    Bytes input;
    Bytes expected; // empty: no stream comes out
};

void PrintTo(const StripCase& c, std::ostream* out) {
    *out << c.name;
}

class StripTable : public testing::TestWithParam<StripCase> {};

// An empty `expected` means the stream must be refused with a null result.
TEST_P(StripTable, Output) {
    const StripCase& c = GetParam();
    const Stripped out = Strip(c.input);
    if (c.expected.empty()) {
        EXPECT_EQ(nullptr, out.bytes);
        return;
    }
    ASSERT_NE(nullptr, out.bytes);
    EXPECT_EQ(c.expected, out.Get());
}

// The table sections in the order the successful cases expect them back.
const Bytes kTables = Join({kDqt, kSof0, kDht});

// When output is produced, it keeps start-of-image, the tables, DRI, the scan and its data in
// their original order. It drops APP0, both kinds of APP1, APP2, comments and APP14 without the
// Adobe identifier. kJfif is put after start-of-image unless an Adobe APP14 survives, in which
// case no JFIF section appears. Two fill bytes before a marker are skipped, but seven are refused.
// A missing scan, an end marker before the scan, a missing start-of-image, a scan with nothing
// after it, and lengths that are too long, below two or cut short all give no output.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripTable,
    testing::Values(
        StripCase{"App0ReplacedByFixedHeader", Join({kSoi, kApp0, kTables, kSos, kScanData}),
                  Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{"ExifAndCommentGo", Join({kSoi, kExif, kComment, kTables, kSos, kScanData}),
                  Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{
            "EverySecondExifAndCommentGoToo",
            Join({kSoi, kExif, kComment, kDqt, kExif, kComment, kSof0, kDht, kSos, kScanData}),
            Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{"NonExifApp1Goes", Join({kSoi, kXmp, kTables, kSos, kScanData}),
                  Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{"App2GoesRestartIntervalStays",
                  Join({kSoi, kApp2, kDqt, kDri, kSof0, kDht, kSos, kScanData}),
                  Join({kSoi, kJfif, kDqt, kDri, kSof0, kDht, kSos, kScanData})},
        StripCase{"FillBytesBeforeMarker",
                  Join({kSoi, {0xFF, 0xFF}, kDqt, kSof0, kDht, kSos, kScanData}),
                  Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{"AdobeColourSectionStaysWithoutJfif",
                  Join({kSoi, kAdobeRgb, kExif, kTables, kSos, kScanData}),
                  Join({kSoi, kAdobeRgb, kTables, kSos, kScanData})},
        StripCase{"AdobeColourSectionAfterApp0",
                  Join({kSoi, kApp0, kAdobeRgb, kTables, kSos, kScanData}),
                  Join({kSoi, kAdobeRgb, kTables, kSos, kScanData})},
        StripCase{"OtherApp14Goes", Join({kSoi, kOtherApp14, kTables, kSos, kScanData}),
                  Join({kSoi, kJfif, kTables, kSos, kScanData})},
        StripCase{"NoStartOfScan", Join({kSoi, kApp0, kTables}), {}},
        StripCase{"EndBeforeScan", Join({kSoi, kTables, {0xFF, 0xD9}}), {}},
        StripCase{"NotJpeg", Join({{0x89, 'P', 'N', 'G'}, kTables, kSos, kScanData}), {}},
        StripCase{"NothingAfterScan", Join({kSoi, kTables, kSos}), {}},
        StripCase{
            "SectionLongerThanStream", Join({kSoi, kDqt, {0xFF, 0xC0, 0x40, 0x00, 8, 1}}), {}},
        StripCase{"LengthBelowTwo", Join({kSoi, {0xFF, 0xDB, 0x00, 0x01}, kSos, kScanData}), {}},
        StripCase{"CutInLengthBytes", Join({kSoi, kDqt, {0xFF, 0xC0, 0x00}}), {}},
        StripCase{"SevenFillBytes", Join({kSoi, Bytes(7, 0xFF), kSos, kScanData}), {}},
        StripCase{"EmptyInput", {}, {}}),
    [](const testing::TestParamInfo<StripCase>& info) { return info.param.name; });

// 99 DRI sections plus the scan make 100 records. Mode 3 also asks for the data after the scan,
// which needs a 101st record, so the split fails; it still records 100 sections and reports no
// image.
TEST(JpegSections, HundredSectionsFitButNotTheImageDataAfterThem) {
    // 99 marker sections and the scan fill the record; the image data would be the 101st.
    Bytes stream = kSoi;
    for (int i = 0; i < 99; ++i) {
        stream.insert(stream.end(), kDri.begin(), kDri.end());
    }
    Bytes full = Join({stream, kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    EXPECT_FALSE(ZR_JpegSplitSections(info.get(), full.data(), int(full.size()), 3));
    EXPECT_EQ(100, info->sectionCount);
    EXPECT_FALSE(info->haveImage);
    auto withoutImage = std::make_unique<ZR_JpegFileInfo>();
    // Mode 1 does not keep the data after the scan, so the same 100 records are enough and the
    // split succeeds.
    EXPECT_TRUE(ZR_JpegSplitSections(withoutImage.get(), full.data(), int(full.size()), 1));
    EXPECT_EQ(100, withoutImage->sectionCount);
    // One section fewer leaves room for the image data.
    Bytes fits = Join({Bytes(stream.begin(), stream.end() - long(kDri.size())), kSos, kScanData});
    auto second = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(second.get(), fits.data(), int(fits.size()), 3));
    EXPECT_EQ(100, second->sectionCount);
    EXPECT_EQ(kZRJpegImageData, second->sections[99].type);
}

// The first comment's body holds CR LF, a control byte, a tab and a lone CR. In the comment field,
// CR LF becomes a newline, the control byte and the lone CR each become '?', and the tab stays.
TEST(JpegSections, SplitNotesFrameSizeAndFirstComment) {
    const Bytes first = Section(0xFE, {'a', '\r', '\n', 'b', 0x01, '\t', '\r'});
    const Bytes stream = Join({kSoi, first, kComment, kTables, kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(info.get(), stream.data(), int(stream.size()), 3));
    // The size comes from kSof0; isColor is 1 for its three components, and process records the
    // frame marker.
    EXPECT_EQ(640, info->width);
    EXPECT_EQ(480, info->height);
    EXPECT_EQ(1, info->isColor);
    EXPECT_EQ(0xC0, info->process);
    EXPECT_STREQ("a\nb?\t?", info->comment);
    // The first comment stays as a section, the second goes; then the tables, scan and data.
    ASSERT_EQ(6, info->sectionCount);
    EXPECT_EQ(0xFE, info->sections[0].type);
    // A section's size counts the length bytes but not the marker. The first section is 11 bytes,
    // so its size is 11 − 2 = 9.
    EXPECT_EQ(int(first.size()) - 2, info->sections[0].size);
    EXPECT_EQ(kZRJpegImageData, info->sections[5].type);
    EXPECT_EQ(Bytes(kScanData), info->sections[5].data);
}

// With mode 0 the Exif section and both comments are not kept, the comment text stays empty, and
// no image data is recorded. That leaves DQT, SOF0, DHT and SOS.
TEST(JpegSections, WithoutModeBitsNoCommentNoExifNoImage) {
    const Bytes stream = Join({kSoi, kExif, kComment, kTables, kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(info.get(), stream.data(), int(stream.size()), 0));
    EXPECT_STREQ("", info->comment);
    EXPECT_FALSE(info->haveImage);
    ASSERT_EQ(4, info->sectionCount);
    EXPECT_EQ(0xDB, info->sections[0].type);
    EXPECT_EQ(0xDA, info->sections[3].type);
}

// A 3000-byte comment is cut to 1998 characters in the comment field.
TEST(JpegSections, LongCommentKeepsAtMost1998Characters) {
    const Bytes body(3000, 'x');
    const Bytes stream = Join({kSoi, Section(0xFE, body), kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(info.get(), stream.data(), int(stream.size()), 1));
    EXPECT_EQ(1998u, std::string(info->comment).size());
}

// A progressive frame header with only a two-byte body still sets process, but it leaves width and
// height at 0.
TEST(JpegSections, ShortFrameHeaderReadsNoSize) {
    const Bytes stream = Join({kSoi, Section(0xC2, {8, 1}), kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(info.get(), stream.data(), int(stream.size()), 3));
    EXPECT_EQ(0xC2, info->process);
    EXPECT_EQ(0, info->width);
    EXPECT_EQ(0, info->height);
}

// The split gives DRI, the scan and the image data. The last section, the image data, cannot be
// dropped, while DRI can, which leaves 2 sections.
TEST(JpegSections, DropSectionTypeNeverTakesTheLast) {
    const Bytes stream = Join({kSoi, kDri, kSos, kScanData});
    auto info = std::make_unique<ZR_JpegFileInfo>();
    ASSERT_TRUE(ZR_JpegSplitSections(info.get(), stream.data(), int(stream.size()), 3));
    EXPECT_FALSE(ZR_JpegDropSectionType(info.get(), kZRJpegImageData));
    EXPECT_TRUE(ZR_JpegDropSectionType(info.get(), 0xDD));
    EXPECT_EQ(2, info->sectionCount);
    // Reports false because there is no unknown section left to drop.
    EXPECT_FALSE(ZR_JpegDropUnknownSections(info.get()));
    // Freeing the sections also resets the count and the process to 0.
    ZR_JpegFreeSections(info.get());
    EXPECT_EQ(0, info->sectionCount);
    EXPECT_EQ(0, info->process);
}

// --- Files from the image library's own tools -------------------------------------------------

class JpegToolFiles : public testing::Test {
protected:
    zr::test::TempDir dir{"jpegtools"};

    // Builds a path inside the test's temporary directory.
    std::string PathOf(const std::string& name) const { return dir.str(true) + name; }

    // A 48 × 32 picture of gradients as PPM.
    std::string WritePicture() const {
        std::string ppm = "P6\n48 32\n255\n";
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                ppm += char(x * 5);
                ppm += char(y * 8);
                ppm += char((x + y) * 3);
            }
        }
        const std::string path = PathOf("in.ppm");
        EXPECT_TRUE(zr::test::writeFile(path, ppm));
        return path;
    }

    // Expects the tool to exit with 0, then returns the contents of the named output file.
    std::string Run(const std::vector<std::string>& args, const std::string& outName) const {
        const std::string out = PathOf(outName);
        EXPECT_EQ(0, zr::test::runTool(args, out)) << args[0];
        return zr::test::readFile(out);
    }

    // Decodes with djpeg to PNM, so that two decodes can be compared byte for byte.
    std::string Decode(const std::string& jpeg, const std::string& name) const {
        const std::string path = PathOf(name);
        EXPECT_TRUE(zr::test::writeFile(path, jpeg));
        return Run({"djpeg", "-pnm", path}, name + ".ppm");
    }
};

// Puts metadata sections right after the start-of-image marker.
std::string WithMetadata(const std::string& jpeg) {
    const Bytes extra = Join({kExif, kApp2, Section(0xEC, {'D', 'u', 'c', 'k', 'y'}), kXmp});
    std::string out = jpeg.substr(0, 2);
    out.append(extra.begin(), extra.end());
    out += jpeg.substr(2);
    return out;
}

// Covers four sources: baseline at quality 90; the same file made progressive by jpegtran with all
// markers copied; greyscale with restart intervals and optimized tables; and the baseline with a
// comment added by wrjpgcom.
TEST_F(JpegToolFiles, StrippedStreamsDecodeToTheSamePixels) {
    const std::string ppm = WritePicture();
    const std::string baseline = Run({"cjpeg", "-quality", "90", ppm}, "base.jpg");
    ASSERT_FALSE(baseline.empty());
    const std::string basePath = PathOf("base.jpg");
    const std::string progressive =
        Run({"jpegtran", "-progressive", "-copy", "all", basePath}, "prog.jpg");
    const std::string restart =
        Run({"cjpeg", "-restart", "2", "-optimize", "-grayscale", ppm}, "grey.jpg");
    const std::string commented =
        Run({"wrjpgcom", "-comment", "secret place", basePath}, "comment.jpg");
    ASSERT_NE(std::string::npos, commented.find("secret place"));

    for (const std::string& source : {baseline, progressive, restart, commented}) {
        const std::string withMeta = WithMetadata(source);
        const Stripped out = Strip(Bytes(withMeta.begin(), withMeta.end()));
        ASSERT_NE(nullptr, out.bytes);
        const std::string stripped(out.bytes.get(), out.bytes.get() + out.length);
        // None of the inserted metadata and no comment text may survive stripping.
        EXPECT_EQ(std::string::npos, stripped.find("Exif"));
        EXPECT_EQ(std::string::npos, stripped.find("Ducky"));
        EXPECT_EQ(std::string::npos, stripped.find("ICC"));
        EXPECT_EQ(std::string::npos, stripped.find("http:"));
        EXPECT_EQ(std::string::npos, stripped.find("secret place"));
        EXPECT_EQ(0, stripped.compare(2, kJfif.size(), std::string(kJfif.begin(), kJfif.end())))
            << "a JFIF header follows the start of image";
        const std::string want = Decode(source, "want.jpg");
        ASSERT_FALSE(want.empty());
        // The stripped stream must decode to exactly the pixels of the unstripped source.
        EXPECT_EQ(want, Decode(stripped, "got.jpg"));
    }
}

// An RGB-coded JPEG keeps its colour transform section, so its colours stay.
TEST_F(JpegToolFiles, RgbCodedStreamsKeepTheirColours) {
    // cjpeg with -rgb writes the Adobe APP14. Stripping must keep that section and add no JFIF
    // section, and the decoded pixels must match.
    const std::string ppm = WritePicture();
    const std::string rgb = Run({"cjpeg", "-rgb", "-quality", "90", ppm}, "rgb.jpg");
    ASSERT_NE(std::string::npos, rgb.find("Adobe"));
    const std::string withMeta = WithMetadata(rgb);
    const Stripped out = Strip(Bytes(withMeta.begin(), withMeta.end()));
    ASSERT_NE(nullptr, out.bytes);
    const std::string stripped(out.bytes.get(), out.bytes.get() + out.length);
    EXPECT_NE(std::string::npos, stripped.find("Adobe"));
    EXPECT_EQ(std::string::npos, stripped.find("JFIF"));
    EXPECT_EQ(Decode(rgb, "want.jpg"), Decode(stripped, "got.jpg"));
}

} // namespace
