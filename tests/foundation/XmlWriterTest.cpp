/*
 * Tests the XML writer by writing real files into a temporary folder and comparing their bytes
 * with the expected text. Most tests go through the fixture's Write helper, which opens a writer
 * on one file, runs a callback of write calls, closes it and reads the file back. Other tests
 * drive Open and Close directly to check how a file is replaced: the old file stays until Close, a
 * failure keeps the old file and leaves no extra file behind, and a second Close writes nothing.
 * Failures are caused by injected create faults and by a scoped file size limit. A last test
 * checks the static base64 decoder.
 */
#include "foundation/ZR_XmlWriter.h"

#include "platform/files/FileErrors.h"
#include "platform/files/FileManager.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/xattr.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

// With default options the writer puts kHeader before the body and kTrailer after it, so most
// expected outputs are the body framed by these two.
constexpr char kHeader[] = "<xml version=\"1.0\">\n";
constexpr char kTrailer[] = "\n</xml>\n";

// The whole document around a body; built by appending, which GCC 12's bounds warning accepts.
std::string Framed(std::string_view body) {
    std::string text(kHeader);
    text.append(body);
    text.append(kTrailer);
    return text;
}

// Each test gets a fresh TempDir, and file_ is one path inside it, so FilesInFolder can show that
// no temporary file was left behind.
class XmlWriterTest : public ::testing::Test {
protected:
    // Writes one file with the given options and calls; returns its bytes.
    std::string Write(const CZR_XmlWriterOptions& options,
                      const std::function<void(CZR_XmlWriter&)>& calls) {
        // The writer lives in its own block, so it is destroyed before the file is read. EXPECT is
        // used rather than ASSERT because gtest's ASSERT can only return from a void function.
        const CZR_Path path(file_.c_str());
        {
            CZR_XmlWriter writer;
            // The last argument allows replacing an existing file; the open test passes false and
            // is refused on a file that already exists.
            EXPECT_TRUE(writer.Open(path, options, true));
            calls(writer);
            EXPECT_TRUE(writer.Close());
        }
        return readFile(file_);
    }

    std::string Write(const std::function<void(CZR_XmlWriter&)>& calls) {
        return Write(CZR_XmlWriterOptions(), calls);
    }

    // Counts every entry in the folder. Tests compare it with 1 after a replace to show that only
    // the target remains.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()));
    }

    TempDir dir_;
    // This must be declared after dir_, because members are built in the order they are declared
    // and this initializer reads dir_.
    std::string file_ = (dir_.path() / "doc.xml").string();
};

// Each case lists its calls and only the body it expects; the loop at the end frames that body
// with kHeader and kTrailer.
TEST_F(XmlWriterTest, DocumentTable) {
    const struct {
        const char* name;
        std::function<void(CZR_XmlWriter&)> calls;
        std::string body;
    } cases[] = {
        {"nothing", [](CZR_XmlWriter&) {}, ""},
        {"markup and escaped value",
         [](CZR_XmlWriter& w) {
             w.WriteText("<window name=\"");
             w.WriteEscaped("a<b & \"c\"");
             w.WriteText("\"/>");
         },
         "<window name=\"a&lt;b &amp; &quot;c&quot;\"/>"},
        {"nesting",
         [](CZR_XmlWriter& w) {
             // Every Write call returns the writer itself, so calls can be chained.
             w.WriteText("<list count=\"").WriteLong(2).WriteText("\">");
             w.WriteText("<item v=\"").WriteBool(true).WriteText("\"/>");
             w.WriteText("<item v=\"").WriteBool(false).WriteText("\"/>");
             w.WriteText("</list>");
         },
         "<list count=\"2\"><item v=\"true\"/><item v=\"false\"/></list>"},
        {"escapes",
         [](CZR_XmlWriter& w) {
             // Carriage return and line feed become hex references, while tab, 0x01 and 0x7f pass
             // through unchanged. Bytes of 0x80 and above become two-digit lowercase references,
             // and an empty string adds nothing.
             w.WriteEscaped("\r\n");
             w.WriteEscaped("'>\t\x01\x7f");
             w.WriteEscaped("\xE9\x80\xFF");
             w.WriteEscaped("");
         },
         "&#x0d;&#x0a;&apos;&gt;\t\x01\x7f&#xe9;&#x80;&#xff;"},
        {"integers",
         [](CZR_XmlWriter& w) {
             w.WriteShort(-32768).WriteText(" ").WriteUShort(65535).WriteText(" ");
             w.WriteLong(-5).WriteText(" ").WriteLong(std::numeric_limits<int32_t>::min());
             w.WriteText(" ").WriteULong(4294967295u).WriteText(" ");
             w.WriteLongLong(std::numeric_limits<int64_t>::min());
         },
         "-32768 65535 -5 -2147483648 4294967295 -9223372036854775808"},
        {"floating point",
         [](CZR_XmlWriter& w) {
             // The expected text follows the default ostream format of six significant digits:
             // 1000000 becomes 1e+06, 1234567 rounds to 1.23457e+06, and -0.0 keeps its sign.
             const double values[] = {0.5, 1000000, 1234567, 0.1, 123456, 1e-5, -0.0, 2.5e300};
             for (double v : values) {
                 w.WriteDouble(v).WriteText(" ");
             }
             // Six significant digits hide the float's error, so 0.1f prints as 0.1 and one third
             // prints as 0.333333.
             w.WriteFloat(0.1f).WriteText(" ").WriteFloat(1.0f / 3.0f);
         },
         "0.5 1e+06 1.23457e+06 0.1 123456 1e-05 -0 2.5e+300 0.1 0.333333"},
        {"bytes", [](CZR_XmlWriter& w) { w.WriteUChar('A').WriteChar('<').WriteUChar(0xE9); },
         "A<\xE9"},
        {"insertion operators",
         [](CZR_XmlWriter& w) {
             w << static_cast<unsigned char>('u') << ' ';
             w << 'c' << ' ';
             w << static_cast<unsigned short>(7) << ' ';
             w << static_cast<short>(-7) << ' ';
             w << 4000000000u << ' ';
             w << -12 << ' ';
             w << -3000000000L << ' ';
             w << 0.25f << ' ';
             w << 1e21;
         },
         "u c 7 -7 4000000000 -12 -3000000000 0.25 1e+21"},
        {"base64",
         [](CZR_XmlWriter& w) {
             // The result is the count of characters written. Three bytes give four characters
             // with no padding. A zero length or a null pointer writes nothing and gives 0. The
             // two bytes "Ma" give "TWE=", four characters with one pad.
             EXPECT_EQ(w.WriteBase64(reinterpret_cast<const unsigned char*>("Man"), 3), 4);
             EXPECT_EQ(w.WriteBase64(reinterpret_cast<const unsigned char*>("x"), 0), 0);
             EXPECT_EQ(w.WriteBase64(nullptr, 3), 0);
             w.WriteText(" ");
             EXPECT_EQ(w.WriteBase64String("Ma"), 4);
         },
         "TWFu TWE="},
        {"element start",
         [](CZR_XmlWriter& w) {
             // With false, only "<a " is written and the caller finishes the tag. With true, the
             // element closes itself as "<b />" and a line break follows.
             w.StartElement("a", false);
             w.WriteText("x=\"1\">");
             w.StartElement("b", true);
         },
         "<a x=\"1\"><b />\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.calls), kHeader + c.body + kTrailer) << c.name;
    }
}

TEST_F(XmlWriterTest, HeaderOptions) {
    CZR_XmlWriterOptions declaration;
    declaration.xmlDeclaration = true;
    // A declaration takes the header's place, and the trailer shrinks to a single line break.
    EXPECT_EQ(Write(declaration, [](CZR_XmlWriter& w) { w.WriteText("<a/>"); }),
              "<?xml version=\"1.0\" ?>\n<a/>\n");

    CZR_XmlWriterOptions bare;
    bare.writeHeader = false;
    EXPECT_EQ(Write(bare, [](CZR_XmlWriter& w) { w.WriteText("<a/>"); }), "<a/>\n");

    // With writeHeader off, the declaration is not written either, so only the final line break is
    // left.
    bare.xmlDeclaration = true;
    EXPECT_EQ(Write(bare, [](CZR_XmlWriter&) {}), "\n");
}

TEST_F(XmlWriterTest, EveryByteEscapesToSevenBitText) {
    std::string text;
    std::string expected;
    // Byte 0 is left out because it would end the C string passed to WriteEscaped.
    for (int b = 1; b < 256; ++b) {
        text.push_back(static_cast<char>(b));
        char reference[8];
        switch (b) {
        case '\n':
            expected += "&#x0a;";
            break;
        case '\r':
            expected += "&#x0d;";
            break;
        case '"':
            expected += "&quot;";
            break;
        case '&':
            expected += "&amp;";
            break;
        case '\'':
            expected += "&apos;";
            break;
        case '<':
            expected += "&lt;";
            break;
        case '>':
            expected += "&gt;";
            break;
        default:
            if (b < 0x80) {
                expected.push_back(static_cast<char>(b));
            } else {
                // Eight bytes hold the longest reference, "&#xff;", together with its terminating
                // null.
                std::snprintf(reference, sizeof reference, "&#x%02x;", b);
                expected += reference;
            }
        }
    }
    EXPECT_EQ(Write([&](CZR_XmlWriter& w) { w.WriteEscaped(text.c_str()); }),
              kHeader + expected + kTrailer);
}

TEST_F(XmlWriterTest, WritePathWritesTheAbsolutePathEscaped) {
    const std::string target = dir_.str() + "/a&b.swf";
    const CZR_Path path(target.c_str());
    const std::string body = dir_.str() + "/a&amp;b.swf";
    EXPECT_EQ(Write([&](CZR_XmlWriter& w) { w.WritePath(path); }), kHeader + body + kTrailer);
    // The pointer overload writes the path it is given and nothing for null, so the output holds
    // the path only once.
    EXPECT_EQ(Write([&](CZR_XmlWriter& w) { w.WritePath(&path).WritePath(nullptr); }),
              kHeader + body + kTrailer);
}

// Paths are written relative to the folder of the file being written: a path under that folder
// gets "./", and one in its parent folder gets "../". The apostrophe is still escaped.
TEST_F(XmlWriterTest, RelativePathsAreTakenFromTheFilesFolder) {
    CZR_XmlWriterOptions options;
    options.relativePaths = true;
    const CZR_Path inside((dir_.str() + "/sub/m'1.swf").c_str());
    const CZR_Path beside((dir_.path().parent_path() / "x.swf").c_str());
    EXPECT_EQ(Write(options,
                    [&](CZR_XmlWriter& w) {
                        w.WritePath(inside);
                        w.WriteText(" ");
                        w.WritePath(beside);
                    }),
              Framed("./sub/m&apos;1.swf ../x.swf"));
}

TEST_F(XmlWriterTest, TheFileGetsTypeAndCreator) {
    // Type and creator live in an extended attribute; some file systems refuse them.
    ASSERT_TRUE(writeFile(file_, "probe"));
    // A probe attribute is set first so that a file system without user extended attributes skips
    // the test instead of failing it.
    if (setxattr(file_.c_str(), "user.zrprobe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    CZR_XmlWriterOptions options;
    options.type = ZR_FourCC('T', 'E', 'X', 'T');
    options.creator = ZR_FourCC('Q', 'N', 'v', 's');
    Write(options, [](CZR_XmlWriter& w) { w.WriteText("<a/>"); });
    FSRef ref;
    FSCatalogInfo info{};
    // Reads the Finder info back from the finished file and checks that Open's type and creator
    // options reached it.
    ASSERT_EQ(FSPathMakeRef(file_.c_str(), &ref, nullptr), noErr);
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(info.finderInfo.fileType, options.type);
    EXPECT_EQ(info.finderInfo.fileCreator, options.creator);
}

TEST_F(XmlWriterTest, CloseTwiceWritesOnce) {
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    writer.WriteText("<a/>");
    EXPECT_TRUE(writer.Close());
    // After the first Close, the writer drops further writes, and a second Close still returns
    // true without writing the file again.
    writer.WriteText("lost");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(readFile(file_), Framed("<a/>"));
}

// Three kinds of failed Open are checked: a folder that does not exist, an existing file when
// replacing is not allowed, and a path that names the folder itself. Writes after a failed Open
// are dropped, Close still returns true, and only the "old" file is left.
TEST_F(XmlWriterTest, OpenFailsWithoutAFolderOrOnAnItemItMayNotReplace) {
    {
        CZR_XmlWriter writer;
        const std::string missing = dir_.str() + "/no/such/folder/doc.xml";
        EXPECT_FALSE(writer.Open(CZR_Path(missing.c_str()), CZR_XmlWriterOptions(), true));
        writer.WriteText("dropped");
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    ASSERT_TRUE(writeFile(file_, "old"));
    {
        CZR_XmlWriter writer;
        EXPECT_FALSE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), false));
        writer.WriteText("dropped");
    }
    EXPECT_EQ(readFile(file_), "old");
    {
        CZR_XmlWriter writer;
        EXPECT_FALSE(writer.Open(CZR_Path(dir_.str(true).c_str()), CZR_XmlWriterOptions(), true));
    }
    EXPECT_EQ(FilesInFolder(), 1u);
}

// The file is made at Open: a file that cannot be made fails the open with the system's reason
// in the last file error, and leaves nothing in the folder.
TEST_F(XmlWriterTest, OpenFailsWithTheSystemsReason) {
    // When refused is 0, nothing is injected and the real failure from the system must produce the
    // reason.
    struct Case {
        const char* name;
        std::string path;
        int refused; // what the folder answers a new file with; 0 for nothing
        int reason;
    };
    const Case cases[] = {
        {"a missing folder", dir_.str() + "/no/such/folder/doc.xml", 0, ENOENT},
        {"a read-only folder", file_, EACCES, EACCES},
        {"an immutable folder", file_, EPERM, EPERM},
        {"a full disk", file_, ENOSPC, ENOSPC},
        {"a folder's path", dir_.str(true), 0, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last file error so that a value left over from an earlier case cannot pass
        // the check.
        ZR_SetLastFileError(noErr);
        CZR_XmlWriter writer;
        {
            // The injected fault answers only Create operations and ends with the block, before
            // Close runs.
            const ZR_ScopedFileFault refuses([&c](ZR_FileOp op, const std::string&) {
                return op == ZR_FileOp::Create ? c.refused : 0;
            });
            EXPECT_FALSE(writer.Open(CZR_Path(c.path.c_str()), CZR_XmlWriterOptions(), true));
        }
        // Compares the text of the error, not its code, with the system's own message for the
        // expected errno.
        EXPECT_EQ(ZR_FileErrorText(OSErr(ZR_GetLastFileError())), std::strerror(c.reason));
        EXPECT_TRUE(writer.Close());
        // No case ever creates a file, so the folder stays empty on every pass.
        EXPECT_EQ(FilesInFolder(), 0u);
    }
}

TEST_F(XmlWriterTest, ReplacingKeepsTheOldFileUntilClose) {
    ASSERT_TRUE(writeFile(file_, "old"));
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    writer.WriteText("<a/>");
    // After writing, the file still holds "old"; the new bytes replace it only at Close.
    EXPECT_EQ(readFile(file_), "old");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(readFile(file_), Framed("<a/>"));
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(XmlWriterTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
    ASSERT_TRUE(writeFile(file_, "old"));
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    const std::string big(256 * 1024, 'x');
    writer.WriteText(big.c_str());
    // This starts as true, so EXPECT_FALSE can only pass if Close itself returned false under the
    // limit.
    bool closed = true;
    {
        // The 256 KiB body is held until Close, so the 4096-byte limit makes the save fail there.
        // The limit is lifted when the block ends, before the file is read.
        zr::test::FileSizeLimit limit(4096);
        closed = writer.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(readFile(file_), "old");
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A document of several megabytes goes to the file in blocks: its bytes are those of the calls
// in order, whichever call a block ends in, and the old file stays until Close.
TEST_F(XmlWriterTest, ALargeDocumentIsWrittenWholeAcrossBlocks) {
    ASSERT_TRUE(writeFile(file_, "old"));
    std::string expected = kHeader;
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    for (int i = 0; i < 60000; ++i) {
        writer.WriteText("<w n=\"").WriteLong(-i).WriteText("\" t=\"");
        // Each byte of the UTF-8 é is escaped separately, C3 as &#xc3; and A9 as &#xa9;, as the
        // expected text shows.
        writer.WriteEscaped("caf\xC3\xA9 <&>\n");
        writer.WriteText("\" b=\"").WriteBool(i % 2 == 0).WriteText("\" d=\"");
        writer.WriteDouble(i / 8.0);
        writer << ' ' << static_cast<unsigned int>(i);
        writer.WriteText("\"/>\n");
        expected += "<w n=\"" + std::to_string(-i) +
                    "\" t=\"caf&#xc3;&#xa9; &lt;&amp;&gt;&#x0a;\" b=\"" +
                    (i % 2 == 0 ? "true" : "false") + "\" d=\"";
        // The expected numbers come from an ostringstream, so they must match the writer's double
        // and unsigned formatting exactly.
        std::ostringstream number;
        number << i / 8.0 << ' ' << i;
        expected += number.str() + "\"/>\n";
    }
    expected += kTrailer;
    // The document must be larger than 4 MiB (4,194,304 bytes) so that it is written across
    // several blocks.
    ASSERT_GT(expected.size(), size_t(4) << 20);
    EXPECT_EQ(readFile(file_), "old");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(readFile(file_), expected);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// A block that cannot be written fails the save at Close, which keeps the old file and leaves no
// temporary file behind; what is written after the failure goes nowhere.
TEST_F(XmlWriterTest, ABlockThatFailsFailsTheSaveAndLeavesTheOldFile) {
    ASSERT_TRUE(writeFile(file_, "old"));
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    const std::string line(1000, 'x');
    {
        // 5000 lines of 1000 bytes is 5,000,000 bytes, far over the 64 KiB limit, so blocks
        // already fail while WriteText runs, before Close.
        zr::test::FileSizeLimit limit(64 * 1024);
        for (int i = 0; i < 5000; ++i) {
            writer.WriteText(line.c_str());
        }
    }
    // The limit is gone by now, yet this write still goes nowhere because the save has already
    // failed.
    writer.WriteText("after");
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(readFile(file_), "old");
    EXPECT_EQ(FilesInFolder(), 1u);
    // The writer saves again once opened again.
    ASSERT_TRUE(writer.Open(CZR_Path(file_.c_str()), CZR_XmlWriterOptions(), true));
    writer.WriteText("<a/>");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(readFile(file_), Framed("<a/>"));
}

// The result is the count of bytes decoded: "TWFu" gives 3 bytes, "Man". A buffer that is too
// small, an invalid character such as '*', or null input gives 0.
TEST(XmlWriterDecodeTest, DecodeBase64IntoABuffer) {
    char buffer[4] = {'-', '-', '-', '-'};
    EXPECT_EQ(CZR_XmlWriter::DecodeBase64("TWFu", 4, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "Man");
    // Too small: the bytes that fit are written, the result is 0.
    char small[2] = {'-', '-'};
    EXPECT_EQ(CZR_XmlWriter::DecodeBase64("TWFu", 4, small, 2), 0);
    EXPECT_EQ(std::string(small, 2), "Ma");
    EXPECT_EQ(CZR_XmlWriter::DecodeBase64("TW*u", 4, buffer, 4), 0);
    EXPECT_EQ(CZR_XmlWriter::DecodeBase64(nullptr, 4, buffer, 4), 0);
}

} // namespace
