#include "runtime/ZR_Evaluate.h"

#include <algorithm>

namespace {

constexpr std::string_view kRequestPrefix = "try { __flash__toXML(";
constexpr std::string_view kTempPrefix = "var __flash_temp = \"";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The end of the quoted text that starts after `open`: the first quote not escaped by a
// backslash, or the end of the text.
size_t ClosingQuote(std::string_view text, size_t open) {
    bool escaped = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (escaped) {
            escaped = false;
        } else if (text[i] == '\\') {
            escaped = true;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return text.size();
}

// The character an escape stands for, or 0 for an escape outside the five known ones.
char Unescaped(char c) {
    switch (c) {
    case '"':
    case '\\':
        return c;
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return '\0';
    }
}

// Replaces the escapes; an unknown escape keeps its character when `strict` is off and fails
// when it is on.
bool Unescape(std::string_view text, bool strict, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = Unescaped(text[++i]);
        if (c == '\0' && strict) {
            return false;
        }
        out += c != '\0' ? c : text[i];
    }
    return true;
}

// Where the argument text ends: the first ")" outside quotes, or the end.
size_t ArgumentsEnd(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            i = ClosingQuote(text, i);
        } else if (text[i] == ')') {
            return i;
        }
    }
    return text.size();
}

void AddPiece(std::string_view piece, std::vector<std::string>& arguments) {
    const size_t open = piece.find('"');
    if (open == std::string_view::npos) {
        piece = Trim(piece);
        if (!piece.empty()) {
            arguments.emplace_back(piece);
        }
        return;
    }
    const size_t close = ClosingQuote(piece, open);
    std::string text;
    (void)Unescape(piece.substr(open + 1, close - open - 1), false, text);
    arguments.push_back(std::move(text));
}

} // namespace

ZR_ScriptForm ZR_ScriptFormOf(std::string_view script) {
    if (script.starts_with(kRequestPrefix)) {
        return ZR_ScriptForm::Request;
    }
    return script.starts_with(kTempPrefix) ? ZR_ScriptForm::TempString : ZR_ScriptForm::Other;
}

bool ZR_ParseRequestScript(std::string_view script, ZR_ScriptRequest& request) {
    if (!script.starts_with(kRequestPrefix)) {
        return false;
    }
    const std::string_view call = script.substr(kRequestPrefix.size());
    const size_t open = call.find('(');
    if (open == std::string_view::npos || open + 1 == call.size()) {
        return false;
    }
    const std::string_view rest = call.substr(open + 1);
    request.name.assign(call.substr(0, open));
    request.arguments = ZR_SplitScriptArguments(rest.substr(0, ArgumentsEnd(rest)));
    return true;
}

std::vector<std::string> ZR_SplitScriptArguments(std::string_view text) {
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"') {
            // An unclosed quote runs to the end, which still ends the last piece.
            i = std::min(ClosingQuote(text, i), text.size() - 1);
            continue;
        }
        if (i == text.size() || text[i] == ',') {
            AddPiece(text.substr(start, i - start), arguments);
            start = i + 1;
        }
    }
    return arguments;
}

bool ZR_ParseTempString(std::string_view script, std::string& text) {
    if (!script.starts_with(kTempPrefix)) {
        return false;
    }
    const size_t open = kTempPrefix.size() - 1;
    const size_t close = ClosingQuote(script, open);
    if (close + 1 >= script.size() || script[close + 1] != ';') {
        return false;
    }
    return Unescape(script.substr(open + 1, close - open - 1), true, text);
}
