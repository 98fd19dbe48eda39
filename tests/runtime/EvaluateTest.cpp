/*
 * Table-driven tests of the script readers: ZR_ScriptFormOf sorts a script by its exact prefix,
 * ZR_ParseRequestScript splits a request script into a call name and its argument strings, and
 * ZR_ParseTempString unescapes the quoted text of a temp-variable assignment. Every case carries
 * its script into the failure message, so a failing row names itself. The tests also pin down how
 * each reader treats scripts that stop early: parsing goes by the string view's length, not by a
 * terminating NUL.
 */
#include "runtime/ZR_Evaluate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The prefix match is exact, spacing included: "try {__flash__toXML(" without the space is Other.
// A temp string needs a quote right after "= ", so an unquoted value is Other too.
TEST(EvaluateTest, ScriptFormsByPrefix) {
    const struct {
        std::string script;
        ZR_ScriptForm form;
    } cases[] = {
        {"try { __flash__toXML(Api.onInit()) ; } catch (e) { \"<undefined/>\"; }",
         ZR_ScriptForm::Request},
        {"try { __flash__toXML(", ZR_ScriptForm::Request},
        {"var __flash_temp = \"x\";", ZR_ScriptForm::TempString},
        {"var __flash_temp = x;", ZR_ScriptForm::Other},
        {"try {__flash__toXML(Api.onInit())", ZR_ScriptForm::Other},
        {"", ZR_ScriptForm::Other},
        {"alert(1)", ZR_ScriptForm::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_ScriptFormOf(c.script), c.form) << c.script;
    }
}

// The name is everything between the prefix and the next "(", so ":getURL" keeps its colon.
// Unquoted pieces are trimmed, so `10, -20` gives "10" and "-20".
TEST(EvaluateTest, RequestScriptsGiveNameAndArguments) {
    const struct {
        std::string script;
        std::string name;
        Args arguments;
    } cases[] = {
        {R"(try { __flash__toXML(Api.onInit("a","b")) ; } catch (e) { "<undefined/>"; })",
         "Api.onInit",
         {"a", "b"}},
        {R"(try { __flash__toXML(Window.setTitle("MainWindow","SGVsbG8=")) ; })",
         "Window.setTitle",
         {"MainWindow", "SGVsbG8="}},
        {R"(try { __flash__toXML(:getURL("data/x.txt")) ; })", ":getURL", {"data/x.txt"}},
        {"try { __flash__toXML(Api.onInit()) ; }", "Api.onInit", {}},
        // Without a closing parenthesis the arguments run to the end of the script.
        {R"(try { __flash__toXML(Debug.trace("dA==")", "Debug.trace", {"dA=="}},
        {R"(try { __flash__toXML(Window.move("w",10, -20)) ; })",
         "Window.move",
         {"w", "10", "-20"}},
        // Empty pieces are skipped; an empty quoted string is an argument.
        {R"(try { __flash__toXML(F.m("a",,"",  ,"b")) ; })", "F.m", {"a", "", "b"}},
        // Commas and parentheses inside quotes belong to the argument.
        {R"(try { __flash__toXML(F.m("a,b","c)d")) ; })", "F.m", {"a,b", "c)d"}},
        {R"(try { __flash__toXML(F.m("say \"hi\"\\","x\ty")) ; })",
         "F.m",
         {"say \"hi\"\\", "x\ty"}},
        // A quote left open runs to the end of the script.
        {"try { __flash__toXML(F.m(\"a\",\"open) x", "F.m", {"a", "open) x"}},
    };
    for (const auto& c : cases) {
        ZR_ScriptRequest request;
        ASSERT_TRUE(ZR_ParseRequestScript(c.script, request)) << c.script;
        EXPECT_EQ(request.name, c.name) << c.script;
        EXPECT_EQ(request.arguments, c.arguments) << c.script;
    }
}

// The bare prefix fails, a name with no "(" fails, and an opening parenthesis followed by nothing
// fails. An unclosed list that already holds an argument parses. A temp-string script is not a
// request at all.
TEST(EvaluateTest, MalformedRequestScriptsFail) {
    for (const std::string script :
         {"try { __flash__toXML(", "try { __flash__toXML(Api.onInit",
          "try { __flash__toXML(Api.onInit(", "var __flash_temp = \"\";"}) {
        ZR_ScriptRequest request;
        EXPECT_FALSE(ZR_ParseRequestScript(script, request)) << script;
    }
}

// Counting the buffer gives 6 bytes for "try { ", 15 for "__flash__toXML(", 4 for "F.m(" and 1 for
// the quote, which is 26. Bytes 27 and 28 are "ab", so the view ends inside an open quote. The
// bytes after it in the buffer must not be read.
TEST(EvaluateTest, ScriptsAreReadByLengthNotToANul) {
    const std::string buffer = "try { __flash__toXML(F.m(\"abc\")) ; }";
    ZR_ScriptRequest request;
    // Only the first 28 bytes belong to the script: the argument stops inside the quote.
    ASSERT_TRUE(ZR_ParseRequestScript(std::string_view(buffer).substr(0, 28), request));
    EXPECT_EQ(request.name, "F.m");
    EXPECT_EQ(request.arguments, Args{"ab"});
}

TEST(EvaluateTest, TempStringsUnescapeOrFail) {
    const struct {
        std::string script;
        bool ok;
        std::string text;
    } cases[] = {
        {"var __flash_temp = \"x\\ty\";", true, "x\ty"},
        {"var __flash_temp = \"\";", true, ""},
        {R"(var __flash_temp = "a\"b\\c\nd\re";)", true, "a\"b\\c\nd\re"},
        {"var __flash_temp = \"a\\\\\";", true, "a\\"},
        {"var __flash_temp = \"two\"; more", true, "two"},
        {"var __flash_temp = \"open", false, ""},
        {"var __flash_temp = \"open\\\";", false, ""},
        {"var __flash_temp = \"x\"", false, ""},
        {"var __flash_temp = \"x\" ;", false, ""},
        {"var __flash_temp = \"a\\qb\";", false, ""},
        {"var __flash_temp = \"a\\u0041\";", false, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(ZR_ParseTempString(c.script, text), c.ok) << c.script;
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.script;
        }
    }
}

} // namespace
