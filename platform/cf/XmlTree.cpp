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

} // namespace

// Reads the text once from left to right, keeping the open elements on a stack of its own so
// that deep nesting never deepens the call stack.
class XmlTreeParser {
public:
    explicit XmlTreeParser(std::string_view text) : in_(text) {}

    std::unique_ptr<XmlTree> Run() {
        if (in_.size() > UINT32_MAX || in_.find('\0') != std::string_view::npos) {
            return nullptr;
        }
        tree_.reset(new XmlTree);
        // Every attribute has its "=" and every node but a text its "<": growing by copies
        // would touch twice the memory the tree ends up in.
        tree_->attributes_.reserve(static_cast<size_t>(std::count(in_.begin(), in_.end(), '=')));
        const auto marks = static_cast<size_t>(std::count(in_.begin(), in_.end(), '<'));
        tree_->nodes_.reserve(marks + 1);
        parents_.reserve(marks + 1);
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

    // Sorts the element's attributes by name for lookup; a name given twice fails the text.
    bool KeepAttributes(size_t element, size_t first) {
        auto& all = tree_->attributes_;
        if (all.size() == first) {
            return true;
        }
        const auto begin = all.begin() + static_cast<std::ptrdiff_t>(first);
        const auto name = [this](const XmlAttributeSpan& a) {
            return in_.substr(a.name, a.nameLength);
        };
        std::sort(begin, all.end(),
                  [&](const auto& a, const auto& b) { return name(a) < name(b); });
        const auto twice = std::adjacent_find(
            begin, all.end(), [&](const auto& a, const auto& b) { return name(a) == name(b); });
        if (twice != all.end()) {
            return false;
        }
        runs_.push_back({element, first, all.size() - first});
        return true;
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
        std::string_view value;
        if (!ReadUntil(std::string_view(&quote, 1), value) ||
            value.find('<') != std::string_view::npos) {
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
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
};

XmlAttributeList::const_iterator XmlAttributeList::find(std::string_view name) const {
    const auto nameOf = [this](const XmlAttributeSpan& a) {
        return std::string_view(text_ + a.name, a.nameLength);
    };
    const XmlAttributeSpan* found = std::lower_bound(
        first_, first_ + count_, name,
        [&](const XmlAttributeSpan& a, std::string_view b) { return nameOf(a) < b; });
    return found != first_ + count_ && nameOf(*found) == name ? const_iterator(text_, found)
                                                              : end();
}

std::unique_ptr<XmlTree> XmlTree::Parse(std::string_view bytes) {
    return XmlTreeParser(bytes).Run();
}

} // namespace zr::cf
