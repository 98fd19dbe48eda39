#include "platform/cf/XmlTree.h"

#include "platform/cf/ByteScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zr::cf {

namespace {

// What each byte can be in markup, looked up once per byte rather than by a chain of tests.
enum : unsigned char { kSpace = 1, kNameStart = 2, kNameChar = 4 };

constexpr auto kByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        classes[c] = static_cast<unsigned char>((space ? kSpace : 0) | (start ? kNameStart : 0) |
                                                (name ? kNameChar : 0));
    }
    return classes;
}();

bool Is(char c, unsigned char what) {
    return (kByteClasses[static_cast<unsigned char>(c)] & what) != 0;
}

bool IsSpace(char c) {
    return Is(c, kSpace);
}

// The first byte from `at` on that is not of the class `what`, or `end`. While eight bytes are
// left they are looked at without a check against `end` between them.
const char* Skip(const char* at, const char* end, unsigned char what) {
    while (end - at >= 8) {
        for (int k = 0; k < 8; ++k) {
            if (!Is(at[k], what)) {
                return at + k;
            }
        }
        at += 8;
    }
    while (at != end && Is(*at, what)) {
        ++at;
    }
    return at;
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
    size_t marks = 0; // "<": every node but a text has one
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
        unsigned char nul = 0;
        for (size_t k = 0; k < kBlock; ++k) {
            marks += bytes[i + k] == '<';
            nul |= bytes[i + k] == 0;
        }
        census.marks += marks;
        census.nul = census.nul || nul != 0;
    }
    for (; i < size; ++i) {
        census.marks += bytes[i] == '<';
        census.nul = census.nul || bytes[i] == 0;
    }
    return census;
}

// A name's hash for telling an element's attribute names apart: from its length and its first
// and last eight bytes, which tell most names apart at a few instructions whatever their length.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (name.size() >= 8) {
        std::memcpy(&head, name.data(), 8);
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
        std::memcpy(&head, name.data(), name.size());
    }
    // The table takes the low bits, so they are taken from the top of a product, which every
    // input bit reaches: names of one prefix differ only in their high bits.
    const std::uint64_t mixed =
        (head ^ std::rotl(tail * 0xC2B2AE3D27D4EB4Fu, 31) ^ name.size()) * 0x9E3779B97F4A7C15u;
    return mixed >> 32;
}

// Where a name that the parse has checked ends: at the first white space or "=" (every byte below
// "!" in a checked tag is white space), which comes before the tag's close. Eight bytes are looked
// at a time while the tag has that many left: a project's names are mostly longer.
const char* NameEnd(const char* at, const char* close) {
    if constexpr (bytes::kWordWise) {
        using bytes::kOnes;
        while (close - at >= 8) {
            const std::uint64_t word = bytes::Load(at);
            // The lowest byte marked is the first that is "=" or below "!"; marks above it may be
            // borrows, and bytes of 0x80 and up are never marked.
            const std::uint64_t marks =
                bytes::Equal(word, '=') | ((word - kOnes * '!') & ~word & bytes::kHighs);
            if (marks != 0) {
                return bytes::Marked(at, marks);
            }
            at += 8;
        }
    }
    while (static_cast<unsigned char>(*at) > ' ' && *at != '=') {
        ++at;
    }
    return at;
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
    size_t NewNode(XmlNodeKind kind, std::string_view string) {
        const size_t index = tree_->nodes_.size();
        XmlTreeNode& node = tree_->nodes_.emplace_back();
        node.kind = kind;
        node.string = string;
        parents_.push_back(open_.empty() ? index : open_.back());
        return index;
    }

    // Points every node at its children. Nodes were made in document order,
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
    }

    bool AtTopLevel() const { return open_.size() == 1; }
    bool StartsWith(std::string_view prefix) const { return in_.substr(pos_).starts_with(prefix); }

    const char* At() const { return in_.data() + pos_; }
    const char* End() const { return in_.data() + in_.size(); }
    void MoveTo(const char* at) { pos_ = static_cast<size_t>(at - in_.data()); }

    void SkipSpace() { MoveTo(Skip(At(), End(), kSpace)); }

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
        const char* start = At();
        if (pos_ >= in_.size() || !Is(*start, kNameStart)) {
            return false;
        }
        MoveTo(Skip(start + 1, End(), kNameChar));
        name = std::string_view(start, static_cast<size_t>(At() - start));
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
        const char* tag = At();
        names_.clear();
        // No value may hold a "<", and nothing else in a tag can: the tag is read up to the next
        // one at most, so that no byte of it is checked against the text's end.
        const char* limit = in_.data() + std::min(in_.find('<', pos_), in_.size());
        const char* at = tag;
        while (true) {
            const char* before = at;
            at = Skip(at, limit, kSpace);
            const bool empty = limit - at >= 2 && at[0] == '/' && at[1] == '>';
            if (empty || (at != limit && *at == '>')) {
                MoveTo(at + (empty ? 2 : 1));
                if (!KeepAttributes(element, tag, at)) {
                    return false;
                }
                if (!empty) {
                    open_.push_back(element);
                }
                return true;
            }
            // Attributes are separated from the name and from each other by white space.
            if (at == before || !ReadAttribute(at, limit)) {
                return false;
            }
        }
    }

    // Points the element at its attributes, read again from `tag` when asked for; a name given
    // twice fails the text.
    bool KeepAttributes(size_t element, const char* tag, const char* close) {
        if (names_.size() > 1 && !NamesDiffer()) {
            return false;
        }
        XmlAttributeList& attributes = tree_->nodes_[element].attributes;
        attributes.tag_ = tag;
        attributes.length_ = static_cast<std::uint32_t>(close - tag);
        attributes.count_ = static_cast<std::uint32_t>(names_.size());
        return true;
    }

    // Names are told apart by a small table of their hashes, so that only names of equal hash
    // are compared. A slot is taken only when it carries the element's stamp, so the table is
    // cleared only when it grows, not for every element.
    bool NamesDiffer() {
        size_t slots = std::max<size_t>(table_.size(), 16);
        while (slots < 2 * names_.size()) {
            slots *= 2;
        }
        if (slots != table_.size() || ++stamp_ == 0) {
            table_.assign(slots, Slot{});
            stamp_ = 1;
        }
        for (size_t i = 0; i < names_.size(); ++i) {
            const std::string_view name = names_[i];
            for (size_t slot = NameHash(name) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
                Slot& entry = table_[slot];
                if (entry.stamp != stamp_) {
                    entry = {stamp_, static_cast<std::uint32_t>(i)};
                    break;
                }
                if (names_[entry.name] == name) {
                    return false;
                }
            }
        }
        return true;
    }

    // The attribute at `at`; `at` moves past its closing quote.
    bool ReadAttribute(const char*& at, const char* limit) {
        const char* name = at;
        if (at == limit || !Is(*at, kNameStart)) {
            return false;
        }
        const char* nameEnd = Skip(at + 1, limit, kNameChar);
        at = Skip(nameEnd, limit, kSpace);
        if (at == limit || *at != '=') {
            return false;
        }
        at = Skip(at + 1, limit, kSpace);
        if (at == limit || (*at != '"' && *at != '\'')) {
            return false;
        }
        const char* end = bytes::Find(at + 1, limit, *at);
        if (!end) {
            return false;
        }
        at = end + 1;
        names_.emplace_back(name, static_cast<size_t>(nameEnd - name));
        return true;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::unique_ptr<XmlTree> tree_;
    // Indices into the tree's nodes: the open elements, innermost last, and each node's parent.
    std::vector<size_t> open_;
    std::vector<size_t> parents_;
    // The names of the element being read, to find one given twice.
    std::vector<std::string_view> names_;
    struct Slot {
        std::uint32_t stamp = 0;
        std::uint32_t name = 0;
    };
    std::vector<Slot> table_;
    std::uint32_t stamp_ = 0;
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
};

// The tag was checked whole by the parse: every attribute is a name, "=" and a quoted value, and
// white space alone stands between the last one and the close, so the reads below stay inside it.
void XmlAttributeList::const_iterator::Read(const char* at) {
    while (at != close_ && IsSpace(*at)) {
        ++at;
    }
    if (at == close_) {
        *this = const_iterator();
        return;
    }
    const char* nameEnd = NameEnd(at, close_);
    // Only white space and "=" stand between the name and the opening quote.
    const char* open = nameEnd;
    while (*open != '"' && *open != '\'') {
        ++open;
    }
    const char* value = open + 1;
    const auto* end = static_cast<const char*>(
        std::memchr(value, *open, static_cast<std::size_t>(close_ - value)));
    pair_ = {std::string_view(at, static_cast<size_t>(nameEnd - at)),
             std::string_view(value, static_cast<size_t>(end - value))};
    next_ = end + 1;
}

XmlAttributeList::const_iterator XmlAttributeList::find(std::string_view name) const {
    std::size_t from = 0;
    return find(name, from);
}

XmlAttributeList::const_iterator XmlAttributeList::find(std::string_view name,
                                                        std::size_t& from) const {
    if (count_ == 0) {
        return end();
    }
    const char* start = tag_ + from;
    const auto found = [&](const_iterator it) {
        from = static_cast<std::size_t>(it.next_ - tag_);
        return it;
    };
    for (const_iterator it(start, Close()); it != end(); ++it) {
        if (it->first == name) {
            return found(it);
        }
    }
    for (const_iterator it(tag_, Close()); it != end() && it->first.data() < start; ++it) {
        if (it->first == name) {
            return found(it);
        }
    }
    return end();
}

std::unique_ptr<XmlTree> XmlTree::Parse(std::string_view bytes) {
    return XmlTreeParser(bytes).Run();
}

} // namespace zr::cf
