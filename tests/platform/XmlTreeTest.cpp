/*
 * Tests XmlTree::Parse, which builds a document node whose descendants each carry a kind, a
 * string, attributes and child pointers. The string is an element's name, or the content of a
 * text, comment or CDATA node. Nothing is decoded: references, control bytes and high bytes come
 * back as written, and the tree refers into the parsed text, so that text must outlive it. Parse
 * accepts only one top-level element, with optional comments and processing instructions around
 * it, and it must fail cleanly on every truncation, on random garbage and on very deep nesting.
 * Attributes can be looked up by name or from a cursor, and they iterate in document order.
 */
#include "platform/cf/XmlTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using zr::cf::XmlNodeKind;
using zr::cf::XmlTree;
using zr::cf::XmlTreeNode;

std::string Attribute(const XmlTreeNode& node, std::string_view name) {
    const auto it = node.attributes.find(name);
    return it == node.attributes.end() ? "<none>" : std::string(it->second);
}

// Returns the document's first child, which is the top-level element when nothing comes before it.
const XmlTreeNode& Root(const XmlTree& tree) {
    EXPECT_FALSE(tree.Document().children.empty());
    return *tree.Document().children[0];
}

TEST(XmlTreeTest, PseudoRootWithNestedElementsAndRawValues) {
    const std::string text = "<xml version=\"1.0\">\n"
                             "<vistrobe name='a&amp;b &#xe9;' empty=\"\">\n"
                             "  <movie>x &lt; y</movie>\n"
                             "  <mask/>\n"
                             "</vistrobe>\n"
                             "</xml>\n";
    const auto tree = XmlTree::Parse(text);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->Document().children.size(), 1u);
    const XmlTreeNode& root = Root(*tree);
    EXPECT_TRUE(root.IsElement());
    // This xml element is an ordinary element, not a declaration, and it becomes the single root.
    EXPECT_EQ(root.string, "xml");
    EXPECT_EQ(Attribute(root, "version"), "1.0");
    ASSERT_EQ(root.children.size(), 1u); // whitespace-only text is dropped
    const XmlTreeNode& window = *root.children[0];
    EXPECT_EQ(Attribute(window, "name"), "a&amp;b &#xe9;"); // references stay as written
    EXPECT_EQ(Attribute(window, "empty"), "");
    EXPECT_EQ(Attribute(window, "Name"), "<none>"); // names are case-sensitive
    ASSERT_EQ(window.children.size(), 2u);
    const XmlTreeNode& movie = *window.children[0];
    EXPECT_EQ(movie.string, "movie");
    ASSERT_EQ(movie.children.size(), 1u);
    EXPECT_EQ(movie.children[0]->kind, XmlNodeKind::Text);
    // Text is kept raw as well: &lt; is not turned into <.
    EXPECT_EQ(movie.children[0]->string, "x &lt; y");
    EXPECT_EQ(window.children[1]->string, "mask");
    EXPECT_TRUE(window.children[1]->children.empty());
}

TEST(XmlTreeTest, ControlAndHighBytesAndLooseReferencesPassUnchanged) {
    // Tabs, CR and LF, control bytes, bytes above 0x7F, and references that are malformed,
    // unterminated, unknown or bare must all survive byte for byte, both in an attribute and in
    // text.
    const std::string value = "\t\x01\x1f\r\n\x80\xff &#x4g1; & &#x &#233; &name;";
    const std::string text = "<xml a=\"" + value + "\">" + value + "</xml>";
    const auto tree = XmlTree::Parse(text);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Attribute(Root(*tree), "a"), value);
    ASSERT_EQ(Root(*tree).children.size(), 1u);
    EXPECT_EQ(Root(*tree).children[0]->string, value);
}

// Attributes are read back from the tag as written: white space around "=" and before the close,
// either quote holding the other, and ">" or "/" inside a value.
TEST(XmlTreeTest, AttributesReadBackFromEveryWayOfWritingATag) {
    struct Case {
        const char* text;
        const char* listed;
    };
    // Each expected listing joins name=value; pairs in document order, so the strings also fix the
    // order.
    const Case cases[] = {
        {"<e/>", ""},
        {"<e />", ""},
        {"<e\n\t>x</e>", ""},
        {"<e a='1'/>", "a=1;"},
        {"<e a = \"1\"\n\tb\t=\r\n'2' >x</e>", "a=1;b=2;"},
        {"<e q='say \"hi\"' d=\"it's\"/>", "q=say \"hi\";d=it's;"},
        {"<e gt='a>b' slash=\"/>\" end='/'/>", "gt=a>b;slash=/>;end=/;"},
        {"<e empty='' x:y.z-w='v'\t/>", "empty=;x:y.z-w=v;"},
        // Names of every length around eight bytes, ended by "=" or by white space of each kind,
        // and names of bytes above 0x7F.
        {"<e abcdefg='1' abcdefgh ='2' abcdefghi\t='3' abcdefghijklmnop\n=\n'4' "
         "abcdefghijklmnopq\r\n= '5'/>",
         "abcdefg=1;abcdefgh=2;abcdefghi=3;abcdefghijklmnop=4;abcdefghijklmnopq=5;"},
        {"<e \xC3\xA9t\xC3\xA9_\xE2\x82\xAC_long_name='=' n\xC3\xA9='a=b'/>",
         "\xC3\xA9t\xC3\xA9_\xE2\x82\xAC_long_name==;n\xC3\xA9=a=b;"},
    };
    for (const Case& c : cases) {
        const auto tree = XmlTree::Parse(c.text);
        ASSERT_TRUE(tree) << c.text;
        const XmlTreeNode& root = Root(*tree);
        std::string listed;
        std::size_t count = 0;
        for (const auto& [name, value] : root.attributes) {
            listed += std::string(name) + "=" + std::string(value) + ";";
            ++count;
        }
        EXPECT_EQ(listed, c.listed) << c.text;
        EXPECT_EQ(root.attributes.size(), count) << c.text;
        // size() and begin/end must agree with what iteration yields, including when there are no
        // attributes.
        EXPECT_EQ(root.attributes.begin() == root.attributes.end(), count == 0) << c.text;
    }
}

// Names and values of every length across the first words a scan takes at once, in a tag that
// ends the text and in one followed by more markup: each ends where it ends, and a byte that may
// not stand in it is refused wherever it stands.
TEST(XmlTreeTest, NamesAndValuesEndWhereverTheyStandInAWord) {
    // Writes the same value in both quote styles: once under the name being tested and once under
    // z.
    const auto tag = [](const std::string& name, const std::string& value) {
        return "<e " + name + "='" + value + "' z=\"" + value + "\"/>";
    };
    // The tree refers into its text, which is kept here.
    std::string text;
    // With last set, the tag is the whole text; otherwise it sits inside <r> before <x/>, so a
    // scan running past a name or value meets more markup rather than the end.
    const auto parse = [&text](const std::string& element, bool last) {
        text = last ? element : "<r>" + element + "<x/></r>";
        return XmlTree::Parse(text);
    };
    for (const bool last : {true, false}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << "length " << length << (last ? ", last" : ""));
            // Names grow from "a" to 40 bytes and values from empty to 39 bytes, so each one ends
            // at every offset within the first words a scan reads.
            const std::string name = "a" + std::string(length - 1, 'b');
            const std::string value(length - 1, 'v');
            const auto tree = parse(tag(name, value), last);
            ASSERT_TRUE(tree);
            const XmlTreeNode& element = last ? Root(*tree) : *Root(*tree).children[0];
            EXPECT_EQ(Attribute(element, name), value);
            EXPECT_EQ(Attribute(element, "z"), value);
            // Position 0 keeps its 'a', so each bad byte lands inside the name, never at its
            // start.
            for (std::size_t at = 1; at < length; ++at) {
                // Each byte just outside a range of name characters, and the other marks.
                for (const char bad :
                     {'!', '"', '<', '\x01', '/', ';', '@', '[', '^', '`', '{', '\x7F', ',', '='}) {
                    std::string badName = name;
                    badName[at] = bad;
                    EXPECT_FALSE(parse(tag(badName, value), last)) << at << " " << int(bad);
                }
            }
            for (std::size_t at = 0; at + 1 < length; ++at) {
                std::string badValue = value;
                // '<' may not stand anywhere in a value.
                badValue[at] = '<';
                EXPECT_FALSE(parse(tag(name, badValue), last)) << at;
            }
        }
    }
}

TEST(XmlTreeTest, TextAroundMarkupKeepsItsWhitespace) {
    // The "\n\t" between b and c is whitespace only and is dropped. " x " and "y " hold other
    // text, so they keep their blanks.
    const auto tree = XmlTree::Parse("<a> x <b/>\n\t<c/>y </a>");
    ASSERT_TRUE(tree);
    const auto& children = Root(*tree).children;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->string, " x ");
    EXPECT_EQ(children[1]->string, "b");
    EXPECT_EQ(children[2]->string, "c");
    EXPECT_EQ(children[3]->string, "y ");
}

TEST(XmlTreeTest, DeclarationAndByteOrderMarkAreDroppedOtherMarkupKept) {
    // The byte order mark and the declaration vanish. The DOCTYPE is skipped whole even though its
    // internal subset holds "]>" inside a quoted entity value. Only the comment, the processing
    // instruction and x remain.
    const auto tree = XmlTree::Parse("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\n<!DOCTYPE x [<!ENTITY "
                                     "e \"]>\">]>\n<!-- c --><?pi data?>\n"
                                     "<x a='\"'><![CDATA[<&>]]></x>");
    ASSERT_TRUE(tree);
    const auto& top = tree->Document().children;
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->kind, XmlNodeKind::Comment);
    EXPECT_EQ(top[0]->string, " c ");
    EXPECT_EQ(top[1]->kind, XmlNodeKind::ProcessingInstruction);
    // A processing instruction's string is its target, not its data.
    EXPECT_EQ(top[1]->string, "pi");
    EXPECT_EQ(top[2]->string, "x");
    EXPECT_EQ(Attribute(*top[2], "a"), "\"");
    ASSERT_EQ(top[2]->children.size(), 1u);
    EXPECT_EQ(top[2]->children[0]->kind, XmlNodeKind::CDataSection);
    // CDATA content comes back raw, including "<&>".
    EXPECT_EQ(top[2]->children[0]->string, "<&>");
    EXPECT_FALSE(top[0]->IsElement());
}

TEST(XmlTreeTest, MalformedTextsGiveNoTree) {
    // These texts must be refused: no element, or text outside it; unclosed, mismatched or extra
    // end tags; two roots; unquoted or missing values; repeated names; no blank between
    // attributes; '<' in a value; mismatched quotes; bad names; stray blanks in tag syntax;
    // unterminated comments, CDATA, DOCTYPE or instructions; a declaration anywhere but the very
    // start; and CDATA or a DOCTYPE outside the root's content.
    const char* cases[] = {
        "",
        "  \n",
        "text",
        "<a>",
        "<a></b>",
        "</a>",
        "<a></a></a>",
        "<a/><b/>",
        "<a/>text",
        "<a><</a>",
        "<a b=1/>",
        "<a b/>",
        "<a b='1' b='2'/>",
        "<a b='1' c='2' d='3' b='4'/>",
        "<a><w z='1' y='2' x='3' y='4'></w></a>",
        "<a b='1'c='2'/>",
        "<a b='<'/>",
        "<a b='x><c/>'/>",
        "<a><c/><d b='1' e='</d>'/></a>",
        "<a b='1/>",
        "<a b=\"1'/>",
        "<1a/>",
        "< a/>",
        "<a/ >",
        "<a></a >x",
        "<a><!-- open </a>",
        "<a><![CDATA[ open </a>",
        "<![CDATA[x]]><a/>",
        "<a/><!DOCTYPE a>",
        "<!DOCTYPE a [ <a/>",
        "<a><?xml version='1.0'?></a>",
        "<a><?pi open </a>",
        "<?xml version='1.0'",
        "\n<?xml version='1.0'?><a/>",
        "<a>\xEF\xBB\xBF</a><a/>",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(XmlTree::Parse(text)) << text;
    }
    // The explicit length keeps the embedded NUL in the view, and the NUL must be refused.
    EXPECT_FALSE(XmlTree::Parse(std::string_view("<a>\0</a>", 8)));
    // A name given twice among many, wherever the two stand.
    for (int twice : {0, 20, 39}) {
        // Builds forty distinct names, n0 to n39, and then repeats the first, middle or last one.
        std::string many = "<a";
        for (int i = 0; i < 40; ++i) {
            many += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
        }
        many += " n" + std::to_string(twice) + "='again'/>";
        EXPECT_FALSE(XmlTree::Parse(many)) << twice;
        // Renaming the repeat to m plus its number makes every name unique, so the same text then
        // parses.
        EXPECT_TRUE(XmlTree::Parse(many.replace(many.rfind(" n"), 2, " m"))) << twice;
    }
    // Names seen in earlier elements, the larger ones first, are no repeat; a name given twice
    // in a later, smaller element still is.
    std::string later = "<a>";
    // Elements with 40, 3, 40 and 2 attributes reuse the same names, and that must not count as a
    // repeat across elements.
    for (const int count : {40, 3, 40, 2}) {
        later += "<w";
        for (int i = 0; i < count; ++i) {
            later += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
        }
        later += "/>";
    }
    EXPECT_TRUE(XmlTree::Parse(later + "</a>"));
    // n1 given twice in a small element that follows larger ones is still a repeat.
    EXPECT_FALSE(XmlTree::Parse(later + "<w n1='1' n0='0' n1='2'/></a>"));
}

TEST(XmlTreeTest, EveryTruncationFailsWithoutReadingPastTheEnd) {
    const std::string text = "<?xml version=\"1.0\" ?>\n<xml version=\"1.0\">\n<w a=\"x&amp;y\" "
                             "b='2'><!-- c --><t>v</t><![CDATA[d]]><e/></w>\n</xml>";
    ASSERT_TRUE(XmlTree::Parse(text));
    for (size_t length = 0; length < text.size(); ++length) {
        // An exactly sized copy, with no terminating NUL after it as a string has, lets the
        // address sanitizer see any read past the end.
        const std::vector<char> prefix(text.begin(), text.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(XmlTree::Parse(std::string_view(prefix.data(), prefix.size()))) << length;
    }
}

TEST(XmlTreeTest, GarbageAndMutatedDocumentsNeverCrash) {
    const std::string valid = "<xml version=\"1.0\"><w a=\"1\" b='&#x0a;'><m>t</m><n/></w></xml>";
    const std::string alphabet = "<>/=\"'&;!?[]-x \n\t\x01\xE9";
    // The seed is fixed, so every run tries the same 20,000 texts.
    std::mt19937 random(1);
    int trees = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = valid;
        // Even rounds build up to 39 random bytes from the alphabet; odd rounds change one to
        // three bytes of the valid document.
        if (round % 2 == 0) {
            text.assign(random() % 40, ' ');
            for (auto& c : text) {
                c = alphabet[random() % alphabet.size()];
            }
        } else {
            for (int flips = 1 + random() % 3; flips > 0; --flips) {
                text[random() % text.size()] = alphabet[random() % alphabet.size()];
            }
        }
        if (const auto tree = XmlTree::Parse(text)) {
            ++trees;
            int elements = 0;
            for (const XmlTreeNode* top : tree->Document().children) {
                elements += top->IsElement() ? 1 : 0;
            }
            // Any text that is accepted must have exactly one top-level element.
            EXPECT_EQ(elements, 1) << text;
        }
    }
    // At least one round must parse, so the check above is actually exercised.
    EXPECT_GT(trees, 0);
}

TEST(XmlTreeTest, DeepNestingNeedsNoDeepStack) {
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<a>";
    }
    // 200,000 open tags with no end tags must be refused.
    EXPECT_FALSE(XmlTree::Parse(text));
    for (int i = 0; i < depth; ++i) {
        text += "</a>";
    }
    const auto tree = XmlTree::Parse(text);
    ASSERT_TRUE(tree);
    const XmlTreeNode* node = &Root(*tree);
    int levels = 1;
    while (!node->children.empty()) {
        node = node->children[0];
        ++levels;
    }
    // Following first children from the root counts every level, root included, so the count
    // equals depth.
    EXPECT_EQ(levels, depth);
}

// A window's element carries some thirty attributes; every one is found by its name, asked for in
// any order, the list reads back in document order, and a name that is a prefix of another stays
// apart from it.
TEST(XmlTreeTest, ManyAttributesAreFoundByNameAndListedInDocumentOrder) {
    std::string text = "<xml>";
    for (int window = 0; window < 3; ++window) {
        text += "<w";
        // Thirty names are written from window_29 down to window_0, then window and w, which are
        // prefixes of the others: 32 in all.
        for (int i = 29; i >= 0; --i) {
            text += " window_" + std::to_string(i) + "='" + std::to_string(window * 100 + i) + "'";
        }
        text += " window='plain' w='" + std::to_string(window) + "'><c n='" +
                std::to_string(window) + "'/></w>";
    }
    text += "</xml>";
    const auto tree = XmlTree::Parse(text);
    ASSERT_TRUE(tree);
    const XmlTreeNode& root = Root(*tree);
    EXPECT_TRUE(root.attributes.empty());
    ASSERT_EQ(root.children.size(), 3u);
    for (int window = 0; window < 3; ++window) {
        const XmlTreeNode& node = *root.children[static_cast<size_t>(window)];
        ASSERT_EQ(node.attributes.size(), 32u);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(Attribute(node, "window_" + std::to_string(i)),
                      std::to_string(window * 100 + i));
        }
        EXPECT_EQ(Attribute(node, "window"), "plain");
        EXPECT_EQ(Attribute(node, "w"), std::to_string(window));
        EXPECT_EQ(Attribute(node, "window_"), "<none>");
        EXPECT_EQ(Attribute(node, "window_30"), "<none>");
        EXPECT_EQ(node.attributes.count("window_7"), 1u);
        EXPECT_EQ(node.attributes.count("Window_7"), 0u);
        std::string listed;
        for (const auto& [name, value] : node.attributes) {
            listed += std::string(name) + ",";
        }
        std::string written;
        for (int i = 29; i >= 0; --i) {
            written += "window_" + std::to_string(i) + ",";
        }
        EXPECT_EQ(listed, written + "window,w,");
        // Looked up from a place: in document order each is found at once, and a name before
        // the place is still found.
        std::size_t from = 0;
        // from is a cursor that find updates; searching in document order finds each name right
        // after the previous one.
        for (int i = 29; i >= 0; --i) {
            const auto found = node.attributes.find("window_" + std::to_string(i), from);
            ASSERT_NE(found, node.attributes.end());
            EXPECT_EQ(found->second, std::to_string(window * 100 + i));
            if (i > 0) {
                // The iterator after a match is the next attribute in document order.
                EXPECT_EQ(std::next(found),
                          node.attributes.find("window_" + std::to_string(i - 1)));
            }
        }
        const std::size_t afterLast = from;
        // After window_0, the cursor still finds w ahead of it, and finds window_29 behind it by
        // moving back.
        EXPECT_EQ(node.attributes.find("w", from)->second, std::to_string(window));
        EXPECT_EQ(node.attributes.find("window_29", from)->second,
                  std::to_string(window * 100 + 29));
        // Finding a name that lies before the cursor moves the cursor back.
        EXPECT_LT(from, afterLast);
        const std::size_t afterFirst = from;
        EXPECT_EQ(node.attributes.find("none", from), node.attributes.end());
        // A miss leaves the cursor where it was.
        EXPECT_EQ(from, afterFirst);
        EXPECT_EQ(node.attributes.find("window_28", from)->second,
                  std::to_string(window * 100 + 28));
        ASSERT_EQ(node.children.size(), 1u);
        EXPECT_EQ(Attribute(*node.children[0], "n"), std::to_string(window));
    }
}

// Children interleave with their parents' later siblings in the text; each element still lists
// exactly its own, in document order.
TEST(XmlTreeTest, ChildrenKeepDocumentOrderAcrossLevels) {
    const auto tree =
        XmlTree::Parse("<r><a><a1/>t<a2><x/></a2><!--c--></a><b/><c><c1/></c>tail</r>");
    ASSERT_TRUE(tree);
    // Joins each child's string, so text and comment nodes show their content.
    const auto names = [](const XmlTreeNode& node) {
        std::string out;
        for (const XmlTreeNode* child : node.children) {
            out += std::string(child->string) + ",";
        }
        return out;
    };
    const XmlTreeNode& root = Root(*tree);
    EXPECT_EQ(names(root), "a,b,c,tail,");
    // a's children are a1, the text t, a2 and the comment c; a2's own child x is not listed here.
    EXPECT_EQ(names(*root.children[0]), "a1,t,a2,c,");
    EXPECT_EQ(names(*root.children[0]->children[2]), "x,");
    EXPECT_EQ(names(*root.children[1]), "");
    EXPECT_EQ(names(*root.children[2]), "c1,");
    // tail is a text node after c's end tag, and it is still a child of r.
    EXPECT_EQ(root.children[3]->kind, XmlNodeKind::Text);
}

} // namespace
