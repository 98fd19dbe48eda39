#pragma once

#include <string>
#include <string_view>
#include <vector>

// The script texts the plug-in asks its host to evaluate. A movie's scripting call arrives as
//   try { __flash__toXML(Family.method("arg","arg")) ; } catch (e) { "<undefined/>"; }
// and a string value it hands over as
//   var __flash_temp = "escaped text";
// Scripts are taken by length: the plug-in's text is not NUL-terminated.

enum class ZR_ScriptForm { Request, TempString, Other };

struct ZR_ScriptRequest {
    std::string name;
    std::vector<std::string> arguments;
};

ZR_ScriptForm ZR_ScriptFormOf(std::string_view script);

// A request script: the name runs up to the next "(", the arguments from there to the first ")"
// outside quotes (or the end). False when there is no "(" or nothing follows it.
[[nodiscard]] bool ZR_ParseRequestScript(std::string_view script, ZR_ScriptRequest& request);

// Splits an argument text at the commas outside double quotes. A piece holding a quote gives the
// text of its quoted part with the escapes \" \\ \n \r \t replaced (any other escaped character
// stands for itself); a piece without quotes gives its text without surrounding blanks, and is
// skipped when that is empty.
std::vector<std::string> ZR_SplitScriptArguments(std::string_view text);

// A string script: the text between the opening quote and the first quote that is not escaped,
// which must be followed directly by ";", with \" \\ \n \r \t replaced. False when the quote is
// not closed, the ";" is missing, or another escape appears.
[[nodiscard]] bool ZR_ParseTempString(std::string_view script, std::string& text);
