/*
 * Exercises a tagged text form for values. The writer appends a one-letter tag per value (t, f, z,
 * i, d) to its buffer and keeps a separate Base64 text. The reader walks a whole text, skips bytes
 * that are no tag, and leaves the variant holding the last value read. ReadValue turns each read
 * variant into one "type:value" string and frees any string the reader made, so the tables compare
 * plain strings. The locale and round-trip tests check that both sides agree on numbers.
 */
#include "runtime/ZR_SwhxWriter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A variant read from a swhx text, described as "type:value" so cases compare as one string.
std::string ReadValue(const char* text) {
    // The variant starts as void, so a text with no tag reports "void".
    NPVariant variant{};
    variant.type = NPVariantType_Void;
    EXPECT_EQ(CZR_SwhxReader().Read(text, &variant), 0);
    switch (variant.type) {
    case NPVariantType_Void:
        return "void";
    case NPVariantType_Null:
        return "null";
    case NPVariantType_Bool:
        return variant.value.boolValue ? "bool:true" : "bool:false";
    case NPVariantType_Int32:
        return "int:" + std::to_string(variant.value.intValue);
    case NPVariantType_Double: {
        // Printed in the classic form whatever the locale, like "%.17g" in "C".
        char digits[64];
        // Seventeen significant digits round-trip any double, so -0.95 shows as
        // -0.94999999999999996.
        const auto end = std::to_chars(digits, digits + sizeof digits, variant.value.doubleValue,
                                       std::chars_format::general, 17)
                             .ptr;
        return "double:" + std::string(digits, end);
    }
    case NPVariantType_String: {
        const NPString& s = variant.value.stringValue;
        std::string out = "string:" + std::string(s.UTF8Characters, s.UTF8Length);
        // The reader's string carries a NUL one byte past its counted length. The test takes
        // ownership of the string and frees it with std::free.
        EXPECT_EQ(s.UTF8Characters[s.UTF8Length], '\0');
        std::free(const_cast<char*>(s.UTF8Characters));
        return out;
    }
    default:
        return "other";
    }
}

// A new writer has no Base64 text. Values are appended tag first with no separators, and doubles
// take six decimals, so 20.58 becomes d20.580000.
TEST(SwhxTest, WriterAppendsTaggedValues) {
    CZR_SwhxWriter writer;
    EXPECT_EQ(writer.Text(), nullptr);
    writer.WriteBool(1);
    writer.WriteBool(0);
    writer.WriteInt(103);
    writer.WriteDouble(20.58);
    EXPECT_EQ(writer.Buffer(), "tfi103d20.580000");

    // Each case writes one value into a fresh writer. Zero takes the bare tag z, and only 1 counts
    // as true. Doubles keep six fixed decimals, so 1e20 prints all its digits and 0.0000004 rounds
    // to 0.000000.
    const struct {
        void (*write)(CZR_SwhxWriter&);
        const char* text;
    } cases[] = {
        {[](CZR_SwhxWriter& w) { w.WriteInt(0); }, "z"},
        {[](CZR_SwhxWriter& w) { w.WriteInt(-7); }, "i-7"},
        {[](CZR_SwhxWriter& w) { w.WriteInt(INT_MIN); }, "i-2147483648"},
        {[](CZR_SwhxWriter& w) { w.WriteBool(2); }, "f"},
        {[](CZR_SwhxWriter& w) { w.WriteBool(-1); }, "f"},
        {[](CZR_SwhxWriter& w) { w.WriteDouble(-0.95); }, "d-0.950000"},
        {[](CZR_SwhxWriter& w) { w.WriteDouble(1e20); }, "d100000000000000000000.000000"},
        {[](CZR_SwhxWriter& w) { w.WriteDouble(0.0000004); }, "d0.000000"},
    };
    for (const auto& c : cases) {
        CZR_SwhxWriter one;
        c.write(one);
        EXPECT_EQ(one.Buffer(), c.text);
    }
}

TEST(SwhxTest, WriterIgnoresTheLocaleDecimalComma) {
    // The name setlocale returns may be overwritten by its next call, so it is copied before the
    // switch. The test is skipped when no decimal-comma locale is installed.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    CZR_SwhxWriter writer;
    writer.WriteDouble(20.58);
    const std::string read = ReadValue("d19.5");
    // The locale is restored before the checks, so a failing check leaves the saved locale in
    // place for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(writer.Buffer(), "d20.580000");
    EXPECT_EQ(read, "double:19.5");
}

// Each SetText replaces the text rather than appending to it, and its Base64 form is stored. A
// null input gives an empty text rather than none, and the value buffer keeps its t.
TEST(SwhxTest, SetTextEncodesBase64AndLeavesTheBuffer) {
    const struct {
        const char* plain;
        const char* coded;
    } cases[] = {
        {"", ""},
        {"Hello", "SGVsbG8="},
        {"a\"b\\c\n", "YSJiXGMK"},
        {"\xc3\xa9t\xc3\xa9", "w6l0w6k="},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        CZR_SwhxWriter writer;
        writer.WriteBool(1);
        writer.SetText("replaced");
        writer.SetText(c.plain);
        ASSERT_NE(writer.Text(), nullptr);
        EXPECT_STREQ(writer.Text(), c.coded);
        EXPECT_EQ(writer.Buffer(), "t");
    }
}

// Decoding yields the bytes followed by a NUL, even when the bytes themselves hold a NUL. Text
// that is not Base64 gives an empty result, missing padding is accepted, and only a null input
// gives a null result.
TEST(SwhxTest, Base64DecodeTextGivesNulTerminatedBytes) {
    const struct {
        const char* coded;
        std::string plain;
    } cases[] = {
        {"SGVsbG8=", "Hello"},
        {"", ""},
        {"w6l0w6k=", "\xc3\xa9t\xc3\xa9"},
        // Bytes after an embedded NUL are kept but a C reader stops at it.
        {"YQBi", std::string("a\0b", 3)},
        {"not base64!", ""},
        {"SGVsbG8", "Hello"},
    };
    for (const auto& c : cases) {
        const auto text = ZR_Base64DecodeText(c.coded);
        ASSERT_NE(text, nullptr) << c.coded;
        EXPECT_EQ(std::string(text.get(), c.plain.size()), c.plain) << c.coded;
        EXPECT_EQ(text[c.plain.size()], '\0') << c.coded;
    }
    EXPECT_EQ(ZR_Base64DecodeText(nullptr), nullptr);
}

// The reader goes through the whole text, and the variant ends with the last tagged value, so tfz
// reads as int 0 and s0:t as true. Bytes that are no tag are skipped: in xyz? only z counts, and
// abc holds no tag at all.
TEST(SwhxTest, ReaderTable) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"n", "null"},
        {"t", "bool:true"},
        {"f", "bool:false"},
        {"z", "int:0"},
        {"i-12", "int:-12"},
        {"i42", "int:42"},
        {"i", "int:0"},
        {"i-", "int:0"},
        // The "-" after the digits is no tag, and nothing follows as a value.
        {"i1-2", "int:1"},
        {"i1-2t", "bool:true"},
        {"i2147483647", "int:2147483647"},
        {"i-2147483648", "int:-2147483648"},
        // Runs too long for an int32 stay at the limit instead of overflowing.
        {"i99999999999999999999", "int:2147483647"},
        {"i-99999999999999999999", "int:-2147483648"},
        {"d-0.95", "double:-0.94999999999999996"},
        {"d19.5", "double:19.5"},
        {"d1e3", "double:1000"},
        {"d", "double:0"},
        {"d--1", "double:0"},
        {"d1,5", "double:1"},
        {"d1e999", "double:inf"},
        {"d-1e999", "double:-inf"},
        {"d1e-999", "double:0"},
        {"s5:hello", "string:hello"},
        {"s0:", "string:"},
        {"s0:t", "bool:true"},
        {"s9:abc", "string:abc"},
        {"s-3:abc", "string:"},
        {"s5", "string:"},
        {"s3:a\"\\", "string:a\"\\"},
        // A huge declared length is capped by what the text holds.
        {"s999999999:xy", "string:xy"},
        {"s99999999999999999999:xy", "string:xy"},
        {"s2:ntz", "int:0"},
        // "j": two backslashes and n or r are a line end; two backslashes alone are one.
        {"j6:a\\\\nb\\", "string:a\nb\\"},
        {"j5:\\\\r\\\\", "string:\r\\"},
        {"j4:x\\\\y", "string:x\\y"},
        {"j2:\\\\", "string:\\"},
        {"j1:\\", "string:\\"},
        // The escape's third byte lies outside the counted bytes, and is read as the next tag.
        {"j3:a\\\\n", "null"},
        {"tfz", "int:0"},
        {"ns3:abct", "bool:true"},
        {"", "void"},
        {"xyz?", "int:0"},
        {"abc", "void"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadValue(c.text), c.value) << c.text;
    }
}

// A text without any tag, or a null text, leaves a variant set beforehand exactly as it was, type
// and value.
TEST(SwhxTest, ReaderLeavesTheVariantWithoutATag) {
    NPVariant variant{};
    variant.type = NPVariantType_Int32;
    variant.value.intValue = 77;
    EXPECT_EQ(CZR_SwhxReader().Read("abc?", &variant), 0);
    EXPECT_EQ(variant.type, NPVariantType_Int32);
    EXPECT_EQ(variant.value.intValue, 77);
    EXPECT_EQ(CZR_SwhxReader().Read(nullptr, &variant), 0);
    EXPECT_EQ(variant.value.intValue, 77);
}

// Each written value is read back through ReadValue. -2.5 is exact in binary, so its 17-digit form
// is simply -2.5.
TEST(SwhxTest, WrittenValuesReadBack) {
    const struct {
        void (*write)(CZR_SwhxWriter&);
        const char* value;
    } cases[] = {
        {[](CZR_SwhxWriter& w) { w.WriteBool(1); }, "bool:true"},
        {[](CZR_SwhxWriter& w) { w.WriteBool(0); }, "bool:false"},
        {[](CZR_SwhxWriter& w) { w.WriteInt(0); }, "int:0"},
        {[](CZR_SwhxWriter& w) { w.WriteInt(INT_MAX); }, "int:2147483647"},
        {[](CZR_SwhxWriter& w) { w.WriteInt(INT_MIN); }, "int:-2147483648"},
        {[](CZR_SwhxWriter& w) { w.WriteDouble(-2.5); }, "double:-2.5"},
    };
    for (const auto& c : cases) {
        CZR_SwhxWriter writer;
        c.write(writer);
        EXPECT_EQ(ReadValue(writer.Buffer().c_str()), c.value) << writer.Buffer();
    }
}

} // namespace
