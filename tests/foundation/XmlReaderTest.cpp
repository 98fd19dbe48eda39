/*
 * Checks CZR_XmlReader and its handle types by writing a document to a temporary file, loading it,
 * and reading it back through CZR_XmlNode, CZR_XmlNodeList and CZR_XmlAttributes. The fixture's
 * Load frees the previous tree and clears root_ first, so one fixture can run many documents in
 * turn. Value places a string as attribute a of the root, and Attribute and FoundText read it back
 * through the two lookup paths. Tests cover how character references resolve or refuse a file,
 * line breaks in values, number, boolean and base64 conversion, tree walking, UTF-8 detection and
 * round trips through CZR_XmlWriter. Some tests call the free helpers ZR_XmlDecodeEntities,
 * ZR_IsUtf8 and ZR_XmlAttributeView directly.
 */
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using zr::test::TempDir;
using zr::test::writeFile;

class XmlReaderTest : public ::testing::Test {
protected:
    // Loads a document of the given text; the root element is then in `root_`.
    bool Load(const std::string& text) {
        EXPECT_TRUE(writeFile(file_, text));
        // Releasing the old tree first means a failed load leaves no root behind, which several
        // tests check with GetRoot.
        reader_.Free();
        root_.Clear();
        // GetRoot runs only when Load succeeds, and the result is false if either step fails.
        return reader_.Load(Path()) && reader_.GetRoot(root_);
    }

    CZR_Path Path() const { return CZR_Path(file_.c_str()); }

    // A node holding attribute `name` of the root element (empty when missing).
    CZR_XmlNode Attribute(const char* name) {
        CZR_XmlAttributes attributes;
        CZR_XmlNode value;
        EXPECT_TRUE(root_.GetAttributes(attributes));
        // Find leaves its out node unchanged on a miss, so a fresh empty node is returned
        // explicitly.
        return attributes.Find(name, value) ? value : CZR_XmlNode();
    }

    // The root element's attribute `name` read as text without a node; "<untouched>" when it
    // is missing.
    std::string FoundText(const char* name) {
        CZR_XmlAttributes attributes;
        std::string text = "<untouched>";
        EXPECT_TRUE(root_.GetAttributes(attributes));
        const bool found = attributes.FindText(name, text);
        EXPECT_EQ(found, text != "<untouched>") << name;
        return text;
    }

    // The root element's attribute `a` when the document is <xml a="value"/>.
    CZR_XmlNode Value(const std::string& value) {
        // The value is spliced raw between the quotes, so it is parsed as markup: references in it
        // are resolved, and a quote in it would end the value.
        EXPECT_TRUE(Load("<xml a=\"" + value + "\"/>")) << value;
        return Attribute("a");
    }

    TempDir dir_;
    // Members are built in declaration order, so dir_ must stay above file_, whose initializer
    // reads dir_.path().
    std::string file_ = (dir_.path() / "project.vntl").string();
    CZR_XmlReader reader_;
    CZR_XmlNode root_;
};

TEST_F(XmlReaderTest, ReferencesInAttributeValues) {
    const struct {
        const char* raw;
        std::string text;
        std::string decoded;
    } cases[] = {
        {"a&lt;b &amp; &quot;c&quot; &apos;&gt;", "a<b & \"c\" '>", "a<b & \"c\" '>"},
        {"&#xe9;&#xC4;&#x41;",
         "\xE9\xC4"
         "A",
         "\xE9\xC4"
         "A"},
        {"1&#x0a;2&#x0d;3", "1\n2\r3", "1\n2\r3"},
        {"&amp;lt;", "&lt;", "<"},
        {"&#x9g1;x", "\tx", "\tx"}, // digits end at the first other character
        {"&#x4g1;x", "\x04x", "\x04x"},
        {"&#x123;", "\x23", "\x23"},
        {"&#x10ffff;&#xfffd;&#xe001;", "\xFF\xFD\x01", "\xFF\xFD\x01"},
        {"&#X41; &#65; &#0; &name; & &#x41", "&#X41; &#65; &#0; &name; & &#x41",
         "&#X41; &#65; &#0; &name; & &#x41"},
        {"\t\x01 \xC3\xA9", "\t\x01 \xC3\xA9", "\t\x01 \xC3\xA9"},
        {"", "", ""},
    };
    // Only lowercase hexadecimal references ending in ';' are resolved. The decimal, uppercase-X,
    // named, bare-ampersand and unterminated forms in one row come back unchanged. A reference
    // keeps only its low 8 bits, so &#x123; gives byte 0x23.
    for (const auto& c : cases) {
        const CZR_XmlNode value = Value(c.raw);
        EXPECT_EQ(value.GetTextString(nullptr), c.text) << c.raw;
        // GetTextDecodedString decodes once more, so only rows whose text still holds a reference
        // differ. For example, &amp;lt; reads as &lt; and then as <.
        EXPECT_EQ(value.GetTextDecodedString(nullptr), c.decoded) << c.raw;
        EXPECT_EQ(FoundText("a"), c.text) << c.raw;
    }
    // A missing name and an empty name both report not found and leave the text untouched.
    EXPECT_EQ(FoundText("b"), "<untouched>");
    EXPECT_EQ(FoundText(""), "<untouched>");
}

// A reference the reader would resolve to a NUL, which would cut the text there, or to no
// character at all makes the file as damaged as a raw NUL: it does not load. A control character
// is a character: its byte is read.
TEST_F(XmlReaderTest, AReferenceToNoTextRefusesTheFile) {
    // Each string is tried both as a value and as element text. Refused are references whose low
    // byte is zero (0x100, 0x10000), empty or non-hex digit runs, surrogates, 0xFFFE and 0xFFFF,
    // and codes above 0x10FFFF.
    const char* refused[] = {
        "a&#x00;b",
        "a&#x0;b",
        "&#x;x", // no digit reads as 0
        "&#x&#x41;",
        "&#xg;",
        "&#xd800;",
        "&#xdfff;",
        "&#xfffe;",
        "&#xffff;",
        "&#x110000;",
        "&#xfffffffff;",
        "&#x100;",
        "&#xe000;",
        "&#x10000;", // allowed characters whose byte is NUL
        "ok &#x41; then &#x00;",
    };
    for (const char* raw : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(raw)));
        EXPECT_FALSE(Load(std::string("<xml a=\"") + raw + "\"/>"));
        EXPECT_FALSE(Load(std::string("<xml><t>") + raw + "</t></xml>"));
        CZR_XmlNode node;
        EXPECT_FALSE(reader_.GetRoot(node));
    }
    // Line feeds leave a value before it is decoded, while a text keeps them.
    EXPECT_FALSE(Load("<xml a=\"&#x2\n00;\"/>"));
    ASSERT_TRUE(Load("<xml><t>&#x2\n00;</t></xml>"));
    CZR_XmlNode text;
    ASSERT_TRUE(root_.GetFirstChild(text));
    EXPECT_EQ(text.GetTextString(nullptr), "\x02");
    // The same references where the reader resolves none stay text, and control characters
    // other than NUL are read as their bytes.
    const struct {
        const char* raw;
        const char* text;
    } kept[] = {
        {"&amp;#x00;", "&#x00;"},
        {"&#x00", "&#x00"},
        {"&#0;", "&#0;"},
        {"&#X0;", "&#X0;"},
        {"&#x4g1;", "\x04"},
        {"a&#x01;b", "a\x01"
                     "b"},
        {"&#x1f;&#x0b;&#x7f;", "\x1F\x0B\x7F"},
        {"&#x101;", "\x01"}, // one byte, the low 8 bits
        {"&#x10ffff;", "\xFF"},
    };
    // &#x4g1; stops its digits at g and still consumes everything through the semicolon, leaving
    // byte 4.
    for (const auto& c : kept) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.raw)));
        EXPECT_TRUE(Load(std::string("<xml a=\"") + c.raw + "\"/>"));
        EXPECT_EQ(FoundText("a"), c.text);
        ASSERT_TRUE(Load(std::string("<xml><t>") + c.raw + "</t></xml>"));
        CZR_XmlNode t;
        ASSERT_TRUE(root_.GetFirstChild(t));
        EXPECT_EQ(t.GetTextString(nullptr), c.text);
    }
}

// References are checked where the program's readers resolve them, in texts, CDATA sections and
// values; comments and processing instructions are notes, so nothing in them refuses a file.
TEST_F(XmlReaderTest, OnlyTextsAndValuesAreChecked) {
    // A bad reference refuses the file only in text, CDATA or a value. Comments and processing
    // instructions holding the same reference still load.
    const struct {
        const char* name;
        std::string document;
        bool loads;
    } cases[] = {
        {"comment after the root", "<xml a=\"x\"/>\n<!-- note &#x00; -->\n", true},
        {"comment before the root", "<!-- &#xd800; &#x; --><xml/>", true},
        {"comment after an element", "<xml><t>x</t><!-- note &#x00; --></xml>", true},
        {"comment after an element's text", "<xml><t>x<!-- &#x00; --></t></xml>", true},
        {"comment first in an element", "<xml>\n<!-- note &#x00; -->\n<t a=\"1\"/></xml>", true},
        {"processing instruction", "<xml><?note &#x00;?><t>x</t></xml>", true},
        {"CDATA section", "<xml><t><![CDATA[a&#x00;b]]></t></xml>", false},
        {"text after a comment", "<xml><t><!-- c -->&#x00;</t></xml>", false},
        {"text and a comment", "<xml><!-- note -->x&#x00;y</xml>", false},
        {"value beside a comment", "<xml><!-- note --><t a=\"&#xffff;\"/></xml>", false},
        {"value after sound ones", "<xml a=\"&#x41;\"><t b=\"x\"/><u c=\"&#x00;\"/></xml>", false},
        {"value after a sound text", "<xml><t>&#x41;</t><u c=\"&#xd800;\"/></xml>", false},
        {"text after a sound value", "<xml><t a=\"&#x41;\">x</t><u>&#x00;</u></xml>", false},
        {"comment between sound ones",
         "<xml a=\"&#x41;\"><!-- &#x00; --><t b=\"&#x42;\">&#x43;</t></xml>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.document), c.loads);
    }
    // The values beside a comment read as ever.
    ASSERT_TRUE(Load("<xml a=\"&#x41;\"><!-- &#x00; --></xml>"));
    EXPECT_EQ(FoundText("a"), "A");
}

// The decoder itself keeps its rules for a text handed to it.
TEST(XmlDecodeEntitiesTest, ReadsDigitsUpToTheFirstOtherCharacterAndSaturates) {
    // Called directly, the decoder does not refuse. &#x00; ends the C string, so "a&#x00;b" reads
    // as a. An overlong digit run still yields byte 0xFF, and a trailing &#x stays as it is.
    const struct {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"&#x4g1;x", "\x04x"},
        {"&#xfffffffff;", "\xFF"},
        {"a&#x00;b", "a"},
        {"&lt;&#xe9;&#x", "<\xE9&#x"},
    };
    for (const auto& c : cases) {
        CZR_String text(c.raw);
        ZR_XmlDecodeEntities(text);
        EXPECT_STREQ(text.GetString(), c.decoded) << c.raw;
    }
}

TEST_F(XmlReaderTest, UnterminatedAndLongReferencesStayInside) {
    // 100000 leading zeros still resolve to the byte 0xE9, followed by z.
    const std::string longRun = "&#x" + std::string(100000, '0') + "e9;z";
    EXPECT_EQ(Value(longRun).GetTextString(nullptr), "\xE9z");
    std::string many;
    for (int i = 0; i < 50000; ++i) {
        many += "&#x";
    }
    // Fifty thousand &#x openers with no digits or semicolon resolve nothing, so the value comes
    // back unchanged.
    EXPECT_EQ(Value(many).GetTextString(nullptr), many);
}

// All 255 nonzero bytes are written escaped into both a value and element text. The same bytes
// must come back from each, so the writer's escaping undoes the reader's decoding. This includes
// the line feed, which a value drops when it appears raw.
TEST_F(XmlReaderTest, EveryByteWrittenEscapedReadsBack) {
    std::string text;
    for (int b = 1; b < 256; ++b) {
        text.push_back(static_cast<char>(b));
    }
    {
        CZR_XmlWriter writer;
        ASSERT_TRUE(writer.Open(Path(), CZR_XmlWriterOptions(), true));
        writer.WriteText("<v a=\"");
        writer.WriteEscaped(text.c_str());
        writer.WriteText("\">");
        writer.WriteEscaped(text.c_str());
        writer.WriteText("</v>");
        ASSERT_TRUE(writer.Close());
    }
    CZR_XmlReader reader;
    ASSERT_TRUE(reader.Load(Path()));
    CZR_XmlNode root, v;
    CZR_XmlNodeList children;
    ASSERT_TRUE(reader.GetRoot(root));
    // Only <v> was written, yet the root is expected to be xml, so the writer's Open and Close are
    // expected to supply the enclosing element.
    EXPECT_EQ(root.GetNameString(), "xml");
    ASSERT_TRUE(root.GetChildren(children));
    ASSERT_TRUE(children.GetItem(0, v));
    CZR_XmlAttributes attributes;
    CZR_XmlNode a;
    ASSERT_TRUE(v.GetAttributes(attributes));
    ASSERT_TRUE(attributes.Find("a", a));
    EXPECT_EQ(a.GetTextString(nullptr), text); // escaped line feeds survive in values
    EXPECT_EQ(v.GetTextString(nullptr), text); // and in element text
}

TEST_F(XmlReaderTest, RawLineBreaksInValuesAreDroppedButEscapedOnesKept) {
    // A raw line feed is dropped from a value while a raw carriage return and an escaped line feed
    // are kept, giving "onetwo\nthree\r".
    EXPECT_EQ(Value("one\ntwo&#x0a;three\r\n").GetTextString(nullptr), "onetwo\nthree\r");
    EXPECT_EQ(FoundText("a"), "onetwo\nthree\r");
    // The raw line feeds are dropped and &amp;#x41; is decoded only once, so the value is &#x41;
    // and not A.
    ASSERT_TRUE(Load("<xml a=\"\n&amp;#x41;\n\"/>"));
    EXPECT_EQ(FoundText("a"), "&#x41;");
}

TEST_F(XmlReaderTest, TypedValuesWrittenByTheWriterReadBack) {
    {
        CZR_XmlWriter writer;
        ASSERT_TRUE(writer.Open(Path(), CZR_XmlWriterOptions(), true));
        writer.WriteText("<w b=\"").WriteBool(true);
        writer.WriteText("\" l=\"").WriteLong(std::numeric_limits<int32_t>::min());
        writer.WriteText("\" u=\"").WriteULong(4294967295u);
        writer.WriteText("\" d=\"").WriteDouble(0.1);
        writer.WriteText("\" t=\"");
        writer.WriteEscaped("Name <\xE9>\r\n");
        writer.WriteText("\" data=\"");
        const unsigned char bytes[] = {0, 1, 2, 0xFE, 0xFF};
        writer.WriteBase64(bytes, sizeof bytes);
        writer.WriteText("\" s=\"");
        writer.WriteBase64String("hello");
        writer.WriteText("\"/>");
        ASSERT_TRUE(writer.Close());
    }
    CZR_XmlReader reader;
    ASSERT_TRUE(reader.Load(Path()));
    CZR_XmlNode root, w;
    ASSERT_TRUE(reader.GetRoot(root));
    ASSERT_TRUE(root.GetFirstChild(w));
    EXPECT_EQ(w.GetNameString(), "w");
    CZR_XmlAttributes attributes;
    ASSERT_TRUE(w.GetAttributes(attributes));
    auto find = [&](const char* name) {
        CZR_XmlNode node;
        EXPECT_TRUE(attributes.Find(name, node)) << name;
        return node;
    };
    EXPECT_TRUE(find("b").GetBool());
    EXPECT_EQ(find("l").GetLong(0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(find("u").GetULong(0), 4294967295u);
    EXPECT_DOUBLE_EQ(find("d").GetDouble(0), 0.1);
    EXPECT_EQ(find("t").GetTextString(nullptr), "Name <\xE9>\r\n");
    unsigned char buffer[8] = {};
    int length = -1;
    // The 8-byte buffer has room to spare, and length reports the 5 bytes actually decoded.
    EXPECT_TRUE(find("data").GetData(buffer, sizeof buffer, &length));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(buffer[3], 0xFE);
    EXPECT_EQ(find("s").GetBase64String(nullptr), "hello");
}

// GetInt reads decimal only, while GetLong and GetULong follow 0x and leading-zero prefixes: 0x1F
// gives 0 against 31, and 010 gives 10 against 8. Out-of-range values clamp. GetULong wraps small
// negatives (-7 becomes 2^32 - 7 = 4294967289) but clamps large ones to UINT32_MAX. Unparsable
// text gives 0, and only a missing attribute returns the default.
TEST_F(XmlReaderTest, NumberConversions) {
    const struct {
        const char* text;
        int asInt;
        int32_t asLong;
        uint32_t asULong;
        double asDouble;
    } cases[] = {
        {"12abc", 12, 12, 12, 12},
        {"0x1F", 0, 31, 31, 0},
        {"010", 10, 8, 8, 10},
        {"abc", 0, 0, 0, 0},
        {" -7", -7, -7, 4294967289u, -7},
        {"99999999999", INT32_MAX, INT32_MAX, UINT32_MAX, 99999999999.0},
        {"-99999999999", INT32_MIN, INT32_MIN, UINT32_MAX, -99999999999.0},
        {"4294967296", INT32_MAX, INT32_MAX, UINT32_MAX, 4294967296.0},
        {"-1", -1, -1, UINT32_MAX, -1},
        {"--1", 0, 0, 0, 0},
        {"1.5e3x", 1, 1, 1, 1500},
        {"+0.25", 0, 0, 0, 0.25},
        {".5", 0, 0, 0, 0.5},
    };
    for (const auto& c : cases) {
        const CZR_XmlNode value = Value(c.text);
        EXPECT_EQ(value.GetInt(-100), c.asInt) << c.text;
        EXPECT_EQ(value.GetLong(-100), c.asLong) << c.text;
        EXPECT_EQ(value.GetULong(100), c.asULong) << c.text;
        EXPECT_DOUBLE_EQ(value.GetDouble(-100), c.asDouble) << c.text;
    }
    const CZR_XmlNode missing = Attribute("none");
    EXPECT_EQ(missing.GetInt(-100), -100);
    EXPECT_EQ(missing.GetLong(-100), -100);
    EXPECT_EQ(missing.GetULong(100), 100u);
    EXPECT_EQ(missing.GetDouble(-1.5), -1.5);
}

// Any letter case of "true" is accepted, but the match is exact: a trailing space or a prefix is
// false.
TEST_F(XmlReaderTest, BooleanIsTrueOnlyForTrue) {
    for (const char* text : {"true", "TRUE", "True"}) {
        EXPECT_TRUE(Value(text).GetBool()) << text;
    }
    for (const char* text : {"1", "yes", "true ", "", "tru"}) {
        EXPECT_FALSE(Value(text).GetBool()) << text;
    }
    EXPECT_FALSE(Attribute("none").GetBool());
}

TEST_F(XmlReaderTest, TextDefaults) {
    ASSERT_TRUE(Load("<xml a=\"v\"><empty/><t>x &amp; y\nz</t><n><inner/></n></xml>"));
    CZR_XmlNodeList children;
    ASSERT_TRUE(root_.GetChildren(children));
    ASSERT_EQ(children.GetCount(), 3);
    CZR_XmlNode empty, t, n;
    ASSERT_TRUE(children.GetItem(0, empty));
    ASSERT_TRUE(children.GetItem(1, t));
    ASSERT_TRUE(children.GetItem(2, n));

    CZR_String out("before");
    EXPECT_FALSE(empty.GetText(out, "default")); // an element without text keeps `out`
    EXPECT_STREQ(out.GetString(), "before");
    // Entities in the text are resolved, and the raw line feed inside element text is kept.
    EXPECT_EQ(t.GetTextString("default"), "x & y\nz");
    EXPECT_EQ(n.GetTextString(nullptr), "inner"); // the first child's string is its name

    CZR_XmlNode nothing;
    EXPECT_FALSE(nothing.GetText(out, "default"));
    EXPECT_STREQ(out.GetString(), "default");
    EXPECT_FALSE(nothing.GetText(out, nullptr));
    EXPECT_STREQ(out.GetString(), "default");
    // The default is not returned by GetTextString for an empty node, which yields an empty
    // string.
    EXPECT_EQ(nothing.GetTextString("default"), "");
    // For a node with no value, GetBase64Text writes the default into out and still reports
    // failure.
    EXPECT_FALSE(nothing.GetBase64Text(out, "fallback"));
    EXPECT_STREQ(out.GetString(), "fallback");
}

TEST_F(XmlReaderTest, WalkingTheTree) {
    ASSERT_TRUE(Load("<xml version=\"1.0\">\n<windows>\n <window name=\"main\"/>\n"
                     " <window name=\"sub\"><x/></window>\n</windows>\n</xml>\n"));
    EXPECT_EQ(root_.GetNameString(), "xml");
    CZR_String name;
    ASSERT_TRUE(root_.GetName(name));
    EXPECT_STREQ(name.GetString(), "xml");

    CZR_XmlNode windows;
    ASSERT_TRUE(root_.GetFirstChild(windows));
    CZR_XmlNodeList list;
    EXPECT_TRUE(windows.GetChildren(list));
    ASSERT_EQ(list.GetCount(), 2);
    std::string names;
    for (int i = 0; i < list.GetCount(); ++i) {
        CZR_XmlNode window;
        CZR_XmlAttributes attributes;
        CZR_XmlNode value;
        ASSERT_TRUE(list.GetItem(i, window));
        ASSERT_TRUE(window.GetAttributes(attributes));
        ASSERT_TRUE(attributes.Find("name", value));
        names += value.GetTextString(nullptr) + ";";
    }
    EXPECT_EQ(names, "main;sub;");
    CZR_XmlNode none;
    // GetItem rejects indices outside 0 to GetCount() - 1, negatives included.
    EXPECT_FALSE(list.GetItem(2, none));
    EXPECT_FALSE(list.GetItem(-1, none));

    // A filled node stays on its element.
    CZR_XmlNode reused;
    ASSERT_TRUE(list.GetItem(0, reused));
    // The call reports success, yet reused is still on the first window, as the name read below
    // shows.
    EXPECT_TRUE(list.GetItem(1, reused));
    CZR_XmlNode firstChild;
    EXPECT_FALSE(reused.GetFirstChild(firstChild)); // <window name="main"/> has no children
    EXPECT_FALSE(root_.GetFirstChild(reused));
    CZR_XmlAttributes attributes;
    CZR_XmlNode value;
    ASSERT_TRUE(reused.GetAttributes(attributes));
    ASSERT_TRUE(attributes.Find("name", value));
    EXPECT_EQ(value.GetTextString(nullptr), "main");

    // An absent attribute leaves the node on the value found before.
    EXPECT_FALSE(attributes.Find("Name", value));
    // Lookup is case-sensitive, and a null name fails without touching value.
    EXPECT_FALSE(attributes.Find(nullptr, value));
    EXPECT_EQ(value.GetTextString(nullptr), "main");

    // A value node is no element.
    CZR_XmlAttributes none2;
    CZR_XmlNodeList empty;
    EXPECT_FALSE(value.GetAttributes(none2));
    EXPECT_FALSE(value.GetName(name));
    // A value node asked for children succeeds with an empty list.
    EXPECT_TRUE(value.GetChildren(empty));
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.GetItem(0, none));
    EXPECT_FALSE(none2.Find("name", value));
}

// Only the root element's encoding attribute is read, matched case-sensitively: UTF-8 gives 1,
// UTF-16 gives 2, and anything else, including an XML declaration's encoding, leaves 0.
TEST_F(XmlReaderTest, EncodingOfTheRootElement) {
    const struct {
        const char* root;
        int encoding;
    } cases[] = {
        {"<xml encoding=\"UTF-8\"/>", 1},
        {"<xml encoding=\"UTF-16\"/>", 2},
        {"<xml encoding=\"utf-8\"/>", 0},
        {"<xml version=\"1.0\"/>", 0},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml/>", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(file_, c.root));
        CZR_XmlReader reader;
        ASSERT_TRUE(reader.Load(Path())) << c.root;
        EXPECT_EQ(reader.encoding, c.encoding) << c.root;
    }
}

TEST_F(XmlReaderTest, TellsWhetherTheFileIsUtf8) {
    const struct {
        const char* value;
        bool utf8;
    } cases[] = {
        {"plain", true},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC \xF4\x8F\xBF\xBF", true},
        {"\xED\x9F\xBF \xEE\x80\x80", true}, // either side of the surrogates
        {"Caf\xE9", false},                  // a Latin-1 byte
        {"\xC3", false},                     // cut before the closing quote
        {"\xE2\x82", false},                 // cut inside a character
        {"\xA9", false},                     // a stray continuation byte
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xE0\x9F\xBF", false},             // overlong three bytes
        {"\xF0\x8F\xBF\xBF", false},         // overlong four bytes
        {"\xED\xA0\x80", false},             // a surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF\xFE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.value)));
        // IsUtf8 judges the whole loaded file, so one bad sequence inside a value makes it false.
        ASSERT_TRUE(Load(std::string("<xml a=\"") + c.value + "\"/>"));
        EXPECT_EQ(reader_.IsUtf8(), c.utf8);
    }
}

// The ASCII before a character of several bytes is passed a word at a time: the character, or
// a byte that is no character, is found at every place a word can leave it.
TEST(XmlUtf8Test, CharactersAndFaultsAtEveryPlaceAfterAnAsciiRun) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"\xC3\xA9", true},      {"\xE2\x82\xAC", true}, {"\xF0\x9F\x8E\xAC", true},
        {"\xFF", false},         {"\x80", false},        {"\xE2\x82", false},
        {"\xED\xA0\x80", false}, {"\xC0\xAF", false},    {"\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        // Runs of up to 33 ASCII bytes before, and 0 to 9 bytes after, place each sequence at
        // every offset relative to a word boundary. The shifted copy changes the memory alignment
        // too.
        for (std::size_t before = 0; before <= 33; ++before) {
            for (const std::size_t after : {0, 1, 7, 8, 9}) {
                const std::string text =
                    std::string(before, 'a') + c.bytes + std::string(after, 'z');
                EXPECT_EQ(ZR_IsUtf8(text), c.utf8) << testing::PrintToString(text);
                // The same bytes standing elsewhere in memory, so the words fall differently.
                const std::string shifted = "." + text;
                EXPECT_EQ(ZR_IsUtf8(std::string_view(shifted).substr(1)), c.utf8);
            }
        }
    }
    EXPECT_TRUE(ZR_IsUtf8(std::string(1000, 'a')));
    EXPECT_TRUE(ZR_IsUtf8(""));
}

// A value is looked through for what needs resolving a word at a time: a reference or a line
// feed is found at every place, and a value with neither is given back as it stands.
TEST(XmlUtf8Test, AttributeViewFindsWhatNeedsResolvingAtEveryPlace) {
    for (std::size_t before = 0; before <= 20; ++before) {
        for (std::size_t after = 0; after <= 17; ++after) {
            const std::string head(before, 'a');
            const std::string tail(after, 'b');
            std::string buffer;
            const std::string plain = head + tail;
            const std::string_view view = ZR_XmlAttributeView(plain, buffer);
            // With nothing to resolve, the view points into the input itself rather than into
            // buffer.
            EXPECT_EQ(view.data(), plain.data());
            EXPECT_EQ(view.size(), plain.size());
            EXPECT_EQ(ZR_XmlAttributeView(head + "&amp;" + tail, buffer), head + "&" + tail);
            EXPECT_EQ(ZR_XmlAttributeView(head + "\n" + tail, buffer), head + tail);
            // A lone ampersand is no reference and is kept.
            EXPECT_EQ(ZR_XmlAttributeView(head + "&" + tail, buffer), head + "&" + tail);
        }
    }
}

TEST_F(XmlReaderTest, PathsAreTakenFromTheFilesFolder) {
    CZR_Path out("unchanged");
    EXPECT_TRUE(Value("movie.swf").GetPath(out));
    // A relative value is joined to the loaded file's folder, while an absolute path is kept as
    // given.
    EXPECT_EQ(out.text, dir_.str() + "/movie.swf");
    EXPECT_TRUE(Value("/abs/x.swf").GetPath(out));
    EXPECT_EQ(out.text, "/abs/x.swf");
    out = CZR_Path("unchanged");
    // A missing attribute fails and leaves out unchanged.
    EXPECT_FALSE(Attribute("missing").GetPath(out));
    EXPECT_EQ(out.text, "unchanged");
}

TEST_F(XmlReaderTest, Base64Values) {
    unsigned char buffer[4] = {9, 9, 9, 9};
    int length = -1;
    // TWFu decodes to the three bytes of Man, which exactly fill a length of 3.
    EXPECT_TRUE(Value("TWFu").GetData(buffer, 3, &length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(buffer[0], 'M');
    EXPECT_TRUE(Value("").GetData(nullptr, 0, nullptr));

    unsigned char untouched[2] = {9, 9};
    // Output too long for the buffer fails without writing, as untouched[0] staying 9 shows.
    EXPECT_FALSE(Value("TWFu").GetData(untouched, 2, &length)); // does not fit
    EXPECT_FALSE(Value("TW*u").GetData(buffer, 4, &length));    // not base64
    EXPECT_EQ(untouched[0], 9);

    CZR_String text;
    EXPECT_TRUE(Value("TWFu").GetBase64Text(text, "d"));
    EXPECT_STREQ(text.GetString(), "Man");
    // A single base64 character is incomplete, so decoding fails and the default d is written
    // instead.
    EXPECT_FALSE(Value("T").GetBase64Text(text, "d"));
    EXPECT_STREQ(text.GetString(), "d");
    // On invalid input GetBase64String returns an empty string even though a default is given.
    EXPECT_EQ(Value("TW!u").GetBase64String("d"), "");
}

TEST_F(XmlReaderTest, MalformedOrMissingFilesFailToLoad) {
    const std::string valid =
        "<xml version=\"1.0\">\n<w a=\"x&amp;y\" b='2'><t>v</t></w>\n</xml>\n";
    ASSERT_TRUE(Load(valid));
    // Each prefix missing at least its last three characters must fail, and must leave no root
    // from the previous load.
    for (size_t length = 0; length + 2 < valid.size(); ++length) {
        EXPECT_FALSE(Load(valid.substr(0, length))) << length;
        CZR_XmlNode node;
        EXPECT_FALSE(reader_.GetRoot(node));
    }
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        std::string garbage(random() % 64, '\0');
        for (auto& c : garbage) {
            c = static_cast<char>(random());
        }
        writeFile(file_, garbage);
        CZR_XmlReader reader;
        [[maybe_unused]] const bool loaded = reader.Load(Path()); // any answer, never a crash
    }
    CZR_XmlReader reader;
    EXPECT_FALSE(reader.Load(CZR_Path((dir_.str() + "/missing.xml").c_str())));
    // A missing file, the folder itself and an empty path all fail to load.
    EXPECT_FALSE(reader.Load(CZR_Path(dir_.str(true).c_str())));
    EXPECT_FALSE(reader.Load(CZR_Path("")));
    CZR_XmlNode node;
    EXPECT_FALSE(reader.GetRoot(node));
}

TEST_F(XmlReaderTest, FreeReleasesTheTree) {
    ASSERT_TRUE(Load("<xml/>"));
    EXPECT_TRUE(reader_.Free());
    CZR_XmlNode node;
    EXPECT_FALSE(reader_.GetRoot(node));
    // Freeing a reader that holds no tree still reports success.
    EXPECT_TRUE(reader_.Free());
}

TEST_F(XmlReaderTest, HandlesFilledFromParts) {
    ASSERT_TRUE(Load("<xml><a/></xml>"));
    CZR_XmlNodeList list;
    ASSERT_TRUE(root_.GetChildren(list));
    CZR_XmlNode a;
    ASSERT_TRUE(list.GetItem(0, a));

    CZR_XmlNode node;
    // Each setter refuses a null source.
    EXPECT_FALSE(node.SetTree(nullptr, Path()));
    EXPECT_FALSE(node.AttachTree(nullptr, Path()));
    EXPECT_FALSE(node.SetAttribute(nullptr, Path()));
    EXPECT_FALSE(node.SetAttributeFrom(nullptr, Path()));
    const std::string_view value = "&lt;v&gt;";
    // SetAttribute decodes the view it is given, so &lt;v&gt; reads as <v>.
    EXPECT_TRUE(node.SetAttribute(&value, Path()));
    EXPECT_EQ(node.GetTextString(nullptr), "<v>");
    node.Clear();
    EXPECT_EQ(node.GetTextString(nullptr), "");
    const std::string_view* pointer = &value;
    // SetAttributeFrom takes a pointer to the view pointer and yields the same decoded text.
    EXPECT_TRUE(node.SetAttributeFrom(&pointer, Path()));
    EXPECT_EQ(node.GetTextString(nullptr), "<v>");
}

} // namespace
