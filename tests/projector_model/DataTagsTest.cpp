/*
 * Checks the writer and reader of the tag block appended to an executable. Helpers build expected
 * blocks byte by byte: each tag is its payload followed by an eight-byte header of size and type,
 * each string is its bytes followed by their length, and a block runs from an End tag to a
 * four-byte trailer. Tests write blocks with CZR_VistrobeDataWriter and compare them to hand-made
 * bytes. They read blocks back with CZR_VistrobeDataReader into a fresh extraction folder. They
 * also feed it damaged or lying blocks, which must fail as damaged and write nothing outside that
 * folder.
 */
#include "projector_model/ZR_Region.h"
#include "projector_model/ZR_VistrobeDataTags.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// Little-endian pieces of a hand-made block.
Bytes I32(int32_t v) {
    // Casting to unsigned first keeps the shifts defined for negative values: I32(-3) gives the
    // bytes FD FF FF FF, which the negative-length case needs.
    const uint32_t u = uint32_t(v);
    return Bytes{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}
// The length follows the bytes, as in the writer's output: Str("m.png") is the five characters
// then 05 00 00 00.
Bytes Str(const Bytes& s) {
    return s + I32(int32_t(s.size()));
}
// A header comes after its payload, and size counts that payload without the header's own eight
// bytes, as Header(65, 7) after a 65-byte mask payload shows.
Bytes Header(int32_t size, int32_t type) {
    return I32(size) + I32(type);
}
// Closes every well-formed block; the no-trailer case alters only its last byte to get
// kDataErrorNoTrailer.
const Bytes kTrailer = "\xFF\xEEQN";
// The End tag is a bare header of size 0 and type 0; it opens the block and the contents of each
// folder.
const Bytes kEnd = Header(0, 0);

CZR_Path PathOf(const fs::path& p) {
    return CZR_Path(p.string());
}

// SetRegionData takes an owned unsigned char array, so the test keeps its own string and hands
// over a copy.
std::unique_ptr<unsigned char[]> Copy(const Bytes& bytes) {
    auto out = std::make_unique<unsigned char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.get());
    return out;
}

// Every file and folder below `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
    // The walk is recursive, so nested extracted entries appear as paths such as
    // "assets/deep/y.txt"; as a set, the walk order does not matter.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out.insert(fs::relative(entry.path(), root).string());
    }
    return out;
}

std::set<std::string> TopLevel(const fs::path& root) {
    // Immediate names only, used to show that nothing appeared beside the extraction folder and
    // the block file.
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(root)) {
        out.insert(entry.path().filename().string());
    }
    return out;
}

class DataTags : public ::testing::Test {
protected:
    // Each test gets its own directory from zr::test::TempDir, and every path the tests use lies
    // under root().
    zr::test::TempDir dir_{"tags"};
    fs::path root() const { return dir_.path(); }
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = root() / name;
        // EXPECT rather than ASSERT lets this helper return a path; a failed write still marks the
        // test failed.
        EXPECT_TRUE(zr::test::writeFile(p, bytes));
        return p;
    }
    // A fresh extraction folder inside the root.
    fs::path Extraction() {
        const fs::path p = root() / "extract";
        // Removing first gives each case an empty folder, so leftovers of an earlier case cannot
        // satisfy or spoil its checks; the path is always root()/extract.
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }
};

TEST_F(DataTags, WriterReproducesAHandMadeBlock) {
    const fs::path exe = Write("app.exe", "MZ-runtime");
    const fs::path file = Write("a.txt", "0123456789");
    const fs::path settings = Write("vs.dat", "<xml version=\"1.0\">\n</xml>\n");
    const Bytes region(48, '\x11');

    CZR_VistrobeDataWriter writer;
    ASSERT_TRUE(writer.Open(PathOf(exe)));
    CZR_VistrobeDataTagEnd end;
    // For the End tag AddTag reports 0, while its eight-byte header still appears in the block
    // below.
    EXPECT_EQ(0, writer.AddTag(end));
    CZR_VistrobeDataTagMask mask;
    mask.SetWindowIndex(2);
    mask.SetName("m.png");
    mask.SetRegionData(Copy(region), 48);
    // Mask payload: 48 region bytes + 4 length + 5 name + 4 name length + 4 window index = 65,
    // stored in size; AddTag adds the 8-byte header and returns 73.
    EXPECT_EQ(65 + 8, writer.AddTag(mask));
    EXPECT_EQ(65, mask.size);
    CZR_VistrobeDataTagFile fileTag;
    fileTag.SetPath(PathOf(file));
    // File payload: 10 content bytes + 4 length + 5 name + 4 name length = 23. Only the file name
    // is stored, not its folder.
    EXPECT_EQ(31, writer.AddTag(fileTag));
    EXPECT_EQ(23, fileTag.size);
    auto vs = std::make_unique<CZR_VistrobeDataTagVsData>();
    vs->SetPath(PathOf(settings));
    // The owning overload takes the tag by unique_ptr. The settings payload is the 27 bytes plus
    // their length, 31, with no name stored.
    EXPECT_EQ(27 + 4 + 8, writer.AddTag(std::move(vs)));
    ASSERT_TRUE(writer.Close());

    // Tags land in the order added, End first and settings last, each header after its payload,
    // and Close appends the trailer.
    const Bytes expected = "MZ-runtime" + kEnd +                                      //
                           region + I32(48) + Str("m.png") + I32(2) + Header(65, 7) + //
                           "0123456789" + I32(10) + Str("a.txt") + Header(23, 5) +    //
                           "<xml version=\"1.0\">\n</xml>\n" + I32(27) + Header(31, 1) + kTrailer;
    EXPECT_EQ(expected, zr::test::readFile(exe));
}

TEST_F(DataTags, FolderTagsNestAsCompleteTags) {
    fs::create_directories(root() / "pack" / "deep");
    Write("pack/x.txt", "x");
    Write("pack/deep/y.txt", "yy");
    const fs::path out = Write("out.bin", "");
    CZR_VistrobeDataWriter writer;
    ASSERT_TRUE(writer.Open(PathOf(out)));
    CZR_VistrobeDataTagFolder folder;
    folder.SetPath(PathOf(root() / "pack"));
    const int32_t written = writer.AddTag(folder);
    ASSERT_TRUE(writer.Close());
    // Built from the innermost folder out: deep holds its End tag, the 23-byte tag of y.txt and
    // its name, 39 bytes in all, yet its header size is 31 because the inner End tag is not
    // counted.
    const Bytes deep = kEnd + "yy" + I32(2) + Str("y.txt") + Header(2 + 4 + 5 + 4, 5) + Str("deep");
    const Bytes deepTag = deep + Header(int32_t(deep.size()) - 8, 8);
    // The subfolder comes before x.txt inside pack, the order the writer emitted them, and the
    // test fixes that order.
    const Bytes contents = deepTag + "x" + I32(1) + Str("x.txt") + Header(1 + 4 + 5 + 4, 5);
    const Bytes expected = kEnd + contents + Str("pack") + Header(int32_t(contents.size()) + 8, 8);
    EXPECT_EQ(expected + kTrailer, zr::test::readFile(out));
    // For a folder, AddTag returns everything it wrote, nested End tags and headers included, but
    // not the trailer from Close.
    EXPECT_EQ(int32_t(expected.size()), written);
}

// The block of the round trip: settings, two files, a nested folder and two masks.
struct RoundTrip {
    fs::path block;
    // Copies of each mask's region bytes, index i being window i, kept because the mask tags take
    // ownership of the buffers they are given.
    std::vector<std::unique_ptr<unsigned char[]>> regions;
    std::vector<int32_t> lengths;
};

RoundTrip MakeBlock(const fs::path& root) {
    RoundTrip trip;
    fs::create_directories(root / "src" / "assets" / "deep");
    zr::test::writeFile(root / "src" / "vs.dat", "<xml version=\"1.0\">\n<settings/>\n</xml>\n");
    zr::test::writeFile(root / "src" / "one.txt", "first file");
    zr::test::writeFile(root / "src" / "two.bin", Bytes("\0\1\2\3\xFF", 5));
    zr::test::writeFile(root / "src" / "assets" / "x.txt", "in the folder");
    zr::test::writeFile(root / "src" / "assets" / "deep" / "y.txt", "deeper");
    trip.block = root / "projector.exe";
    zr::test::writeFile(trip.block, "MZ");

    CZR_VistrobeDataWriter writer;
    EXPECT_TRUE(writer.Open(PathOf(trip.block)));
    writer.AddTag(std::make_unique<CZR_VistrobeDataTagEnd>());
    const std::vector<std::vector<std::string>> masks = {{"###", "#.#", "###"},
                                                         {".#.", "###", ".#."}};
    for (size_t i = 0; i < masks.size(); ++i) {
        CZR_Image image;
        EXPECT_TRUE(image.Create(3, 3, 24, nullptr, false));
        for (int p = 0; p < 9; ++p) {
            // Pixel p is row p / 3, column p % 3, three bytes each; '.' becomes white and '#'
            // black, and white is the key passed to BuildMaskRegion.
            std::memset(image.pixels + p * 3,
                        masks[i][size_t(p / 3)][size_t(p % 3)] == '.' ? 255 : 0, 3);
        }
        CZR_RectList list;
        int32_t length = 0;
        auto data = BuildMaskRegion(list, image, 255, 255, 255, &length);
        // The region is copied before its buffer moves into the tag, giving the later comparison
        // an independent reference.
        trip.regions.push_back(std::make_unique<unsigned char[]>(size_t(length)));
        std::memcpy(trip.regions.back().get(), data.get(), size_t(length));
        trip.lengths.push_back(length);
        auto tag = std::make_unique<CZR_VistrobeDataTagMask>();
        tag->SetWindowIndex(int32_t(i));
        tag->SetName("mask" + std::to_string(i) + ".png");
        tag->SetRegionData(std::move(data), length);
        writer.AddTag(std::move(tag));
    }
    for (const char* name : {"one.txt", "two.bin"}) {
        auto tag = std::make_unique<CZR_VistrobeDataTagFile>();
        tag->SetPath(PathOf(root / "src" / name));
        writer.AddTag(std::move(tag));
    }
    auto folder = std::make_unique<CZR_VistrobeDataTagFolder>();
    folder->SetPath(PathOf(root / "src" / "assets"));
    writer.AddTag(std::move(folder));
    auto vs = std::make_unique<CZR_VistrobeDataTagVsData>();
    vs->SetPath(PathOf(root / "src" / "vs.dat"));
    writer.AddTag(std::move(vs));
    EXPECT_TRUE(writer.Close());
    return trip;
}

TEST_F(DataTags, RoundTripGivesBackIdenticalFilesAndRegions) {
    const RoundTrip trip = MakeBlock(root());
    const fs::path extract = Extraction();
    CZR_VistrobeDataReader reader;
    reader.SetExtractionFolder(PathOf(extract));
    ASSERT_TRUE(reader.Open(PathOf(trip.block)));
    // GetError is streamed on failure to show why reading stopped.
    ASSERT_TRUE(reader.ReadAll()) << reader.GetError();

    CZR_Path settings;
    ASSERT_TRUE(reader.GetSettingsPath(settings));
    // The settings file is extracted under its source name vs.dat, as the tree check below
    // confirms.
    EXPECT_EQ(zr::test::readFile(root() / "src" / "vs.dat"), zr::test::readFile(settings.text));
    for (const char* name : {"one.txt", "two.bin"}) {
        const CZR_VistrobeDataEntry* entry = reader.FindFileByName(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(zr::test::readFile(root() / "src" / name), zr::test::readFile(extract / name));
    }
    EXPECT_EQ("in the folder", zr::test::readFile(extract / "assets" / "x.txt"));
    EXPECT_EQ("deeper", zr::test::readFile(extract / "assets" / "deep" / "y.txt"));
    // FindFileByName finds only top-level file tags: files inside folders are extracted but get no
    // entries.
    EXPECT_EQ(nullptr, reader.FindFileByName("x.txt")) << "files of folders have no entries";
    for (int32_t i = 0; i < 2; ++i) {
        const CZR_VistrobeDataEntry* entry = reader.FindMaskByWindow(i);
        ASSERT_TRUE(entry) << i;
        // The cast relies on FindMaskByWindow returning an entry whose tag is a mask.
        const auto* mask = static_cast<const CZR_VistrobeDataTagMask*>(entry->tag.get());
        ASSERT_EQ(trip.lengths[size_t(i)], mask->region_length);
        EXPECT_EQ(0, std::memcmp(trip.regions[size_t(i)].get(), mask->region_data.get(),
                                 size_t(mask->region_length)));
        // Each mask is also extracted as a file, at the entry's path, holding exactly the region
        // bytes.
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(trip.regions[size_t(i)].get()),
                        size_t(trip.lengths[size_t(i)])),
                  zr::test::readFile(mask->path.text));
    }
    // Only windows 0 and 1 were given masks.
    EXPECT_EQ(nullptr, reader.FindMaskByWindow(2));
    EXPECT_EQ((std::set<std::string>{"vs.dat", "one.txt", "two.bin", "mask0.png", "mask1.png",
                                     "assets", "assets/x.txt", "assets/deep", "assets/deep/y.txt"}),
              Tree(extract));

    reader.DeleteExtractedFiles();
    EXPECT_FALSE(fs::exists(extract / "one.txt"));
    EXPECT_FALSE(fs::exists(extract / "mask0.png"));
}

// Names are bytes: a folder and a file whose names are not UTF-8 come out of the block as they
// went in.
TEST_F(DataTags, NamesThatAreNotUtf8RoundTrip) {
    const Bytes folderName = "caf\xe9";
    const Bytes fileName = "na\xefve.txt";
    // 0xE9 and 0xEF standing alone are not valid UTF-8; a folder of the same name inside the
    // folder covers nesting.
    fs::create_directories(root() / "src" / folderName / folderName);
    zr::test::writeFile(root() / "src" / folderName / fileName, "outer");
    zr::test::writeFile(root() / "src" / folderName / folderName / fileName, "inner");
    zr::test::writeFile(root() / "src" / fileName, "beside");
    const fs::path block = Write("projector.exe", "MZ");
    {
        CZR_VistrobeDataWriter writer;
        ASSERT_TRUE(writer.Open(PathOf(block)));
        writer.AddTag(std::make_unique<CZR_VistrobeDataTagEnd>());
        auto file = std::make_unique<CZR_VistrobeDataTagFile>();
        file->SetPath(PathOf(root() / "src" / fileName));
        writer.AddTag(std::move(file));
        auto folder = std::make_unique<CZR_VistrobeDataTagFolder>();
        folder->SetPath(PathOf(root() / "src" / folderName));
        writer.AddTag(std::move(folder));
        ASSERT_TRUE(writer.Close());
    }
    const fs::path extract = Extraction();
    CZR_VistrobeDataReader reader;
    reader.SetExtractionFolder(PathOf(extract));
    ASSERT_TRUE(reader.Open(PathOf(block)));
    ASSERT_TRUE(reader.ReadAll()) << reader.GetError();
    // The lookup must match the name byte for byte.
    EXPECT_NE(nullptr, reader.FindFileByName(fileName.c_str()));
    EXPECT_EQ("beside", zr::test::readFile(extract / fileName));
    EXPECT_EQ("outer", zr::test::readFile(extract / folderName / fileName));
    EXPECT_EQ("inner", zr::test::readFile(extract / folderName / folderName / fileName));
}

TEST_F(DataTags, ReaderEdgeCases) {
    CZR_VistrobeDataReader reader;
    reader.SetExtractionFolder(PathOf(Extraction()));
    EXPECT_FALSE(reader.Open(PathOf(root() / "missing.exe")));
    EXPECT_EQ(kDataErrorNoFile, reader.GetError());

    // One reader serves several blocks, and the extraction folder is set only once above, so every
    // case extracts into root()/extract. A block holding only End and the trailer reads
    // successfully but yields no settings and no files.
    ASSERT_TRUE(reader.Open(PathOf(Write("only-end.exe", "MZ" + kEnd + kTrailer))));
    EXPECT_TRUE(reader.ReadAll());
    EXPECT_EQ(nullptr, reader.GetSettingsEntry());
    EXPECT_TRUE(reader.Files().empty());

    ASSERT_TRUE(reader.Open(PathOf(Write("no-trailer.exe", "MZ" + kEnd + "\xFF\xEEQM"))));
    EXPECT_FALSE(reader.ReadAll());
    EXPECT_EQ(kDataErrorNoTrailer, reader.GetError());

    // Two masks of one name: both are read, and the file of the first one read is kept.
    const Bytes two = kEnd + "AA" + I32(2) + Str("m") + I32(0) + Header(2 + 4 + 1 + 4 + 4, 7) +
                      "BB" + I32(2) + Str("m") + I32(1) + Header(2 + 4 + 1 + 4 + 4, 7) + kTrailer;
    // Extraction() empties the same folder the reader already uses. The mask holding "BB" (window
    // 1) sits nearer the trailer, so it is read first and its file is the one kept.
    const fs::path extract = Extraction();
    ASSERT_TRUE(reader.Open(PathOf(Write("two-masks.exe", two))));
    ASSERT_TRUE(reader.ReadAll());
    EXPECT_EQ(2u, reader.Masks().size());
    EXPECT_EQ("BB", zr::test::readFile(extract / "m"));
}

TEST_F(DataTags, WriterFailsInsteadOfLosingData) {
    const Bytes original = "MZ-original";
    const fs::path exe = Write("app.exe", original);
    {
        CZR_VistrobeDataWriter writer;
        ASSERT_TRUE(writer.Open(PathOf(exe)));
        CZR_VistrobeDataTagFile missing;
        missing.SetPath(PathOf(root() / "does-not-exist.txt"));
        writer.AddTag(missing);
        // Close reports the failure, and the check after this scope shows the executable still
        // holds its original bytes.
        EXPECT_FALSE(writer.Close()) << "an unreadable file fails the block";
    }
    EXPECT_EQ(original, zr::test::readFile(exe));
    {
        CZR_VistrobeDataWriter writer;
        ASSERT_TRUE(writer.Open(PathOf(exe)));
        CZR_VistrobeDataTagMask mask;
        // Names may have at most 255 bytes: 256 fails at Close and leaves the executable
        // unchanged, while 255 succeeds.
        mask.SetName(std::string(256, 'n'));
        writer.AddTag(mask);
        EXPECT_FALSE(writer.Close()) << "a name of 256 bytes cannot be stored";
    }
    EXPECT_EQ(original, zr::test::readFile(exe));
    {
        CZR_VistrobeDataWriter writer;
        ASSERT_TRUE(writer.Open(PathOf(exe)));
        CZR_VistrobeDataTagMask mask;
        mask.SetName(std::string(255, 'n'));
        writer.AddTag(mask);
        EXPECT_TRUE(writer.Close()) << "255 bytes are stored whole";
    }
    CZR_VistrobeDataWriter writer;
    // Open fails when the target's folder does not exist.
    EXPECT_FALSE(writer.Open(PathOf(root() / "no" / "folder" / "app.exe")));
}

TEST_F(DataTags, LyingBlocksFailWithoutWritingOutside) {
    const Bytes file = "data";
    auto fileTag = [&](const Bytes& name) {
        // A well-formed file tag around the four bytes "data": its size is 4 + 4 + name length +
        // 4, e.g. 14 for a two-byte name.
        return file + I32(4) + Str(name) + Header(int32_t(4 + 4 + name.size() + 4), 5);
    };
    Bytes nested = kEnd;
    // Forty folder tags, each sized to hold only its one-byte name, with no End tag between them.
    for (int i = 0; i < 40; ++i) {
        nested += Str("f") + Header(5, 8); // folders that open without end
    }
    // Names that are dots, paths, absolute, backslashed, empty or hold a zero byte. Lengths beyond
    // the file or negative. A block not opened by an End tag, nesting that never ends, and a
    // settings length larger than its tag. Each case must be reported as damaged.
    const struct {
        const char* name;
        Bytes block;
    } cases[] = {
        {"parent name", kEnd + fileTag("..") + kTrailer},
        {"dot name", kEnd + fileTag(".") + kTrailer},
        {"path in the name", kEnd + fileTag("../escaped.txt") + kTrailer},
        {"absolute name", kEnd + fileTag("/tmp/escaped.txt") + kTrailer},
        {"backslash name", kEnd + fileTag("..\\escaped.txt") + kTrailer},
        {"empty name", kEnd + fileTag("") + kTrailer},
        {"name with a zero byte", kEnd + fileTag(Bytes("a\0b", 3)) + kTrailer},
        {"folder named ..", kEnd + kEnd + fileTag("x") + Str("..") + Header(0, 8) + kTrailer},
        {"length beyond the file",
         kEnd + "abc" + I32(1000000) + Str("x") + Header(0, 5) + kTrailer},
        {"negative length", kEnd + "abc" + I32(-3) + Str("x") + Header(0, 5) + kTrailer},
        {"name length beyond the file",
         kEnd + "abc" + I32(3) + "x" + I32(0x7FFFFFFF) + Header(0, 5) + kTrailer},
        {"no End tag in front", fileTag("ok.txt") + kTrailer},
        {"folders nested without end", nested + kTrailer},
        {"settings blob too long", I32(99) + Header(4, 1) + kTrailer},
    };
    for (const auto& c : cases) {
        const fs::path extract = Extraction();
        const fs::path block = Write("lying.exe", c.block);
        CZR_VistrobeDataReader reader;
        reader.SetExtractionFolder(PathOf(extract));
        ASSERT_TRUE(reader.Open(PathOf(block)));
        EXPECT_FALSE(reader.ReadAll()) << c.name;
        EXPECT_EQ(kDataErrorDamaged, reader.GetError()) << c.name;
        // Only the extraction folder and the block may sit at the top of the root, and the
        // absolute-name case must not have created its file.
        EXPECT_EQ((std::set<std::string>{"extract", "lying.exe"}), TopLevel(root())) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt")) << c.name;
    }
}

// Every cut of a block, from its end or its start, and random damage: a clean answer, and
// nothing written beside the extraction folder.
TEST_F(DataTags, DamagedBlocksEndCleanly) {
    // Backwards from the trailer: settings (6), folder f (23: file g of 18 bytes plus its 5-byte
    // name) with its own End tag, mask m for window 1 (61), then the opening End tag.
    const Bytes whole = kEnd + Bytes(48, 'r') + I32(48) + Str("m") + I32(1) + Header(61, 7) + kEnd +
                        "g" + I32(1) + Str("g") + Header(10, 5) + Str("f") + Header(23, 8) + "vs" +
                        I32(2) + Header(6, 1) + kTrailer;
    {
        CZR_VistrobeDataReader reader;
        reader.SetExtractionFolder(PathOf(Extraction()));
        ASSERT_TRUE(reader.Open(PathOf(Write("damaged.exe", whole))));
        ASSERT_TRUE(reader.ReadAll()) << "the undamaged block reads";
        // A folder's contents are extracted into a subfolder named after the folder tag.
        EXPECT_EQ("g", zr::test::readFile(root() / "extract" / "f" / "g"));
    }
    std::vector<Bytes> damaged;
    // Every prefix and suffix: n = 0 gives the empty block and the whole block, and every later n
    // gives a strictly shorter piece.
    for (size_t n = 0; n < whole.size(); ++n) {
        damaged.push_back(whole.substr(0, n));
        damaged.push_back(whole.substr(n));
    }
    // A fixed seed makes the 100 rounds of three overwritten bytes identical on every run.
    std::mt19937 random(5105);
    for (int round = 0; round < 100; ++round) {
        Bytes b = whole;
        for (int h = 0; h < 3; ++h) {
            b[random() % b.size()] = char(random());
        }
        damaged.push_back(b);
    }
    for (const Bytes& bytes : damaged) {
        const fs::path extract = Extraction();
        const fs::path block = Write("damaged.exe", bytes);
        CZR_VistrobeDataReader reader;
        reader.SetExtractionFolder(PathOf(extract));
        ASSERT_TRUE(reader.Open(PathOf(block)));
        (void)reader.ReadAll();
        ASSERT_EQ((std::set<std::string>{"extract", "damaged.exe"}), TopLevel(root()));
    }
}

} // namespace
