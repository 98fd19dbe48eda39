/*
 * Parses a strings table of entries written as key = value; or as a bare key; whose value is then
 * the key itself. Each side is either a quoted string with backslash escapes or a run of word
 * characters. The bytes are first decoded to UTF-16: as UTF-16 when they start with either
 * byte-order mark, otherwise as UTF-8. One Parser then walks the text with a single position,
 * skipping white space and both comment forms between tokens. A later duplicate key replaces the
 * earlier value, and any syntax error fails the whole parse, leaving the output empty.
 */
#include "platform/cf/StringsTable.h"

#include "platform/cf/TextEncoding.h"

namespace zr::cf {
namespace {

class Parser {
public:
    explicit Parser(std::u16string_view text) : text_(text) {}

    // Each round reads one entry through its ';'. Running out of text between entries is success,
    // but ending inside an entry fails.
    bool parse(StringsTable& out) {
        for (;;) {
            if (!skipBlanks()) {
                return false;
            }
            if (atEnd()) {
                return true;
            }
            std::u16string key;
            if (!token(key) || !skipBlanks()) {
                return false;
            }
            std::u16string value = key;
            if (peek() == u'=') {
                ++pos_;
                if (!skipBlanks() || !token(value) || !skipBlanks()) {
                    return false;
                }
            }
            if (peek() != u';') {
                return false;
            }
            ++pos_;
            out[key] = value;
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return atEnd() ? 0 : text_[pos_]; }

    // Skips white space and comments; false on an unterminated comment.
    bool skipBlanks() {
        // A "//" comment runs through its newline, or to the end of the text; 0xFEFF is the
        // byte-order mark and counts as blank.
        while (!atEnd()) {
            const char16_t c = text_[pos_];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF) {
                ++pos_;
            } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'*') {
                const size_t end = text_.find(u"*/", pos_ + 2);
                if (end == std::u16string_view::npos) {
                    return false;
                }
                pos_ = end + 2;
            } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
                const size_t end = text_.find(u'\n', pos_);
                pos_ = end == std::u16string_view::npos ? text_.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    // Any other character, such as a space, '=' or ';', ends an unquoted token, and an empty token
    // fails.
    static bool isWordChar(char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'$' || c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    bool token(std::u16string& out) {
        out.clear();
        if (peek() == u'"') {
            ++pos_;
            return quoted(out);
        }
        while (!atEnd() && isWordChar(text_[pos_])) {
            out.push_back(text_[pos_++]);
        }
        return !out.empty();
    }

    // Reads exactly count digits, so "0041" gives 0x41. A non-hex character, or the end of the
    // text, fails.
    bool hexDigits(size_t count, char16_t& out) {
        out = 0;
        for (size_t k = 0; k < count; ++k, ++pos_) {
            const char16_t c = peek();
            int v;
            if (c >= u'0' && c <= u'9') {
                v = c - u'0';
            } else if (c >= u'a' && c <= u'f') {
                v = c - u'a' + 10;
            } else if (c >= u'A' && c <= u'F') {
                v = c - u'A' + 10;
            } else {
                return false;
            }
            out = static_cast<char16_t>(out * 16 + v);
        }
        return true;
    }

    bool quoted(std::u16string& out) {
        while (!atEnd()) {
            const char16_t c = text_[pos_++];
            if (c == u'"') {
                return true;
            }
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (atEnd()) {
                return false;
            }
            const char16_t e = text_[pos_++];
            switch (e) {
            case u'n':
                out.push_back(u'\n');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u'U':
            case u'u': {
                char16_t unit;
                if (!hexDigits(4, unit)) {
                    return false;
                }
                out.push_back(unit);
                break;
            }
            default:
                out.push_back(e);
                break;
            }
        }
        return false;
    }

    std::u16string_view text_;
    size_t pos_ = 0;
};

bool decodeTable(std::string_view bytes, std::u16string& text) {
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                             (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    return decodeText(bytes, utf16 ? kCFStringEncodingUTF16 : kCFStringEncodingUTF8, true, text);
}

} // namespace

// The output is cleared first and filled only after the whole table parses.
bool parseStringsTable(std::string_view bytes, StringsTable& out) {
    out.clear();
    std::u16string text;
    if (!decodeTable(bytes, text)) {
        return false;
    }
    StringsTable table;
    if (!Parser(text).parse(table)) {
        return false;
    }
    out = std::move(table);
    return true;
}

} // namespace zr::cf
