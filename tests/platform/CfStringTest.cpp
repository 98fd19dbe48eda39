/*
 * Exercises the CF string layer, the .strings table parser and the main-bundle lookups through
 * their public calls. The string tests create strings and convert them between encodings with the
 * fromUtf8 and bytesIn helpers. Each result is handed to Ref, so a failing assertion still
 * releases it. The bundle tests share CfBundleTest, which writes a small bundle into a temporary
 * folder and makes it the main bundle before any lookup runs. The executable-path test needs no
 * fixture and calls bundleFolderForExecutable directly.
 */
#include "platform/cf/CFString.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/StringsTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Owns one reference for the length of a test.
struct Ref {
    explicit Ref(CFTypeRef r) : ref(r) {}
    // Releases only a non-null reference, so the result of a create that failed can still be held
    // and asserted on afterwards.
    ~Ref() {
        if (ref) {
            CFRelease(ref);
        }
    }
    CFTypeRef ref;
};

// The last argument is false, so the bytes are read as plain UTF-8 with no byte order mark
// handling; malformed input gives null rather than a string.
CFStringRef fromUtf8(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// Returns the string's bytes in the given encoding. It returns the "<fail>" marker when conversion
// fails or when the text and its terminator need more than 512 bytes, so a failure shows up as a
// mismatch in the expectation.
std::string bytesIn(CFStringRef s, CFStringEncoding encoding) {
    char buffer[512];
    if (!CFStringGetCString(s, buffer, sizeof(buffer), encoding)) {
        return "<fail>";
    }
    return buffer;
}

TEST(CfEncoding, EveryMacRomanByteRoundTrips) {
    // Byte 0 is skipped because it would end the one-character C string. Every other byte must
    // become exactly one character and convert back to itself, both directly and after a trip
    // through UTF-8.
    for (int b = 1; b < 256; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
        Ref hold(s);
        ASSERT_NE(s, nullptr) << b;
        ASSERT_EQ(CFStringGetLength(s), 1) << b;
        EXPECT_EQ(bytesIn(s, kCFStringEncodingMacRoman), std::string(text)) << b;
        // and through UTF-8 back to the same byte
        CFStringRef again = fromUtf8(bytesIn(s, kCFStringEncodingUTF8));
        Ref hold2(again);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(bytesIn(again, kCFStringEncodingMacRoman), std::string(text)) << b;
    }
}

TEST(CfEncoding, KnownMacRomanCharacters) {
    // Each case pairs a MacRoman byte with the single UTF-16 unit the created string must hold at
    // index 0.
    struct Case {
        unsigned char byte;
        UniChar unit;
    } cases[] = {{0x41, 0x41}, {0x8E, 0x00E9}, {0x80, 0x00C4}, {0xDB, 0x20AC}, {0xA5, 0x2022}};
    for (const auto& c : cases) {
        const char text[2] = {static_cast<char>(c.byte), 0};
        Ref s(CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman));
        EXPECT_EQ(CFStringGetCharacterAtIndex(static_cast<CFStringRef>(s.ref), 0), c.unit)
            << int(c.byte);
    }
}

TEST(CfEncoding, CharactersOutsideTheTargetFailCleanly) {
    // CJK, Cyrillic and an emoji exist in UTF-8 but not in MacRoman.
    for (const std::string text : {"\xE6\x97\xA5", "\xD0\x96", "a\xF0\x9F\x98\x80"}) {
        Ref s(fromUtf8(text));
        ASSERT_NE(s.ref, nullptr);
        char buffer[32] = "untouched";
        // The MacRoman conversion must report failure. Converting the same string to UTF-8
        // afterwards still returns the input unchanged.
        EXPECT_FALSE(CFStringGetCString(static_cast<CFStringRef>(s.ref), buffer, sizeof(buffer),
                                        kCFStringEncodingMacRoman))
            << text;
        EXPECT_EQ(bytesIn(static_cast<CFStringRef>(s.ref), kCFStringEncodingUTF8), text);
    }
}

TEST(CfEncoding, MalformedUtf8IsRejected) {
    // Each input is malformed UTF-8; creation must return null rather than a partial or repaired
    // string.
    for (const std::string bad : {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80", "a\xFF", "\x80"}) {
        EXPECT_EQ(fromUtf8(bad), nullptr);
    }
}

TEST(CfEncoding, Utf16AndUtf32WithByteOrderMarks) {
    const uint8_t be[] = {0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE9};
    const uint8_t le[] = {0xFF, 0xFE, 0x41, 0x00, 0xE9, 0x00};
    const uint8_t utf32[] = {0x3D, 0xD8, 0x00, 0xDE}; // U+1F600 as a pair, little-endian units
    // With the external-representation flag set, the leading byte order mark chooses the byte
    // order. Both arrays give the same three UTF-8 bytes, so the mark itself is not kept as text.
    for (const auto* bytes : {be, le}) {
        Ref s(CFStringCreateWithBytes(nullptr, bytes, 6, kCFStringEncodingUTF16, true));
        EXPECT_EQ(bytesIn(static_cast<CFStringRef>(s.ref), kCFStringEncodingUTF8), "A\xC3\xA9");
    }
    // The four bytes in utf32, read as UTF-16LE, are two units, and the length counts units: 2,
    // not 1.
    Ref pair(CFStringCreateWithBytes(nullptr, utf32, 4, kCFStringEncodingUTF16LE, false));
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(pair.ref)), 2);
    // Only the first unit of that pair is given, so creation fails.
    const uint8_t lone[] = {0x3D, 0xD8};
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, lone, 2, kCFStringEncodingUTF16LE, false), nullptr);
    // Five bytes leave half a unit at the end, which makes creation fail.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, le, 5, kCFStringEncodingUTF16LE, false), nullptr);
}

// "abc" needs four bytes with its terminator, so a buffer length of 3 fails and 4 succeeds.
TEST(CfString, CStringNeedsRoomForItsTerminator) {
    Ref s(CFSTR("abc"));
    char buffer[4];
    EXPECT_FALSE(
        CFStringGetCString(static_cast<CFStringRef>(s.ref), buffer, 3, kCFStringEncodingUTF8));
    EXPECT_TRUE(
        CFStringGetCString(static_cast<CFStringRef>(s.ref), buffer, 4, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abc");
}

// The string holds three characters whose UTF-8 forms take one, two and three bytes.
TEST(CfString, GetBytesConvertsWhatFitsAndUsesTheLossByte) {
    Ref s(fromUtf8("a\xC3\xA9\xE6\x97\xA5"));
    const auto str = static_cast<CFStringRef>(s.ref);
    uint8_t buffer[8] = {};
    CFIndex used = 0;
    // Into a 3-byte buffer, UTF-8 fits the first two characters (1 + 2 bytes) but not the third.
    // The call therefore returns 2 converted characters, and used reports 3 bytes.
    EXPECT_EQ(
        CFStringGetBytes(str, CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, buffer, 3, &used),
        2);
    EXPECT_EQ(used, 3);
    // MacRoman has a byte for the second character but none for the third, which is written as the
    // loss byte '?'. All three characters count as converted.
    EXPECT_EQ(CFStringGetBytes(str, CFRangeMake(0, 3), kCFStringEncodingMacRoman, '?', false,
                               buffer, 8, &used),
              3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), used), "a\x8E?");
    // With loss byte 0, an unconvertible character is not replaced, so the range holding only the
    // third character converts nothing.
    EXPECT_EQ(CFStringGetBytes(str, CFRangeMake(2, 1), kCFStringEncodingMacRoman, 0, false, buffer,
                               8, &used),
              0);
}

TEST(CfString, CompareAndRetainCounts) {
    Ref a(fromUtf8("Abc"));
    Ref b(fromUtf8("abc"));
    const auto x = static_cast<CFStringRef>(a.ref);
    const auto y = static_cast<CFStringRef>(b.ref);
    // Without options the comparison goes by character value, so "Abc" sorts before "abc".
    // Case-insensitive they are equal, and "abc" sorts after its prefix "ab".
    EXPECT_EQ(CFStringCompare(x, y, 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(x, y, kCFCompareCaseInsensitive), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(y, CFSTR("ab"), 0), kCFCompareGreaterThan);
    // The string starts with the one reference a holds. The retain adds one, and the release
    // brings the count back to 1, leaving a's destructor to drop the last one.
    CFRetain(x);
    EXPECT_EQ(CFGetRetainCount(x), 2);
    CFRelease(x);
    EXPECT_EQ(CFGetRetainCount(x), 1);
}

TEST(CfString, PascalStringsAndFormat) {
    // The first byte is the length, so the string is "abc". Reading it back puts the length in
    // out[0] and the text after it.
    const unsigned char pascal[] = {3, 'a', 'b', 'c'};
    Ref s(CFStringCreateWithPascalString(nullptr, pascal, kCFStringEncodingMacRoman));
    Str255 out;
    ASSERT_TRUE(CFStringGetPascalString(static_cast<CFStringRef>(s.ref), out, sizeof(out),
                                        kCFStringEncodingMacRoman));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "abc");
    // The format fills %d and %s from the variadic arguments, as printf does.
    Ref f(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d/%s"), -5, "x"));
    EXPECT_EQ(bytesIn(static_cast<CFStringRef>(f.ref), kCFStringEncodingUTF8), "-5/x");
}

TEST(StringsTable, ParsesEntriesCommentsAndEscapes) {
    // The text mixes a block comment and a line comment. It also holds a quoted pair with the
    // escapes \", \n and \U followed by four hex digits, an unquoted key and value, and a lone
    // quoted key.
    const std::string text = "/* header */\n"
                             "\"1\" = \"one\";\n"
                             "// line comment\n"
                             "\"2\"=\"two \\\"quoted\\\"\\n\\U00e9\";\n"
                             "key = value;\n"
                             "\"alone\";\n";
    zr::cf::StringsTable table;
    ASSERT_TRUE(zr::cf::parseStringsTable(text, table));
    EXPECT_EQ(table[u"1"], u"one");
    EXPECT_EQ(table[u"2"], u"two \"quoted\"\n\u00e9");
    EXPECT_EQ(table[u"key"], u"value");
    // A key given without "= value" maps to itself.
    EXPECT_EQ(table[u"alone"], u"alone");
}

TEST(StringsTable, AcceptsUtf16WithByteOrderMark) {
    const std::u16string text = u"\"7\" = \"s\u00e9pt\";";
    for (bool bigEndian : {false, true}) {
        // Each unit is split into its high and low byte and written after the byte order mark, in
        // the order that mark announces. The parser must read both orders to the same entry.
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        zr::cf::StringsTable table;
        ASSERT_TRUE(zr::cf::parseStringsTable(bytes, table));
        EXPECT_EQ(table[u"7"], u"s\u00e9pt");
    }
}

TEST(StringsTable, SyntaxErrorsGiveAnEmptyTable) {
    // The inputs lack a semicolon, lack a value, or leave a block comment open. Others misplace a
    // quote, give \U too few digits, put two strings with no '=', or follow a UTF-16 byte order
    // mark with a single byte. Each must fail and leave the table empty, even where an entry
    // parsed before the error.
    for (const std::string bad : {"\"1\" = \"one\"", "\"1\" = ;", "/* open", "\"1 = \"x\";",
                                  "\"1\" = \"\\U12\";", "\"a\" \"b\";", "\xFF\xFE\x41"}) {
        zr::cf::StringsTable table;
        EXPECT_FALSE(zr::cf::parseStringsTable(bad, table)) << bad;
        EXPECT_TRUE(table.empty());
    }
}

class CfBundleTest : public ::testing::Test {
protected:
    // Writes a bundle with Localizable.strings inside English.lproj and icon.png directly in
    // Resources, then makes that folder the main bundle. The files must exist before any lookup in
    // the tests.
    void SetUp() override {
        bundle = dir.path() / "Test.app";
        zr::test::writeFile(bundle / "Contents/Resources/English.lproj/Localizable.strings",
                            "\"100\" = \"Hello\";\n\"101\" = \"101\";\n");
        zr::test::writeFile(bundle / "Contents/Resources/icon.png", "x");
        zr::cf::setMainBundleFolder(bundle.string());
    }
    void TearDown() override { zr::cf::setMainBundleFolder(""); }

    zr::test::TempDir dir;
    std::filesystem::path bundle;
};

TEST_F(CfBundleTest, LocalizedStringFallsBackToValueThenKey) {
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    // A found key gives its value, a missing key gives the default, and a missing key with no
    // default gives the key itself.
    Ref hit(CFBundleCopyLocalizedString(main, CFSTR("100"), CFSTR("def"), nullptr));
    Ref miss(CFBundleCopyLocalizedString(main, CFSTR("999"), CFSTR("def"), nullptr));
    Ref key(CFBundleCopyLocalizedString(main, CFSTR("999"), nullptr, nullptr));
    EXPECT_EQ(bytesIn(static_cast<CFStringRef>(hit.ref), kCFStringEncodingUTF8), "Hello");
    EXPECT_EQ(bytesIn(static_cast<CFStringRef>(miss.ref), kCFStringEncodingUTF8), "def");
    EXPECT_EQ(bytesIn(static_cast<CFStringRef>(key.ref), kCFStringEncodingUTF8), "999");
}

TEST_F(CfBundleTest, BundleAndResourceURLs) {
    CFBundleRef main = CFBundleGetMainBundle();
    Ref url(CFBundleCopyBundleURL(main));
    Ref path(CFURLCopyFileSystemPath(static_cast<CFURLRef>(url.ref), kCFURLPOSIXPathStyle));
    // The bundle URL is a directory URL, yet its POSIX path has no trailing slash and equals the
    // folder as SetUp built it.
    EXPECT_EQ(bytesIn(static_cast<CFStringRef>(path.ref), kCFStringEncodingUTF8), bundle.string());
    EXPECT_TRUE(CFURLHasDirectoryPath(static_cast<CFURLRef>(url.ref)));
    Ref icon(CFBundleCopyResourceURL(main, CFSTR("icon"), CFSTR("png"), nullptr));
    ASSERT_NE(icon.ref, nullptr);
    // Localizable.strings sits in English.lproj rather than directly in Resources, so this lookup
    // must also search the localization folder.
    Ref strings(CFBundleCopyResourceURL(main, CFSTR("Localizable.strings"), nullptr, nullptr));
    EXPECT_NE(strings.ref, nullptr);
    EXPECT_EQ(CFBundleCopyResourceURL(main, CFSTR("missing"), nullptr, nullptr), nullptr);
}

TEST(CfBundle, FolderOfAnExecutableInsideABundle) {
    struct Case {
        const char* executable;
        const char* folder;
    } cases[] = {
        {"/Applications/X.app/Contents/MacOS/X", "/Applications/X.app/"},
        {"/a/b/My Tool.app/Contents/MacOS/run", "/a/b/My Tool.app/"},
        {"/a/X.app/Contents/x", ""},
        {"/a/X/Contents/MacOS/x", ""},
        {"/usr/bin/x", ""},
        {"/.app/Contents/MacOS/x", ""},
    };
    for (const auto& c : cases) {
        // Only a path ending in <name>.app/Contents/MacOS/<executable> gives a folder, and the
        // folder comes back with a trailing slash. A missing MacOS step, a folder without the .app
        // suffix, or ".app" with no name before it gives no folder.
        EXPECT_EQ(zr::cf::bundleFolderForExecutable(c.executable), c.folder) << c.executable;
    }
}

} // namespace
