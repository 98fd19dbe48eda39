#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::cf {

enum class XmlNodeKind { Document, Element, Text, CDataSection, Comment, ProcessingInstruction };

// An element's attributes, name to the characters between the quotes, sorted by name; a view
// into one array the whole tree shares, so an attribute costs no allocation of its own.
class XmlAttributeList {
public:
    using value_type = std::pair<std::string_view, std::string_view>;
    using const_iterator = const value_type*;

    const_iterator begin() const { return first_; }
    const_iterator end() const { return first_ + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The attribute of that name, or end().
    const_iterator find(std::string_view name) const;
    std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }

private:
    friend class XmlTreeParser;
    const value_type* first_ = nullptr;
    std::size_t count_ = 0;
};

// One node of a parsed XML text. Its strings are views into the parsed bytes; entity and
// character references in texts and attribute values are left exactly as written.
struct XmlTreeNode {
    XmlNodeKind kind = XmlNodeKind::Document;
    // An element's name, a text's or CDATA section's characters, a comment's body, a processing
    // instruction's target.
    std::string_view string;
    // Elements only.
    XmlAttributeList attributes;
    // In document order; a view into one array the whole tree shares.
    std::span<const XmlTreeNode* const> children;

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
    const XmlTreeNode& Document() const { return nodes_.front(); }

private:
    friend class XmlTreeParser;
    XmlTree() = default;

    // Every node of the tree in document order, the document first; flat so that no depth of
    // nesting recurses. The attributes and the child links of all nodes are held the same way,
    // so a tree costs a few allocations however many nodes it has.
    std::vector<XmlTreeNode> nodes_;
    std::vector<XmlAttributeList::value_type> attributes_;
    std::vector<const XmlTreeNode*> children_;
};

} // namespace zr::cf
