/*
 * Checks CZR_FileWriter, which opens a target, takes text through operator<< and saves it on Close
 * or destruction, and the encoded stream CZR_OFStream. The fixture works in a temporary folder and
 * reads back both content and Finder type and creator through an FSRef. The cases cover replacing
 * versus keeping existing files, the text each inserted type produces, the error state after a
 * failed Open or a write after Close, a save failure reported by Close, and which encoding a
 * stream keeps.
 */
#include "foundation/ZR_CFString.h"
#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_FileWriter.h"
#include "foundation/ZR_Files.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    CZR_Path Path(const char* name) const { return CZR_Path((folder.path() / name).string()); }
    std::string Read(const char* name) const { return zr::test::readFile(folder.path() / name); }
    // Resolves the file to an FSRef and reads its Finder info; failures count against the test and
    // leave the returned info zeroed.
    ZR_FINDERINFO Finder(const char* name) const {
        FSRef ref;
        ZR_FINDERINFO info{};
        EXPECT_TRUE(ZR_PathGetFSRef(Path(name), &ref));
        EXPECT_TRUE(ZR_FSRefGetFinderInfo(&ref, &info));
        return info;
    }

    zr::test::TempDir folder;
};

TEST_F(FileWriterTest, ReplacesAFileWithATextFileOfTheDefaultTypeAndCreator) {
    ASSERT_TRUE(zr::test::writeFile(folder.path() / "out.txt", "old content"));
    CZR_FileWriter writer;
    // With a null record and replace set, Open already empties the existing file, and Close gives
    // it the default TEXT type and ttex creator.
    ASSERT_TRUE(writer.Open(Path("out.txt"), nullptr, true));
    EXPECT_EQ(Read("out.txt"), "");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Read("out.txt"), "");
    const ZR_FINDERINFO info = Finder("out.txt");
    EXPECT_EQ(info.type, ZR_FourCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(info.creator, ZR_FourCC('t', 't', 'e', 'x'));
}

TEST_F(FileWriterTest, InsertionFormats) {
    const struct {
        const char* name;
        void (*write)(CZR_FileWriter&);
        const char* text;
    } cases[] = {
        {"char short double", [](CZR_FileWriter& w) { w << 'A' << short(-7) << 2.5; }, "A-72.5"},
        {"text unchanged", [](CZR_FileWriter& w) { w << "a<&>\"b\n"; }, "a<&>\"b\n"},
        {"bytes", [](CZR_FileWriter& w) { w << static_cast<unsigned char>(0x41) << 'z'; }, "Az"},
        {"integers",
         [](CZR_FileWriter& w) {
             // -2147483647 - 1 writes the smallest 32-bit int without a literal that would
             // overflow before negation.
             w << static_cast<unsigned short>(65535) << ' ' << -2147483647 - 1 << ' '
               << 4294967295u;
         },
         "65535 -2147483648 4294967295"},
        {"floating point", [](CZR_FileWriter& w) { w << 0.1f << ' ' << 1234567.0 << ' ' << 1e-7; },
         "0.1 1.23457e+06 1e-07"},
        {"pointer", [](CZR_FileWriter& w) { w << reinterpret_cast<const void*>(0x1234); },
         "0x1234"},
    };
    for (const auto& c : cases) {
        CZR_FileWriter writer;
        ASSERT_TRUE(writer.Open(Path("format.txt"), nullptr, true));
        c.write(writer);
        ASSERT_TRUE(writer.Close()) << c.name;
        EXPECT_EQ(Read("format.txt"), c.text) << c.name;
    }
}

TEST_F(FileWriterTest, KeepsAnExistingFileWithoutReplaceAndGivenRecord) {
    ASSERT_TRUE(zr::test::writeFile(folder.path() / "keep.txt", "keep"));
    CZR_FileWriter writer;
    // Without replace, Open refuses an existing file and leaves its content; the given record
    // supplies type and creator for the new file.
    EXPECT_FALSE(writer.Open(Path("keep.txt"), nullptr, false));
    EXPECT_EQ(Read("keep.txt"), "keep");

    ZR_FILEINFO record;
    record.type = ZR_FourCC('X', 'M', 'L', ' ');
    record.creator = ZR_FourCC('a', 'b', 'c', 'd');
    ASSERT_TRUE(writer.Open(Path("typed.xml"), &record, false));
    writer << "<x/>";
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Read("typed.xml"), "<x/>");
    EXPECT_EQ(Finder("typed.xml").type, record.type);
    EXPECT_EQ(Finder("typed.xml").creator, record.creator);
}

TEST_F(FileWriterTest, WritesWithoutAnOpenFileAreReported) {
    CZR_FileWriter writer;
    EXPECT_TRUE(writer.Good());
    // Open fails because the folder "missing" does not exist; the write that follows puts the
    // writer in its error state, Close then returns false, and a later successful Open clears Good
    // again.
    EXPECT_FALSE(writer.Open(Path("missing/out.txt"), nullptr, true));
    writer << "lost";
    EXPECT_FALSE(writer.Good());
    EXPECT_FALSE(writer.Close());
    // A new Open starts over.
    ASSERT_TRUE(writer.Open(Path("out.txt"), nullptr, true));
    EXPECT_TRUE(writer.Good());
    writer << "kept";
    ASSERT_TRUE(writer.Close());
    // After Close the writer holds no file, so this write fails and the second Close reports it
    // without touching the saved "kept".
    writer << "after close";
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(Read("out.txt"), "kept");
}

TEST_F(FileWriterTest, DestructorSavesAnOpenFile) {
    {
        // Leaving the block destroys the writer, which saves the open file; the int 42 goes out as
        // decimal text.
        CZR_FileWriter writer;
        ASSERT_TRUE(writer.Open(Path("scoped.txt"), nullptr, true));
        writer << 42;
    }
    EXPECT_EQ(Read("scoped.txt"), "42");
}

TEST_F(FileWriterTest, SaveFailureIsReportedByClose) {
    CZR_FileWriter writer;
    ASSERT_TRUE(writer.Open(Path("big.txt"), nullptr, true));
    writer << std::string(64 * 1024, 'x').c_str();
    // The size limit is set only after the 64 KiB of text went into the writer, so the failure has
    // to surface when Close saves; both Close and Good report it.
    const zr::test::FileSizeLimit limit(1024);
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Good());
}

TEST_F(FileWriterTest, EncodedStreamKeepsItsEncoding) {
    CZR_OFStream stream(7);
    EXPECT_EQ(stream.GetEncoding(), 7u);
    // A failed Open still takes the encoding passed to it, replacing the constructor's 7;
    // ZR_FileOpenEncodedStream then sets ZR_GetStreamEncoding(), and Tell counts the 5 bytes of
    // "hello".
    EXPECT_FALSE(stream.Open((folder.str() + "/missing/x.txt").c_str(), std::ios::out, 0x0600));
    EXPECT_EQ(stream.GetEncoding(), 0x0600u);
    ASSERT_TRUE(ZR_FileOpenEncodedStream(Path("enc.txt"), stream, std::ios::out));
    EXPECT_EQ(stream.GetEncoding(), static_cast<std::uint32_t>(ZR_GetStreamEncoding()));
    stream << "hello";
    EXPECT_EQ(stream.Tell(), 5);
    stream.close();
    EXPECT_EQ(Read("enc.txt"), "hello");
}

} // namespace
