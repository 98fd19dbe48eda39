#pragma once

// The "AppleScript." family: script text from the movie, or a script file, compiled and run
// with the default scripting component. The script's own result is not answered.

#include "runtime/ZR_ApiFamily.h"

#include <string>
#include <string_view>

class CZR_ApiAppleScript : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* RunScript(const ZR_ApiArgs& args);
    char* RunFile(const ZR_ApiArgs& args);

    // The movie writes quotes, line ends and tabs in a script text as backslash escapes:
    // backslash with '"' gives '"', with 'n' or 'r' a line feed, with 't' a tab. Any other
    // backslash is kept, and the character after it is read on its own.
    static std::string UndoEscapes(std::string_view text);
};
