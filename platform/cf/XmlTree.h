#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace zr::cf {

enum class XmlNodeKind { Document, Element, Text, CDataSection, Comment, ProcessingInstruction };

// One node of a parsed XML text. Its strings are views into the parsed bytes; entity and
// character references in texts and attribute values are left exactly as written.
struct XmlTreeNode {
    XmlNodeKind kind = XmlNodeKind::Document;
    // An element's name, a text's or CDATA section's characters, a comment's body, a processing
    // instruction's target.
    std::string_view string;
    // Elements only: attribute name to the characters between the quotes.
    std::map<std::string_view, std::string_view, std::less<>> attributes;
    std::vector<const XmlTreeNode*> children;

    bool IsElement() const { return kind == XmlNodeKind::Element; }
};

// The tree of one XML text, with whitespace-only text between markup dropped. Only well-formed
// texts give a tree: one root element, matching end tags, quoted and unique attributes. Bytes are
// taken as they are (no encoding conversion); control bytes other than NUL are accepted in texts
// and values, and the "xml" declaration at the start is read and dropped.
class XmlTree {
public:
    // Null when the text is not well-formed. The tree refers into `bytes`, which must outlive it.
    static std::unique_ptr<XmlTree> Parse(std::string_view bytes);

    // The document node; its children are the top-level nodes in document order.
    const XmlTreeNode& Document() const { return *nodes_.front(); }

private:
    friend class XmlTreeParser;
    XmlTree() = default;

    // Every node of the tree, the document first; flat so that no depth of nesting recurses.
    std::vector<std::unique_ptr<XmlTreeNode>> nodes_;
};

} // namespace zr::cf
