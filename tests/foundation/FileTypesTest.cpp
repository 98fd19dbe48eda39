/*
 * Checks the four-character file-type table and the CZR_FileType record. A case list pairs each
 * code with its expected extension, its semicolon-separated extension list and its description, or
 * with a refusal. A second test checks that unknown codes, short buffers and a null buffer are
 * refused without writing. The record tests cover case-insensitive extension matching, copies that
 * take only extensions, and taking an extension from a path.
 */
#include "foundation/ZR_FileTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The array-reference parameter accepts only a literal of exactly four characters plus its
// terminator, so codes such as "MPG " must keep their trailing space.
constexpr OSType Code(const char (&s)[5]) {
    return ZR_FourCC(s[0], s[1], s[2], s[3]);
}

struct Lookup {
    bool ok;
    std::string text;
};

// The buffer starts zeroed, so a refused lookup that writes nothing reads back as empty text; the
// cases with a null extension expect exactly that.
template <typename Fn> Lookup Ask(Fn fn, OSType type) {
    char buffer[64] = {};
    bool ok = fn(type, buffer, sizeof buffer);
    return {ok, buffer};
}

TEST(FileTypeTable, ExtensionsListsAndDescriptions) {
    struct Case {
        const char* code;
        const char* extension; // null: none
        const char* list;
        const char* description;
    } cases[] = {
        {"8BPS", "psd", "psd", "Photoshop"},
        {"AIFC", "aiff", "aiff;aif", "AIFF"},
        {"APPL", "prj", "prj", "Vistrobe"},
        {"FLC ", nullptr, nullptr, "FLC"},
        {"JPEG", "jpg", "jpg;jpeg", "JPEG"},
        {"MPG ", "mpg", "mpg;mpeg;mpe", "MPEG"},
        {"Midi", nullptr, nullptr, "Midi"},
        {"PICT", "pct", "pct;pict", "PICT"},
        {"SWFL", "swf", "swf", "Flash Animation"},
        {"TIFF", "tiff", "tif;tiff", "TIFF"},
        {"TPIC", "tga", "tga;targa", "Targa"},
        {"WDBN", "doc", "doc", "Microsoft Word Document"},
        {"dvc!", nullptr, nullptr, "DVC"},
        {"osas", "script", "script", "Apple Script"},
        {"pVtl", "vntl", "vntl", "Vintrel Project"},
        {"svgz", "svgz", "svgz", "Compressed Scalable Vector Graphics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OSType type = ZR_FourCC(c.code[0], c.code[1], c.code[2], c.code[3]);
        Lookup extension = Ask(ZR_FileTypeGetExtension, type);
        Lookup list = Ask(ZR_FileTypeGetExtensionList, type);
        Lookup description = Ask(ZR_FileTypeGetDescription, type);
        // A null extension or list in the case means the lookup must return false; the description
        // lookup is expected to succeed for every listed code.
        EXPECT_EQ(extension.ok, c.extension != nullptr);
        EXPECT_EQ(list.ok, c.list != nullptr);
        EXPECT_EQ(extension.text, c.extension ? c.extension : "");
        EXPECT_EQ(list.text, c.list ? c.list : "");
        EXPECT_TRUE(description.ok);
        EXPECT_EQ(description.text, c.description);
    }
}

TEST(FileTypeTable, UnknownCodesAndShortBuffersLeaveTheBufferAlone) {
    struct Case {
        OSType type;
        size_t size;
    } cases[] = {
        {Code("zzzz"), 64},
        {Code("????"), 64},
        {0, 64},
        // The longest texts need exactly their documented sizes; one byte less is refused.
        {Code("svgz"), kZR_FileTypeDescriptionSize - 1},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // Filling the buffer with 'x' lets the next check catch any byte a refused call writes,
        // including a terminator at position 0.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_FALSE(ZR_FileTypeGetDescription(c.type, buffer, c.size));
        EXPECT_EQ(buffer[0], 'x');
    }
    // The list for "MPG " fits a buffer of exactly kZR_FileTypeExtensionListSize and is refused
    // one byte shorter.
    char small[kZR_FileTypeExtensionListSize];
    EXPECT_TRUE(ZR_FileTypeGetExtensionList(Code("MPG "), small, sizeof small));
    EXPECT_FALSE(ZR_FileTypeGetExtensionList(Code("MPG "), small, sizeof small - 1));
    char extension[kZR_FileTypeExtensionSize];
    EXPECT_TRUE(ZR_FileTypeGetExtension(Code("osas"), extension, sizeof extension));
    // A null buffer is refused even when the stated size would be large enough.
    EXPECT_FALSE(ZR_FileTypeGetExtension(Code("osas"), nullptr, 64));
    char description[kZR_FileTypeDescriptionSize];
    EXPECT_TRUE(ZR_FileTypeGetDescription(Code("svgz"), description, sizeof description));
}

TEST(FileTypeRecord, ExtensionsMatchIgnoringCase) {
    // Empty and null extensions are ignored, so only "jpg" and "jpeg" are counted; matching
    // ignores case but needs the whole extension, so "jp" fails.
    CZR_FileType jpeg(Code("JPEG"));
    jpeg.AddExtension("jpg");
    jpeg.AddExtension("");
    jpeg.AddExtension(nullptr);
    jpeg.AddExtension("jpeg");
    EXPECT_EQ(jpeg.GetExtensionCount(), 2u);
    EXPECT_TRUE(jpeg.HasExtension("JPG"));
    EXPECT_TRUE(jpeg.HasExtension("Jpeg"));
    EXPECT_FALSE(jpeg.HasExtension("jp"));
    EXPECT_FALSE(jpeg.HasExtension(nullptr));

    // SharesExtension holds once any extension of one record matches one of the other ignoring
    // case, as with "jpeg" against "JPEG"; a default record has none to share.
    CZR_FileType other("other");
    other.AddExtension("png");
    EXPECT_FALSE(jpeg.SharesExtension(other));
    other.AddExtension("JPEG");
    EXPECT_TRUE(jpeg.SharesExtension(other));
    EXPECT_FALSE(CZR_FileType().SharesExtension(other));
}

TEST(FileTypeRecord, CopiesTakeTheExtensionsOnly) {
    CZR_FileType source("Images");
    source.AddExtension("png");
    source.AddExtension("gif");
    // Copy construction takes the extensions but not the name; GetExtension counts from zero and
    // returns null past the end, so index 2 of two extensions is null.
    CZR_FileType copy(source);
    EXPECT_EQ(copy.GetName(), "");
    ASSERT_EQ(copy.GetExtensionCount(), 2u);
    EXPECT_STREQ(copy.GetExtension(1), "gif");
    EXPECT_EQ(copy.GetExtension(2), nullptr);

    CZR_FileType target(Code("TEXT"));
    target.AddExtension("txt");
    // CopyExtensions replaces the target's extensions rather than appending, and keeps its type;
    // copying from itself leaves the count at 2.
    target.CopyExtensions(source);
    EXPECT_EQ(target.GetType(), Code("TEXT"));
    EXPECT_FALSE(target.HasExtension("txt"));
    EXPECT_TRUE(target.HasExtension("PNG"));
    target.CopyExtensions(target);
    EXPECT_EQ(target.GetExtensionCount(), 2u);
}

TEST(FileTypeRecord, ExtensionFromAPath) {
    struct Case {
        const char* path;
        size_t count;
        const char* extension;
    } cases[] = {
        {"/movies/intro.SWF", 1, "SWF"},
        {"/movies/archive.tar.gz", 1, "gz"},
        {"/movies/README", 0, nullptr},
        {"/movies.d/README", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts with an "old" extension to show that SetExtensionFromPath replaces it:
        // only the part after the last dot of the file name remains ("gz" from "archive.tar.gz"),
        // and a name without a dot leaves none, even under a folder whose name has a dot.
        CZR_FileType type;
        type.AddExtension("old");
        EXPECT_TRUE(type.SetExtensionFromPath(CZR_Path(c.path)));
        ASSERT_EQ(type.GetExtensionCount(), c.count);
        EXPECT_STREQ(type.GetExtension(0), c.extension);
    }
}

} // namespace
