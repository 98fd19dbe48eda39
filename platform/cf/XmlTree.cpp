#include "platform/cf/XmlTree.h"

#include <algorithm>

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
        if (in_.find('\0') != std::string_view::npos) {
            return nullptr;
        }
        tree_.reset(new XmlTree);
        open_.push_back(NewNode(XmlNodeKind::Document, {}));
        if (!ReadProlog() || !ReadContent() || open_.size() != 1 || !rootSeen_) {
            return nullptr;
        }
        return std::move(tree_);
    }

private:
    XmlTreeNode* NewNode(XmlNodeKind kind, std::string_view string) {
        tree_->nodes_.push_back(std::make_unique<XmlTreeNode>());
        XmlTreeNode* node = tree_->nodes_.back().get();
        node->kind = kind;
        node->string = string;
        if (!open_.empty()) {
            open_.back()->children.push_back(node);
        }
        return node;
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
        if (!ReadName(name) || AtTopLevel() || name != open_.back()->string) {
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
        XmlTreeNode* element = NewNode(XmlNodeKind::Element, name);
        while (true) {
            const size_t before = pos_;
            SkipSpace();
            if (StartsWith("/>")) {
                pos_ += 2;
                return true;
            }
            if (StartsWith(">")) {
                ++pos_;
                open_.push_back(element);
                return true;
            }
            // Attributes are separated from the name and from each other by white space.
            if (pos_ == before || !ReadAttribute(*element)) {
                return false;
            }
        }
    }

    bool ReadAttribute(XmlTreeNode& element) {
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
        return element.attributes.emplace(name, value).second;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::unique_ptr<XmlTree> tree_;
    std::vector<XmlTreeNode*> open_;
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
};

std::unique_ptr<XmlTree> XmlTree::Parse(std::string_view bytes) {
    return XmlTreeParser(bytes).Run();
}

} // namespace zr::cf
