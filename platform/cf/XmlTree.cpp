#include "platform/cf/XmlTree.h"

#include <algorithm>
#include <cstdint>

namespace zr::cf {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (!IsSpace(c)) {
            return false;
        }
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) {
            return false;
        }
    }
    return true;
}

// What the parser sizes its arrays by, and whether the text holds a NUL; counted in one pass in
// blocks that the compiler turns into vector instructions.
struct Census {
    size_t marks = 0;  // "<": every node but a text has one
    size_t equals = 0; // "=": every attribute has one
    bool nul = false;
};

Census Count(std::string_view text) {
    Census census;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    constexpr size_t kBlock = 64; // small enough for the byte-wide counters below
    size_t i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        unsigned char marks = 0;
        unsigned char equals = 0;
        unsigned char nul = 0;
        for (size_t k = 0; k < kBlock; ++k) {
            marks += bytes[i + k] == '<';
            equals += bytes[i + k] == '=';
            nul |= bytes[i + k] == 0;
        }
        census.marks += marks;
        census.equals += equals;
        census.nul = census.nul || nul != 0;
    }
    for (; i < size; ++i) {
        census.marks += bytes[i] == '<';
        census.equals += bytes[i] == '=';
        census.nul = census.nul || bytes[i] == 0;
    }
    return census;
}

// A name's hash for telling an element's attribute names apart.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

} // namespace

// Reads the text once from left to right, keeping the open elements on a stack of its own so
// that deep nesting never deepens the call stack.
class XmlTreeParser {
public:
    explicit XmlTreeParser(std::string_view text) : in_(text) {}

    std::unique_ptr<XmlTree> Run() {
        if (in_.size() > UINT32_MAX) {
            return nullptr;
        }
        const Census census = Count(in_);
        if (census.nul) {
            return nullptr;
        }
        tree_.reset(new XmlTree);
        // Growing by copies would touch twice the memory the tree ends up in.
        tree_->attributes_.reserve(census.equals);
        tree_->nodes_.reserve(census.marks + 1);
        parents_.reserve(census.marks + 1);
        open_.push_back(NewNode(XmlNodeKind::Document, {}));
        if (!ReadProlog() || !ReadContent() || open_.size() != 1 || !rootSeen_) {
            return nullptr;
        }
        Link();
        return std::move(tree_);
    }

private:
    // Elements whose attributes start at `first` in the shared array; views are made once the
    // array has stopped growing.
    struct AttributeRun {
        size_t node;
        size_t first;
        size_t count;
    };

    size_t NewNode(XmlNodeKind kind, std::string_view string) {
        const size_t index = tree_->nodes_.size();
        XmlTreeNode& node = tree_->nodes_.emplace_back();
        node.kind = kind;
        node.string = string;
        parents_.push_back(open_.empty() ? index : open_.back());
        return index;
    }

    // Points every node at its children and its attributes. Nodes were made in document order,
    // so placing each after its parent's earlier children keeps that order.
    void Link() {
        auto& nodes = tree_->nodes_;
        std::vector<size_t> next(nodes.size() + 1, 0);
        for (size_t i = 1; i < nodes.size(); ++i) {
            ++next[parents_[i] + 1];
        }
        for (size_t i = 1; i < next.size(); ++i) {
            next[i] += next[i - 1];
        }
        auto& links = tree_->children_;
        links.resize(nodes.size() - 1);
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].children =
                std::span<const XmlTreeNode* const>(links.data() + next[i], next[i + 1] - next[i]);
        }
        for (size_t i = 1; i < nodes.size(); ++i) {
            links[next[parents_[i]]++] = &nodes[i];
        }
        for (const AttributeRun& run : runs_) {
            nodes[run.node].attributes.text_ = in_.data();
            nodes[run.node].attributes.first_ = tree_->attributes_.data() + run.first;
            nodes[run.node].attributes.count_ = run.count;
        }
    }

    // Where a view into the text starts; the text is shorter than 4 GiB.
    std::uint32_t Offset(std::string_view part) const {
        return static_cast<std::uint32_t>(part.data() - in_.data());
    }

    bool AtTopLevel() const { return open_.size() == 1; }
    bool StartsWith(std::string_view prefix) const { return in_.substr(pos_).starts_with(prefix); }

    void SkipSpace() {
        while (pos_ < in_.size() && IsSpace(in_[pos_])) {
            ++pos_;
        }
    }

    // The characters from the current place up to `end`, after which the scan goes on.
    bool ReadUntil(std::string_view end, std::string_view& body) {
        const size_t found = in_.find(end, pos_);
        if (found == std::string_view::npos) {
            return false;
        }
        body = in_.substr(pos_, found - pos_);
        pos_ = found + end.size();
        return true;
    }

    bool ReadName(std::string_view& name) {
        const size_t start = pos_;
        if (pos_ >= in_.size() || !IsNameStart(in_[pos_])) {
            return false;
        }
        while (pos_ < in_.size() && IsNameChar(in_[pos_])) {
            ++pos_;
        }
        name = in_.substr(start, pos_ - start);
        return true;
    }

    // An optional byte-order mark and "xml" declaration; neither becomes a node.
    bool ReadProlog() {
        if (StartsWith("\xEF\xBB\xBF")) {
            pos_ += 3;
        }
        if (!StartsWith("<?xml") || pos_ + 5 >= in_.size() ||
            !(IsSpace(in_[pos_ + 5]) || in_[pos_ + 5] == '?')) {
            return true;
        }
        std::string_view body;
        return ReadUntil("?>", body);
    }

    bool ReadContent() {
        while (pos_ < in_.size()) {
            if (in_[pos_] != '<') {
                if (!ReadText()) {
                    return false;
                }
            } else if (!ReadMarkup()) {
                return false;
            }
        }
        return true;
    }

    bool ReadText() {
        const size_t end = std::min(in_.find('<', pos_), in_.size());
        const std::string_view text = in_.substr(pos_, end - pos_);
        pos_ = end;
        if (IsBlank(text)) {
            return true;
        }
        if (AtTopLevel()) {
            return false;
        }
        NewNode(XmlNodeKind::Text, text);
        return true;
    }

    bool ReadMarkup() {
        std::string_view body;
        if (StartsWith("<!--")) {
            pos_ += 4;
            if (!ReadUntil("-->", body)) {
                return false;
            }
            NewNode(XmlNodeKind::Comment, body);
            return true;
        }
        if (StartsWith("<![CDATA[")) {
            pos_ += 9;
            if (AtTopLevel() || !ReadUntil("]]>", body)) {
                return false;
            }
            NewNode(XmlNodeKind::CDataSection, body);
            return true;
        }
        if (StartsWith("<!DOCTYPE")) {
            return ReadDocumentType();
        }
        if (StartsWith("<?")) {
            return ReadProcessingInstruction();
        }
        if (StartsWith("</")) {
            return ReadEndTag();
        }
        return ReadStartTag();
    }

    bool ReadProcessingInstruction() {
        pos_ += 2;
        std::string_view target;
        if (!ReadName(target) || EqualsIgnoringCase(target, "xml")) {
            return false;
        }
        if (pos_ < in_.size() && !IsSpace(in_[pos_]) && !StartsWith("?>")) {
            return false;
        }
        std::string_view body;
        if (!ReadUntil("?>", body)) {
            return false;
        }
        NewNode(XmlNodeKind::ProcessingInstruction, target);
        return true;
    }

    // Skipped whole, internal subset included; it may only stand before the root element.
    bool ReadDocumentType() {
        if (!AtTopLevel() || rootSeen_ || doctypeSeen_) {
            return false;
        }
        doctypeSeen_ = true;
        pos_ += 9;
        int depth = 0;
        char quote = 0;
        for (; pos_ < in_.size(); ++pos_) {
            const char c = in_[pos_];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                ++pos_;
                return depth == 0;
            }
        }
        return false;
    }

    bool ReadEndTag() {
        pos_ += 2;
        std::string_view name;
        if (!ReadName(name) || AtTopLevel() || name != tree_->nodes_[open_.back()].string) {
            return false;
        }
        SkipSpace();
        if (pos_ >= in_.size() || in_[pos_] != '>') {
            return false;
        }
        ++pos_;
        open_.pop_back();
        return true;
    }

    bool ReadStartTag() {
        ++pos_;
        std::string_view name;
        if (!ReadName(name) || (AtTopLevel() && rootSeen_)) {
            return false;
        }
        rootSeen_ = true;
        const size_t element = NewNode(XmlNodeKind::Element, name);
        const size_t first = tree_->attributes_.size();
        while (true) {
            const size_t before = pos_;
            SkipSpace();
            if (StartsWith("/>") || StartsWith(">")) {
                const bool empty = in_[pos_] == '/';
                pos_ += empty ? 2 : 1;
                if (!KeepAttributes(element, first)) {
                    return false;
                }
                if (!empty) {
                    open_.push_back(element);
                }
                return true;
            }
            // Attributes are separated from the name and from each other by white space.
            if (pos_ == before || !ReadAttribute()) {
                return false;
            }
        }
    }

    // Keeps the element's attributes in document order; a name given twice fails the text. Names
    // are told apart by a small table of their hashes, so that only names of equal hash are
    // compared.
    bool KeepAttributes(size_t element, size_t first) {
        const auto& all = tree_->attributes_;
        const size_t count = all.size() - first;
        if (count == 0) {
            return true;
        }
        if (count > 1 && !NamesDiffer(first, count)) {
            return false;
        }
        runs_.push_back({element, first, count});
        return true;
    }

    bool NamesDiffer(size_t first, size_t count) {
        const auto& all = tree_->attributes_;
        size_t slots = 16;
        while (slots < 2 * count) {
            slots *= 2;
        }
        // Each slot holds an attribute's index plus one; 0 is free.
        table_.assign(slots, 0);
        for (size_t i = first; i < first + count; ++i) {
            const std::string_view name = NameOf(all[i]);
            for (size_t slot = NameHash(name) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
                if (table_[slot] == 0) {
                    table_[slot] = i + 1;
                    break;
                }
                if (NameOf(all[table_[slot] - 1]) == name) {
                    return false;
                }
            }
        }
        return true;
    }

    std::string_view NameOf(const XmlAttributeSpan& a) const {
        return in_.substr(a.name, a.nameLength);
    }

    bool ReadAttribute() {
        std::string_view name;
        if (!ReadName(name)) {
            return false;
        }
        SkipSpace();
        if (pos_ >= in_.size() || in_[pos_] != '=') {
            return false;
        }
        ++pos_;
        SkipSpace();
        if (pos_ >= in_.size() || (in_[pos_] != '"' && in_[pos_] != '\'')) {
            return false;
        }
        const char quote = in_[pos_++];
        const size_t end = in_.find(quote, pos_);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view value = in_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (value.find('<') != std::string_view::npos) {
            return false;
        }
        tree_->attributes_.push_back({Offset(name), static_cast<std::uint32_t>(name.size()),
                                      Offset(value), static_cast<std::uint32_t>(value.size())});
        return true;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::unique_ptr<XmlTree> tree_;
    // Indices into the tree's nodes: the open elements, innermost last, and each node's parent.
    std::vector<size_t> open_;
    std::vector<size_t> parents_;
    std::vector<AttributeRun> runs_;
    std::vector<size_t> table_;
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
};

XmlAttributeList::const_iterator XmlAttributeList::find(std::string_view name) const {
    std::size_t from = 0;
    return find(name, from);
}

XmlAttributeList::const_iterator XmlAttributeList::find(std::string_view name,
                                                        std::size_t& from) const {
    const auto matches = [&](std::size_t i) {
        const XmlAttributeSpan& a = first_[i];
        return a.nameLength == name.size() &&
               std::string_view(text_ + a.name, a.nameLength) == name;
    };
    const std::size_t start = from < count_ ? from : 0;
    for (std::size_t i = start; i < count_; ++i) {
        if (matches(i)) {
            from = i + 1;
            return const_iterator(text_, first_ + i);
        }
    }
    for (std::size_t i = 0; i < start; ++i) {
        if (matches(i)) {
            from = i + 1;
            return const_iterator(text_, first_ + i);
        }
    }
    return end();
}

std::unique_ptr<XmlTree> XmlTree::Parse(std::string_view bytes) {
    return XmlTreeParser(bytes).Run();
}

} // namespace zr::cf
