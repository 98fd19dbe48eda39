/*
 * Tests the API-family helpers. The argument readers take texts by length from string records,
 * then decode base64 or parse flags and numbers from them. The result writers return malloc'ed
 * markup texts, and composite builders assemble array and object markup. Methods are dispatched
 * through a name table, and handle tables share a per-kind counter. Every result passes through
 * Take, which copies and frees it, so each case also checks that the writer's buffer can be
 * released with free. Argument records point into strings that an Args object keeps, so a view is
 * valid only while its Args lives.
 */
#include "runtime/ZR_ApiFamily.h"

#include "foundation/ZR_DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// The argument records of a request, pointing into texts the test keeps.
class Args {
public:
    // Moves the texts in first, then builds the records over the member's strings, so the pointers
    // refer to storage this object holds and not to the moved-from argument.
    explicit Args(std::vector<std::string> texts) : texts(std::move(texts)) {
        for (const std::string& text : this->texts) {
            NPVariant v{};
            v.type = NPVariantType_String;
            // The length is given explicitly, and the readers take the text by this length, as
            // TextIsTakenByLengthNotByNul checks.
            v.value.stringValue = {text.c_str(), uint32_t(text.size())};
            records.push_back(v);
        }
    }
    // Returns a count and a pointer into records, usable only while this Args object exists.
    ZR_ApiArgs View() const { return {uint32_t(records.size()), records.data()}; }

private:
    std::vector<std::string> texts;
    std::vector<NPVariant> records;
};

// Packs four characters into one 32-bit code with the first character in the highest byte, so
// Code("TEXT") puts 'T' in bits 24 to 31; the uint8_t casts keep bytes above 0x7F from
// sign-extending into the other bytes.
constexpr uint32_t Code(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Takes a `malloc`'ed result over; null becomes "(none)".
std::string Take(char* text) {
    // Maps a null answer to a marker text so that one EXPECT_EQ can compare both a missing and a
    // present result.
    if (text == nullptr) {
        return "(none)";
    }
    std::string copy(text);
    // Writers hand over a malloc'ed buffer, so it is released here once copied.
    std::free(text);
    return copy;
}

// Every reader must fall back to its empty value for an index past the count, for a record of
// another type, and for a string record whose pointer is null though its length is non-zero.
TEST(ApiArgs, MissingOrNonStringArgumentsReadAsEmpty) {
    NPVariant records[2]{};
    records[0].type = NPVariantType_Int32;
    records[0].value.intValue = 7;
    records[1].type = NPVariantType_String;
    records[1].value.stringValue = {nullptr, 5};
    const ZR_ApiArgs args{2, records};
    // Indices 2 and 100 lie past the count of 2, while 0 and 1 are the int record and the null
    // string record.
    for (uint32_t index : {0u, 1u, 2u, 100u}) {
        EXPECT_EQ(args.Text(index), "") << index;
        EXPECT_STREQ(CZR_ApiFamily::DecodeText(args, index).get(), "") << index;
        EXPECT_EQ(CZR_ApiFamily::ToInt(args, index), 0) << index;
        EXPECT_FALSE(CZR_ApiFamily::IsTrue(args, index)) << index;
    }
    // A non-zero count with a null record array must still read empty and not be dereferenced.
    const ZR_ApiArgs none{3, nullptr};
    EXPECT_EQ(none.Text(0), "");
    EXPECT_TRUE(CZR_ApiFamily::DecodePath(none, 0).IsEmpty());
}

TEST(ApiArgs, TextIsTakenByLengthNotByNul) {
    // The array holds no NUL, and the two trailing X bytes lie past the declared length of 8, so
    // they must not reach the decoder.
    const char bytes[] = {'d', 'G', 'V', '4', 'd', 'A', '=', '=', 'X', 'X'};
    NPVariant record{};
    record.type = NPVariantType_String;
    record.value.stringValue = {bytes, 8};
    const ZR_ApiArgs args{1, &record};
    EXPECT_EQ(args.Text(0), "dGV4dA==");
    EXPECT_STREQ(CZR_ApiFamily::DecodeText(args, 0).get(), "text");
}

TEST(ApiArgs, Base64Readers) {
    struct Case {
        const char* argument;
        const char* text; // decoded
        bool flag;        // DecodeBool
    };
    // Flags are true only for the decoded text "true" in any letter case, with nothing around it,
    // so "1", "yes" and "true " give false. Missing padding is accepted when the length still
    // leaves whole bytes, as in "dHJ1ZQ". A five-character input cannot hold whole bytes, so it
    // reads empty like any other invalid input.
    const Case cases[] = {
        {"", "", false},
        {"dHJ1ZQ==", "true", true},
        {"VFJVRQ==", "TRUE", true},
        {"VHJ1ZQ==", "True", true},
        {"MQ==", "1", false},
        {"eWVz", "yes", false},
        {"dHJ1ZSA=", "true ", false},
        // Bytes pass unchanged: UTF-8 text stays UTF-8.
        {"w6nDqCDmlofmm7g=", "\xc3\xa9\xc3\xa8 \xe6\x96\x87\xe6\x9b\xb8", false},
        {"L2hvbWUvdXNlci9hIGIudHh0", "/home/user/a b.txt", false},
        // A decoded NUL ends the text.
        {"YQBi", "a", false},
        // Not base64: the empty text, no error.
        {"not base64!", "", false},
        {"dHJ1ZQ", "true", true},
        {"dHJ1Z", "", false},
    };
    for (const Case& c : cases) {
        // Each case builds its own Args, so the view points into that case's text.
        const Args args({c.argument});
        EXPECT_STREQ(CZR_ApiFamily::DecodeText(args.View(), 0).get(), c.text) << c.argument;
        // DecodePath exposes its decoded value as the text member, so it must match DecodeText for
        // every case.
        EXPECT_EQ(CZR_ApiFamily::DecodePath(args.View(), 0).text, c.text) << c.argument;
        EXPECT_EQ(CZR_ApiFamily::DecodeBool(args.View(), 0), c.flag) << c.argument;
    }
}

TEST(ApiArgs, PlainReaders) {
    struct Case {
        const char* argument;
        bool flag;
        int32_t integer;
        double number;
    };
    const Case cases[] = {
        {"true", true, 0, 0.0},
        {"TRUE", true, 0, 0.0},
        {"True", true, 0, 0.0},
        {"1", false, 1, 1.0},
        {"yes", false, 0, 0.0},
        {"", false, 0, 0.0},
        {"42", false, 42, 42.0},
        {"  -17px", false, -17, -17.0},
        {"+8", false, 8, 8.0},
        {"3.75", false, 3, 3.75},
        {"-0.5e1", false, 0, -5.0},
        {"0x1A", false, 0, 0.0},
        {"abc", false, 0, 0.0},
        // The classic locale: a comma is no decimal point.
        {"2,5", false, 2, 2.0},
        // Out of range: the integer is held at the 32-bit ends, the double follows strtod.
        {"99999999999999999999", false, INT32_MAX, 1e20},
        {"-2147483648", false, INT32_MIN, -2147483648.0},
        {"-99999999999", false, INT32_MIN, -99999999999.0},
        {"1e999", false, 1, HUGE_VAL},
        {"-1e999", false, -1, -HUGE_VAL},
        {"1e-999", false, 1, 0.0},
        {"+-3", false, 0, 0.0},
    };
    for (const Case& c : cases) {
        const Args args({c.argument});
        EXPECT_EQ(CZR_ApiFamily::IsTrue(args.View(), 0), c.flag) << c.argument;
        EXPECT_EQ(CZR_ApiFamily::ToInt(args.View(), 0), c.integer) << c.argument;
        EXPECT_EQ(CZR_ApiFamily::ToDouble(args.View(), 0), c.number) << c.argument;
    }
}

// Each reader takes its own index, so arguments of different kinds sit side by side, and an index
// past the end reads empty.
TEST(ApiArgs, ArgumentsAreReadByPosition) {
    const Args args({"V2luZG93", "12", "true"});
    EXPECT_STREQ(CZR_ApiFamily::DecodeText(args.View(), 0).get(), "Window");
    EXPECT_EQ(CZR_ApiFamily::ToInt(args.View(), 1), 12);
    EXPECT_TRUE(CZR_ApiFamily::IsTrue(args.View(), 2));
    EXPECT_EQ(args.View().Text(3), "");
}

// Integers and doubles go in number tags, and flags and null become empty tags. The last argument
// of the string writers chooses between base64 encoding and escaping <, & and >, and a null string
// writes empty string tags.
TEST(ApiResults, WritersGiveExactTexts) {
    struct Case {
        std::function<char*()> write;
        const char* text;
    };
    // ResultInt64 takes a high and a low 32-bit half: (2, 0x540BE400) is 2 × 4294967296 +
    // 1410065408 = 10000000000. ResultNumber's optional width and digit counts act like a printf
    // field width and precision: (-2.5, 8, 1) pads "-2.5" to eight columns, and a width of 3 does
    // not cut "12346". ResultTwoDecimals keeps the sign of -0.004 and prints 1e20 in full. A zero
    // four-character code gives an empty string, and NUL bytes end the code's text.
    const Case cases[] = {
        {[] { return CZR_ApiFamily::ResultNull(); }, "<null/>"},
        {[] { return CZR_ApiFamily::ResultBool(true); }, "<true/>"},
        {[] { return CZR_ApiFamily::ResultBool(false); }, "<false/>"},
        {[] { return CZR_ApiFamily::ResultInt(0); }, "<number>0</number>"},
        {[] { return CZR_ApiFamily::ResultInt(INT32_MIN); }, "<number>-2147483648</number>"},
        {[] { return CZR_ApiFamily::ResultInt64(1, 0); }, "<number>4294967296</number>"},
        {[] { return CZR_ApiFamily::ResultInt64(2, 0x540BE400); }, "<number>10000000000</number>"},
        {[] { return CZR_ApiFamily::ResultInt64(-1, 0xFFFFFFFF); }, "<number>-1</number>"},
        {[] { return CZR_ApiFamily::ResultNumber(1.5); }, "<number>1.500000</number>"},
        {[] { return CZR_ApiFamily::ResultNumber(2.0 / 3.0, -1, 2); }, "<number>0.67</number>"},
        {[] { return CZR_ApiFamily::ResultNumber(-2.5, 8, 1); }, "<number>    -2.5</number>"},
        {[] { return CZR_ApiFamily::ResultNumber(12345.678, 3, 0); }, "<number>12346</number>"},
        {[] { return CZR_ApiFamily::ResultNumber(0.125, 6); }, "<number>0.125000</number>"},
        {[] { return CZR_ApiFamily::ResultTwoDecimals(3.14159); }, "<number>3.14</number>"},
        {[] { return CZR_ApiFamily::ResultTwoDecimals(-0.004); }, "<number>-0.00</number>"},
        {[] { return CZR_ApiFamily::ResultTwoDecimals(1e20); },
         "<number>100000000000000000000.00</number>"},
        {[] { return CZR_ApiFamily::ResultString("", true); }, "<string></string>"},
        {[] { return CZR_ApiFamily::ResultString("", false); }, "<string></string>"},
        {[] { return CZR_ApiFamily::ResultString(nullptr, true); }, "<string></string>"},
        {[] { return CZR_ApiFamily::ResultString("ok", false); }, "<string>ok</string>"},
        {[] { return CZR_ApiFamily::ResultString("Main Window", true); },
         "<string>TWFpbiBXaW5kb3c=</string>"},
        {[] { return CZR_ApiFamily::ResultString("a<b & c>d", false); },
         "<string>a&lt;b &amp; c&gt;d</string>"},
        {[] { return CZR_ApiFamily::ResultString("a<b", true); }, "<string>YTxi</string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(Code("TEXT"), false); }, "<string>TEXT</string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(Code("TEXT"), true); },
         "<string>VEVYVA==</string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(0, true); }, "<string></string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(0, false); }, "<string></string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(Code("AB\0\0"), false); }, "<string>AB</string>"},
        {[] { return CZR_ApiFamily::ResultFourCC(Code("a<&b"), false); },
         "<string>a&lt;&amp;b</string>"},
        {[] { return ZR_ApiResultPair("w", 640, "h", 480); },
         "<object><property id='w'><number>640</number></property>"
         "<property id='h'><number>480</number></property></object>"},
        {[] { return ZR_ApiResultPair("x", -10, "y", 20); },
         "<object><property id='x'><number>-10</number></property>"
         "<property id='y'><number>20</number></property></object>"},
    };
    // A null result would show as "(none)" and fail the comparison.
    for (const Case& c : cases) {
        EXPECT_EQ(Take(c.write()), c.text);
    }
}

// The largest finite double printed with six decimals has 309 integer digits. The text is
// therefore 9 characters of "<number>-", 309 digits, 7 for ".000000" and 9 for "</number>", 334 in
// all, so the writer's buffer must not cut it.
TEST(ApiResults, LargestNumberFitsItsText) {
    const std::string text = Take(CZR_ApiFamily::ResultNumber(-1.7976931348623157e308));
    ASSERT_EQ(text.size(), std::string("<number>-").size() + 309 + 7 + 9);
    EXPECT_EQ(text.substr(0, 13), "<number>-1797");
    EXPECT_EQ(text.substr(text.size() - 16), ".000000</number>");
}

// The month property counts from zero, so the first month reads 0. Only the year and month are
// fixed. The other fields are read back through the same date getters, so the expectation holds
// whatever offset those getters apply, and a midday time in mid-month keeps that offset from
// moving the year or month.
TEST(ApiResults, DateCountsMonthsFromZero) {
    const std::time_t noon = 1610712000; // 2021-01-15 12:00:00 UTC
    const UTCDateTime utc = ZR_UTCDateTimeFromTimespec(timespec{noon, 0});
    CZR_DateTime date;
    date.SetUTCDateTime(&utc);
    const std::string expected =
        "<object><property id='year'><number>2021</number></property>"
        "<property id='month'><number>0</number></property>"
        "<property id='date'><number>" +
        std::to_string(date.GetDay()) + "</number></property><property id='hour'><number>" +
        std::to_string(date.GetHour()) + "</number></property><property id='minute'><number>" +
        std::to_string(date.GetMinute()) + "</number></property><property id='second'><number>" +
        std::to_string(date.GetSecond()) + "</number></property></object>";
    EXPECT_EQ(Take(CZR_ApiFamily::ResultDate(date)), expected);
}

// Array gives each element a property whose id is its zero-based position, while Object uses the
// given names. Finish hands over a malloc'ed text, and an empty builder still yields its bare
// wrapper tags.
TEST(ApiResults, CompositeTexts) {
    CZR_ApiCompositeText empty = CZR_ApiCompositeText::Array();
    EXPECT_EQ(Take(empty.Finish()), "<array></array>");

    CZR_ApiCompositeText list = CZR_ApiCompositeText::Array();
    list.AddElement("<string>YQ==</string>");
    list.AddElement("<true/>");
    std::string number;
    // Appends a whole number tag, and the value here lies beyond the 32-bit range.
    ZR_ApiAppendInt(number, 5000000000);
    list.AddElement(number);
    EXPECT_EQ(Take(list.Finish()), "<array><property id='0'><string>YQ==</string></property>"
                                   "<property id='1'><true/></property>"
                                   "<property id='2'><number>5000000000</number></property>"
                                   "</array>");

    CZR_ApiCompositeText object = CZR_ApiCompositeText::Object();
    std::string name = "<string>";
    // Appends only the escaped content, so the caller writes the string tags itself.
    ZR_ApiAppendString(name, "x&y", false);
    object.AddProperty("name", name + "</string>");
    object.AddNumber("size", 3);
    EXPECT_EQ(Take(object.Finish()),
              "<object><property id='name'><string>x&amp;y</string></property>"
              "<property id='size'><number>3</number></property></object>");
}

// The method table lists getName twice, to show that lookup takes the first matching row.
class TestFamily : public CZR_ApiFamily {
public:
    TestFamily() : CZR_ApiFamily(nullptr) {}
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override {
        // Because lookup stops at the first whole-name match, the third row is never reached and
        // Never is never called.
        static const ZR_ApiMethod<TestFamily> kMethods[] = {
            {"getName", &TestFamily::GetName},
            {"getNameTwice", &TestFamily::GetNameTwice},
            {"getName", &TestFamily::Never},
        };
        // Answers null when no row's name equals the method exactly.
        return ZR_ApiCallMethod(*this, kMethods, method, args);
    }

private:
    // Decodes argument 0 and encodes it again, so a base64 argument comes back as the same text,
    // and a missing argument yields an empty string.
    char* GetName(const ZR_ApiArgs& args) { return ResultString(DecodeText(args, 0).get(), true); }
    char* GetNameTwice(const ZR_ApiArgs& args) {
        // The scratch text is copied before the next encoding replaces it.
        CZR_ApiCompositeText list = CZR_ApiCompositeText::Array();
        list.AddElement(std::string("<string>") + EncodeText("one") + "</string>");
        // Encodes the raw argument text, not its decoding, which is why the second expected
        // element differs from the argument.
        list.AddElement(std::string("<string>") + EncodeText(args.Text(0).data()) + "</string>");
        return list.Finish();
    }
    char* Never(const ZR_ApiArgs&) { return ResultNull(); }
};

TEST(ApiFamily, MethodsMatchWholeNamesInTableOrder) {
    TestFamily family;
    const Args args({"YWJj"});
    struct Case {
        const char* method;
        const char* answer;
    };
    // Matching is exact and case-sensitive: a different case, a shorter name, a trailing space or
    // an empty name finds no row.
    const Case cases[] = {
        {"getName", "<string>YWJj</string>"},
        {"getNameTwice", "<array><property id='0'><string>b25l</string></property>"
                         "<property id='1'><string>WVdKag==</string></property></array>"},
        {"getname", "(none)"},
        {"getNam", "(none)"},
        {"getName ", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(family.Handle(c.method, args.View())), c.answer) << c.method;
    }
    // With no arguments, getName decodes an empty text and answers an empty string.
    EXPECT_EQ(Take(family.Handle("getName", {})), "<string></string>");
}

// EncodeText returns a pointer into one scratch text held by the family, so each result is checked
// before the next call replaces it; nullptr encodes as the empty text.
TEST(ApiFamily, EncodeTextReplacesTheScratchText) {
    TestFamily family;
    const char* first = family.EncodeText("hello");
    EXPECT_STREQ(first, "aGVsbG8=");
    EXPECT_STREQ(family.EncodeText(nullptr), "");
    EXPECT_STREQ(family.EncodeText("\xc3\xa9"), "w6k=");
}

// Carries a tag so that the object Find returns can be told apart from the others.
struct Thing {
    explicit Thing(int tag) : tag(tag) {}
    int tag;
};

// Handles come from a counter shared by every table of one kind. The two window tables therefore
// draw 1, 2, 3 and 4 between them, while the panel table starts again at 1. Find reads argument 0
// as a decimal handle and looks only in its own table. So handle 3 is found only in windowB, and
// 0, an empty text, letters or a negative number find nothing.
TEST(ApiObjects, HandlesCountPerKindAndAreFoundOnlyInTheirWindow) {
    CZR_ApiHandleCounter files;
    CZR_ApiHandleCounter panels;
    CZR_ApiObjectTable<Thing> windowA(files);
    CZR_ApiObjectTable<Thing> windowB(files);
    CZR_ApiObjectTable<Thing> panelsA(panels);

    // Each Add takes ownership of the object and returns its new handle.
    EXPECT_EQ(windowA.Add(std::make_unique<Thing>(10)), 1);
    EXPECT_EQ(windowA.Add(std::make_unique<Thing>(11)), 2);
    EXPECT_EQ(windowB.Add(std::make_unique<Thing>(20)), 3);
    EXPECT_EQ(panelsA.Add(std::make_unique<Thing>(30)), 1);
    EXPECT_EQ(windowA.Add(std::make_unique<Thing>(12)), 4);

    struct Case {
        const char* handle;
        const CZR_ApiObjectTable<Thing>* table;
        int tag; // 0: not found
    };
    const Case cases[] = {
        {"1", &windowA, 10}, {"2", &windowA, 11}, {"4", &windowA, 12}, {"3", &windowA, 0},
        {"3", &windowB, 20}, {"1", &windowB, 0},  {"1", &panelsA, 30}, {"2", &panelsA, 0},
        {"0", &windowA, 0},  {"", &windowA, 0},   {"x", &windowA, 0},  {"-1", &windowA, 0},
    };
    for (const Case& c : cases) {
        const Args args({c.handle});
        const Thing* found = c.table->Find(args.View());
        EXPECT_EQ(found == nullptr ? 0 : found->tag, c.tag) << c.handle;
    }
    // With no arguments there is no handle to read, so nothing is found.
    EXPECT_EQ(windowA.Find({}), nullptr);
}

} // namespace
