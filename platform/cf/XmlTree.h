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

// Where one attribute's name and value lie in the parsed text: offsets and lengths, half the
// size of two views, since a large project holds hundreds of thousands of them.
struct XmlAttributeSpan {
    std::uint32_t name = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t value = 0;
    std::uint32_t valueLength = 0;
};

// An element's attributes, name to the characters between the quotes, in document order; a view
// into one array the whole tree shares, so an attribute costs no allocation of its own.
class XmlAttributeList {
public:
    using value_type = std::pair<std::string_view, std::string_view>;

    // Gives each attribute as a pair of views made on the spot.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlAttributeList::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        const_iterator() = default;
        value_type operator*() const {
            return {std::string_view(text_ + span_->name, span_->nameLength),
                    std::string_view(text_ + span_->value, span_->valueLength)};
        }
        pointer operator->() const { return {**this}; }
        const_iterator& operator++() {
            ++span_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++span_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return span_ == other.span_; }

    private:
        friend class XmlAttributeList;
        const_iterator(const char* text, const XmlAttributeSpan* span) : text_(text), span_(span) {}
        const char* text_ = nullptr;
        const XmlAttributeSpan* span_ = nullptr;
    };

    const_iterator begin() const { return {text_, first_}; }
    const_iterator end() const { return {text_, first_ + count_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The attribute of that name, or end().
    const_iterator find(std::string_view name) const;
    // The same, looking from the attribute at `from` on and then from the first; `from` becomes
    // the place after the one found, so that names asked for in document order are each found
    // at the first look.
    const_iterator find(std::string_view name, std::size_t& from) const;
    std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }

private:
    friend class XmlTreeParser;
    const char* text_ = nullptr;
    const XmlAttributeSpan* first_ = nullptr;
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
    // nesting recurses. The attributes and the child links of all nodes are held the same way,
    // so a tree costs a few allocations however many nodes it has.
    std::vector<XmlTreeNode, BulkAllocator<XmlTreeNode>> nodes_;
    std::vector<XmlAttributeSpan, BulkAllocator<XmlAttributeSpan>> attributes_;
    std::vector<const XmlTreeNode*, BulkAllocator<const XmlTreeNode*>> children_;
};

} // namespace zr::cf
