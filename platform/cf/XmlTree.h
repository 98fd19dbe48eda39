#pragma once

#include "platform/cf/heap/BulkAllocator.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::cf {

enum class XmlNodeKind { Document, Element, Text, CDataSection, Comment, ProcessingInstruction };

// An element's attributes, name to the characters between the quotes, in document order; read
// on demand from the start tag, which the parse has already checked, so that the tree keeps
// nothing per attribute (a large project holds millions of them).
class XmlAttributeList {
public:
    using value_type = std::pair<std::string_view, std::string_view>;

    // Gives each attribute as a pair of views into the tag.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlAttributeList::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = const value_type&;
        using pointer = const value_type*;

        const_iterator() = default;
        reference operator*() const { return pair_; }
        pointer operator->() const { return &pair_; }
        const_iterator& operator++() {
            Read(next_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            Read(next_);
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return pair_.first.data() == other.pair_.first.data();
        }

    private:
        friend class XmlAttributeList;
        const_iterator(const char* at, const char* close) : close_(close) { Read(at); }
        // The attribute at `at` (white space before it allowed), or the end at the tag's close.
        void Read(const char* at);

        value_type pair_;
        const char* next_ = nullptr;
        const char* close_ = nullptr;
    };

    const_iterator begin() const { return count_ == 0 ? end() : const_iterator(tag_, Close()); }
    const_iterator end() const { return {}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The attribute of that name, or end().
    const_iterator find(std::string_view name) const;
    // The same, looking from the place `from` (0, or what an earlier find of this list left) on
    // and then from the first; `from` becomes the place after the one found, so that names asked
    // for in document order are each found at the first look.
    const_iterator find(std::string_view name, std::size_t& from) const;
    std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }
    // The start tag's characters that hold the attributes: from the end of the element's name up
    // to the tag's closing "/>" or ">".
    std::string_view text() const { return {tag_, length_}; }

private:
    friend class XmlTreeParser;
    const char* Close() const { return tag_ + length_; }

    // Where the element's name ends in its start tag, and how far from there the tag's closing
    // "/>" or ">" stands; the text is shorter than 4 GiB.
    const char* tag_ = nullptr;
    std::uint32_t length_ = 0;
    std::uint32_t count_ = 0;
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
    // Null when the text is not well-formed or 4 GiB or longer. The tree refers into `bytes`,
    // which must outlive it.
    static std::unique_ptr<XmlTree> Parse(std::string_view bytes);

    // The document node; its children are the top-level nodes in document order.
    const XmlTreeNode& Document() const { return nodes_.front(); }
    // Every node in document order, the document first.
    std::span<const XmlTreeNode> Nodes() const { return {nodes_.data(), nodes_.size()}; }

private:
    friend class XmlTreeParser;
    XmlTree() = default;

    // Every node of the tree in document order, the document first; flat so that no depth of
    // nesting recurses. The child links of all nodes are held the same way, so a tree costs a
    // few allocations however many nodes it has.
    std::vector<XmlTreeNode, BulkAllocator<XmlTreeNode>> nodes_;
    std::vector<const XmlTreeNode*, BulkAllocator<const XmlTreeNode*>> children_;
};

} // namespace zr::cf
