/*
 * Checks the text layer: CZR_CFString, which keeps a string object in its string member built from
 * C, Pascal, wide or UTF-16 text, CZR_String, an owned growable C string, and the free functions
 * for formatting, parsing, trimming and Pascal strings. Localized lookups read Localizable.strings
 * from a temporary bundle that LocalizedTextTest installs as the main bundle. The main bundle
 * folder and the C-string encoding are process-wide, so tests that change them set them back, and
 * EncodingsDefaultToUtf8 relies on that.
 */
#include "foundation/ZR_CFString.h"
#include "foundation/ZR_String.h"
#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A temporary application bundle whose string table the test writes.
class LocalizedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto bundle = dir.path() / "App.app";
        // Keys are numbers as text; 10101 maps to itself, -5 is negative, and 10102 uses \U
        // escapes, which the expected bytes below show turned into characters.
        zr::test::writeFile(bundle / "Contents/Resources/English.lproj/Localizable.strings",
                            "/* messages */\n"
                            "\"10100\" = \"Cannot open the file.\";\n"
                            "\"10101\" = \"10101\";\n"
                            "\"-5\" = \"minus five\";\n"
                            "\"10102\" = \"caf\\U00e9 \\U65e5\";\n");
        zr::cf::setMainBundleFolder(bundle.string());
    }
    void TearDown() override {
        zr::cf::setMainBundleFolder("");
        // Later tests rely on the default UTF-8 C-string encoding.
        ZR_SetCStringEncoding(kCFStringEncodingUTF8);
    }

    zr::test::TempDir dir;
};

TEST_F(LocalizedTextTest, LookupsOfPresentAndMissingNumbers) {
    struct Case {
        int id;
        bool holderFound;       // CZR_CFString::LoadString
        const char* stringText; // CZR_String from the number
    } cases[] = {
        {10100, true, "Cannot open the file."},
        {10101, false, "10101"}, // a text equal to its key counts as missing
        {10999, false, "10999"}, // absent: the digits
        {-5, true, "minus five"},
    };
    for (const auto& c : cases) {
        CZR_CFString holder;
        EXPECT_EQ(holder.LoadString(c.id), c.holderFound) << c.id;
        EXPECT_EQ(holder.IsEmpty(), !c.holderFound) << c.id;
        EXPECT_STREQ(CZR_String(c.id).GetString(), c.stringText) << c.id;
        char buffer[64];
        // ZR_LoadString succeeds even for a missing number, writing its digits.
        EXPECT_TRUE(ZR_LoadString(c.id, buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, c.stringText);
    }
}

TEST_F(LocalizedTextTest, LoadStringIntoSmallBufferAndForeignEncoding) {
    char small[8];
    // "Cannot open the file." needs 22 bytes with its terminator, more than 8.
    EXPECT_FALSE(ZR_LoadString(10100, small, sizeof(small)));
    char buffer[64];
    ASSERT_TRUE(ZR_LoadString(10102, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "caf\xC3\xA9 \xE6\x97\xA5");
    ZR_SetCStringEncoding(kCFStringEncodingMacRoman);
    EXPECT_FALSE(ZR_LoadString(10102, buffer, sizeof(buffer))); // the CJK character
    CZR_CFString holder(10102);
    // ToString converts with the C-string encoding, now MacRoman, and gives an empty string when
    // that fails; an explicit UTF-8 conversion still works.
    EXPECT_EQ(holder.ToString(), "");
    EXPECT_EQ(holder.ToStringEncoded(kCFStringEncodingUTF8), "caf\xC3\xA9 \xE6\x97\xA5");
}

TEST(LocalizedText, WithoutABundleTheDigitsRemain) {
    zr::cf::setMainBundleFolder("");
    EXPECT_STREQ(CZR_String(42).GetString(), "42");
    // Without a bundle nothing is loaded, so the holder keeps no string.
    EXPECT_FALSE(CZR_CFString(42).string != nullptr);
}

TEST(CFStringHolder, EncodingsDefaultToUtf8) {
    EXPECT_EQ(ZR_GetCStringEncoding(), kCFStringEncodingUTF8);
    EXPECT_EQ(ZR_GetStreamEncoding(), kCFStringEncodingUTF8);
    EXPECT_STREQ(ZR_GetDefaultEncodingName(), L"UTF-8");
}

TEST(CFStringHolder, NullAndEmptyTexts) {
    CZR_CFString fromNull(static_cast<const char*>(nullptr));
    CZR_CFString fromNullWide(static_cast<const wchar_t*>(nullptr));
    CZR_CFString fromEmpty("");
    EXPECT_EQ(fromNull.string, nullptr);
    EXPECT_EQ(fromNullWide.string, nullptr);
    ASSERT_NE(fromEmpty.string, nullptr);
    // An empty text gives a non-null empty string, unlike null input.
    EXPECT_TRUE(fromEmpty.IsEmpty());
    char buffer[4];
    Str255 pascal;
    HFSUniStr255 uni;
    // Every getter fails or returns empty on a holder without a string.
    EXPECT_FALSE(fromNull.GetCString(buffer, sizeof(buffer)));
    EXPECT_FALSE(fromNull.GetPascalString(pascal));
    EXPECT_FALSE(fromNull.GetUniStr255(&uni));
    EXPECT_EQ(fromNull.CopyUniChars(), nullptr);
    EXPECT_EQ(fromNull.ToString(), "");
    EXPECT_EQ(fromNull.ToWString(), L"");
}

TEST(CFStringHolder, Utf8TextThatMacRomanLacks) {
    CZR_CFString s("\xE6\x97\xA5\xE6\x9C\xAC"); // two CJK characters: 6 bytes, 2 units
    ASSERT_NE(s.string, nullptr);
    // GetLength counts UTF-16 units, not bytes.
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.ToString(), "\xE6\x97\xA5\xE6\x9C\xAC"); // more than 2 bytes a unit
    char buffer[16];
    EXPECT_FALSE(s.GetCStringEncoded(buffer, sizeof(buffer), kCFStringEncodingMacRoman));
    EXPECT_EQ(s.ToStringEncoded(kCFStringEncodingMacRoman), "");
    // With the C-string encoding set to MacRoman, char input is read in that encoding.
    ZR_SetCStringEncoding(kCFStringEncodingMacRoman);
    CZR_CFString roman("\x8E"); // é in MacRoman
    EXPECT_EQ(roman.ToStringEncoded(kCFStringEncodingUTF8), "\xC3\xA9");
    ZR_SetCStringEncoding(kCFStringEncodingUTF8);
    EXPECT_EQ(CZR_CFString("\xC3").string, nullptr); // not UTF-8
}

TEST(CFStringHolder, PascalStringLimits) {
    Str255 out;
    CZR_CFString fits(std::string(255, 'x').c_str());
    CZR_CFString tooLong(std::string(256, 'x').c_str());
    ASSERT_TRUE(fits.GetPascalString(out));
    // The length byte holds 255; a 256-character text has no room and fails.
    EXPECT_EQ(out[0], 255);
    EXPECT_FALSE(tooLong.GetPascalString(out));
    const unsigned char abc[] = {3, 'a', 'b', 'c'};
    // Built from a Pascal string whose first byte gives the length 3.
    EXPECT_EQ(CZR_CFString(abc).ToString(), "abc");
}

TEST(CFStringHolder, UniStr255TakesTheFirst255Units) {
    CZR_CFString s(std::string(300, 'q').c_str());
    HFSUniStr255 name{};
    ASSERT_TRUE(s.GetUniStr255(&name));
    // 300 units are cut to the first 255, and the name converts back at that length.
    EXPECT_EQ(name.length, 255);
    EXPECT_EQ(name.unicode[254], u'q');
    CZR_CFString back;
    ASSERT_TRUE(back.SetUniStr255(&name));
    EXPECT_EQ(back.GetLength(), 255);
}

TEST(CFStringHolder, WideConversions) {
    wchar_t dest[8];
    CZR_CFString six("abcdef");
    // The static ToWideChars writes three characters for a count of 3, while GetWideChars treats 3
    // as the buffer size and keeps room for the terminator, giving two.
    ASSERT_TRUE(CZR_CFString::ToWideChars(six.string, dest, 3));
    EXPECT_EQ(std::wstring(dest), L"abc");
    ASSERT_TRUE(six.GetWideChars(dest, 3));
    EXPECT_EQ(std::wstring(dest), L"ab");
    // ToUTF8WString puts each character's UTF-8 bytes into one wide element, first byte lowest:
    // 0x61 alone, and the bytes C3 A9 as 0xA9C3.
    EXPECT_EQ(CZR_CFString(L"a\u00e9").ToUTF8WString(), (std::wstring{0x61, 0xA9C3}));
    // A character outside the 16-bit range comes in as one element and goes out as its pair.
    CZR_CFString emoji(L"x\U0001F600");
    EXPECT_EQ(emoji.GetLength(), 3);
    EXPECT_EQ(emoji.ToWString(), (std::wstring{L'x', 0xD83D, 0xDE00}));
    std::unique_ptr<UniChar[]> units(emoji.CopyUniChars());
    EXPECT_EQ(units[1], 0xD83D);
    // Three units, then a terminating 0 at index 3.
    EXPECT_EQ(units[3], 0);
    EXPECT_EQ(ZR_WideToString(L"caf\u00e9"), "caf\xC3\xA9");
    // The same packing: the two bytes become the single element 0xA9C3.
    EXPECT_EQ(ZR_CStringToWide("\xC3\xA9"), std::wstring(1, 0xA9C3));
}

TEST(OwnedString, CapacityGrowsOnlyWhenNeeded) {
    CZR_String s;
    // An empty string still holds its terminator, so capacity 1; "hello world" is 11 characters,
    // giving 12.
    EXPECT_EQ(s.GetCapacity(), 1u);
    EXPECT_STREQ(s.GetString(), "");
    s.Set("hello world");
    EXPECT_EQ(s.GetCapacity(), 12u);
    const char* buffer = s.GetBuffer();
    s.Set("hi");
    // A shorter text reuses the buffer without shrinking it.
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_EQ(s.GetCapacity(), 12u);
    // Null is refused and the old text kept.
    EXPECT_FALSE(s.Set(nullptr));
    EXPECT_STREQ(s.GetString(), "hi");
    // Setting from a pointer into its own buffer must still work, giving "i".
    s.Set(s.GetString() + 1); // its own text
    EXPECT_STREQ(s.GetString(), "i");
    // The copy has its own buffer, so changing it leaves s alone.
    CZR_String copy(s);
    copy.Set("other");
    EXPECT_STREQ(s.GetString(), "i");
}

TEST(OwnedString, FormatKeepsLongTextsAndStopsOnErrors) {
    CZR_String s;
    const std::string big(70000, 'z');
    ASSERT_TRUE(s.Format("<%s>", big.c_str()));
    // 70000 characters plus the two angle brackets, kept whole.
    EXPECT_EQ(s.GetLength(), 70002);
    ASSERT_TRUE(s.Format("%s", ""));
    EXPECT_STREQ(s.GetString(), "");
    // An output error (a wide character the C locale cannot write) must not loop forever.
    s.Set("kept");
    const wchar_t wide[] = {0x65E5, 0};
    EXPECT_FALSE(s.Format("%ls", wide));
    // The failed Format leaves the earlier text in place.
    EXPECT_STREQ(s.GetString(), "kept");
}

TEST(OwnedString, FloatFormats) {
    // Precision 0 without a width means the default six decimals, but with a width it means none,
    // so 2.75 rounds to 3 and pads to six characters.
    struct Case {
        double v;
        int width, precision;
        const char* text;
    } cases[] = {{2.75, 0, 0, "2.750000"},
                 {2.75, 6, 0, "     3"},
                 {2.75, 0, 1, "2.8"},
                 {2.75, 6, 2, "  2.75"},
                 {-1.5, 0, 2, "-1.50"}};
    for (const auto& c : cases) {
        CZR_String s;
        ASSERT_TRUE(s.FormatFloat(c.v, c.width, c.precision));
        EXPECT_STREQ(s.GetString(), c.text);
        char buffer[32];
        ASSERT_TRUE(ZR_FormatFloat(c.v, buffer, sizeof(buffer), c.width, c.precision));
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(OwnedString, SprintfIsBoundedByTheDestination) {
    char buffer[8];
    EXPECT_TRUE(ZR_Sprintf(buffer, sizeof(buffer), "%d-%s", 12, "ab"));
    EXPECT_STREQ(buffer, "12-ab");
    // A text that does not fit fails and leaves an empty string; seven characters plus the
    // terminator fit exactly.
    EXPECT_FALSE(ZR_Sprintf(buffer, sizeof(buffer), "%s", "longer than eight"));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(ZR_Sprintf(buffer, sizeof(buffer), "%s", "1234567"));
}

TEST(OwnedString, TimeCodes) {
    // Minutes:seconds.hundredths, truncated: 61234 ms is 61 s, shown 01:01, and 234 ms gives 23;
    // minutes never wrap into hours, so 4294967295 ms is 4294967 s = 71582 min 47 s, with 295 ms
    // giving 29.
    struct Case {
        uint32_t ms;
        const char* text;
    } cases[] = {{0, "00:00.00"},       {5, "00:00.00"},
                 {990, "00:00.99"},     {1000, "00:01.00"},
                 {59999, "00:59.99"},   {61234, "01:01.23"},
                 {3600000, "60:00.00"}, {4294967295U, "71582:47.29"}};
    for (const auto& c : cases) {
        char buffer[32];
        ZR_FormatTimeCode(c.ms, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << c.ms;
    }
    char tiny[4];
    // A 4-byte buffer keeps the first three characters and the terminator.
    ZR_FormatTimeCode(61234, tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "01:");
}

TEST(OwnedString, NumberParsingIs32Bit) {
    // ToLong reads decimal only, while ToLongAuto and ToULong take 0x and leading-0 prefixes as
    // hex and octal; signed results clamp to INT32_MAX or INT32_MIN, and ToULong wraps -7 to
    // 0xFFFFFFF9 and -1 to 4294967295 but clamps -99999999999 to 4294967295 as well.
    struct Case {
        const char* text;
        int32_t atol, autoBase;
        uint32_t ulong;
    } cases[] = {
        {"42", 42, 42, 42},
        {"  -7x", -7, -7, 0xFFFFFFF9U},
        {"0x1F", 0, 31, 31},
        {"010", 10, 8, 8},
        {"4294967295", INT32_MAX, INT32_MAX, 4294967295U},
        {"99999999999", INT32_MAX, INT32_MAX, 4294967295U},
        {"-99999999999", INT32_MIN, INT32_MIN, 4294967295U},
        {"-1", -1, -1, 4294967295U},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        CZR_String s(c.text);
        EXPECT_EQ(s.ToLong(), c.atol) << c.text;
        EXPECT_EQ(s.ToLongAuto(), c.autoBase) << c.text;
        EXPECT_EQ(s.ToULong(), c.ulong) << c.text;
        int32_t out = 1;
        // ZR_StrToInt returns the decimal value and also writes it to out.
        EXPECT_EQ(ZR_StrToInt(c.text, &out), c.atol);
        EXPECT_EQ(out, c.atol);
    }
    EXPECT_EQ(ZR_HexToLong("ff"), 255);
    EXPECT_EQ(ZR_HexToULong("FFFFFFFF"), 0xFFFFFFFFU);
    double d = 0;
    EXPECT_DOUBLE_EQ(ZR_StrToDouble("2.5e1", &d), 25.0);
    EXPECT_DOUBLE_EQ(d, 25.0);
    EXPECT_DOUBLE_EQ(CZR_String("-0.25").ToDouble(), -0.25);
    char digits[16];
    // The smallest int32, written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    ZR_IntToStr(-2147483647 - 1, digits, sizeof(digits));
    EXPECT_STREQ(digits, "-2147483648");
}

TEST(OwnedString, TextTests) {
    // An empty string counts as a number.
    EXPECT_TRUE(ZR_IsNumber(""));
    EXPECT_TRUE(ZR_IsNumber("0123"));
    EXPECT_FALSE(ZR_IsNumber("12a"));
    EXPECT_TRUE(ZR_IsTrue("TRUE"));
    // IsTrue ignores case but not trailing spaces.
    EXPECT_FALSE(ZR_IsTrue("true "));
    EXPECT_FALSE(ZR_IsTrue(nullptr));
    EXPECT_TRUE(CZR_String("True").IsTrue());
    CZR_String a("Movie.SWF");
    // A second argument of true makes the comparison case-sensitive.
    EXPECT_TRUE(a.Equal("movie.swf", false));
    EXPECT_FALSE(a.Equal("movie.swf", true));
    EXPECT_TRUE(a.EqualTo(CZR_String("Movie.SWF"), true));
}

TEST(OwnedString, Trimming) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  ab  ", "ab"}, {"   ", ""}, {"", ""}, {"\t a b\n", "a b"}, {"x", "x"}};
    for (const auto& c : cases) {
        CZR_String s(c.in);
        s.Trim();
        EXPECT_STREQ(s.GetString(), c.out);
        // Tabs and newlines count as space at both ends; inner spaces stay.
        EXPECT_EQ(ZR_TrimString(c.in), c.out);
    }
    EXPECT_EQ(ZR_TrimString(nullptr), "");
}

TEST(OwnedString, PascalAndCfStringSetters) {
    const unsigned char p[] = {2, 'h', 'i'};
    CZR_String s;
    ASSERT_TRUE(s.SetPascal(p));
    EXPECT_STREQ(s.GetString(), "hi");
    EXPECT_EQ(ZR_PStrLength(p), 2);
    Str255 copy;
    ZR_PStrCopy(p, copy);
    EXPECT_EQ(std::memcmp(copy, p, 3), 0);
    // A 300-character C string is cut to 255 to fit the length byte.
    ZR_PStrCopyFromC(copy, std::string(300, 'a').c_str());
    EXPECT_EQ(copy[0], 255);
    CZR_CFString cjk("\xE6\x97\xA5");
    ASSERT_TRUE(s.SetCFString(cjk.string));
    EXPECT_STREQ(s.GetString(), "\xE6\x97\xA5");
    EXPECT_FALSE(s.SetCFString(nullptr));
    EXPECT_TRUE(s.SetInt(-12));
    EXPECT_STREQ(s.GetString(), "-12");
    EXPECT_EQ(CZR_String("\xC3\xA9").GetWide(), L"\u00e9");
    char text[] = "abc";
    // ZR_StrClear returns its argument after emptying it.
    EXPECT_EQ(ZR_StrClear(text), text);
    EXPECT_STREQ(text, "");
}

} // namespace
