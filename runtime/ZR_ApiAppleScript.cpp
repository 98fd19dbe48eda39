/*
 * Compiles and runs AppleScript for the movie. "runScript" takes script text, undoes the movie's
 * backslash escapes and runs it, while "runFile" compiles a script file from a decoded path. Each
 * answers one truth value, true only when compiling and running both succeed.
 */
#include "runtime/ZR_ApiAppleScript.h"

#include "foundation/ZR_AppleScript.h"

namespace {

// The character an escape stands for; NUL when the pair is no escape.
char Unescaped(char c) {
    switch (c) {
    case '"':
        return '"';
    case 'n':
    case 'r':
        return '\n';
    case 't':
        return '\t';
    default:
        return '\0';
    }
}

} // namespace

char* CZR_ApiAppleScript::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiAppleScript> kMethods[] = {
        {"runScript", &CZR_ApiAppleScript::RunScript},
        {"runFile", &CZR_ApiAppleScript::RunFile},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

std::string CZR_ApiAppleScript::UndoEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A trailing backslash, or one before a character Unescaped does not know, yields NUL here
        // and is kept. Example: backslash, backslash, n gives a backslash and then a line feed,
        // since the first pair is no escape.
        const char escaped = text[i] == '\\' && i + 1 < text.size() ? Unescaped(text[i + 1]) : 0;
        if (escaped != '\0') {
            out.push_back(escaped);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

char* CZR_ApiAppleScript::RunScript(const ZR_ApiArgs& args) {
    const auto text = DecodeText(args, 0);
    // Missing text compiles as an empty script.
    const std::string source = UndoEscapes(text ? text.get() : "");
    CZR_AppleScript script;
    return ResultBool(script.Compile(source.c_str()) && script.Execute());
}

char* CZR_ApiAppleScript::RunFile(const ZR_ApiArgs& args) {
    CZR_AppleScript script;
    return ResultBool(script.CompileFile(DecodePath(args, 0)) && script.Execute());
}
