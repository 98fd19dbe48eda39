// The "AppleScript." family answered through a projector window's dispatcher: without a
// scripting component (as on this system) and with a recording one.

#include "runtime/ZR_ApiAppleScript.h"
#include "tests/support/RecordingScriptingComponent.h"
#include "tests/vistrobe/ApiRequests.h"

using zr::test::RecordingScriptingComponent;

// With no scripting component every correctly named request answers "<false/>", even one with no
// argument; a name differing from runScript or runFile in any letter or in case, and the bare
// family prefix, is not routed to a method and answers nothing.
TEST_F(ApiRequestTest, AppleScriptFailsWithoutAScriptingComponent) {
    const std::string file = (dir.path() / "script.applescript").string();
    // The file exists and holds a script, so runFile's false answer here comes from the missing
    // component and not from a missing file.
    WriteFile(file, "beep");
    CheckRows({
        {"AppleScript.runScript", {B64("beep")}, "<false/>"},
        {"AppleScript.runScript", {}, "<false/>"},
        {"AppleScript.runFile", {B64(file)}, "<false/>"},
        {"AppleScript.runFile", {}, "<false/>"},
        {"AppleScript.run", {B64("beep")}, std::nullopt},
        {"AppleScript.runscript", {B64("beep")}, std::nullopt},
        {"AppleScript.", {}, std::nullopt},
    });
}

// The recording component is installed after the base fixture is up and removed before it is torn
// down, so each request in these tests reaches it.
class AppleScriptFamilyTest : public ApiRequestTest {
protected:
    void SetUp() override {
        ApiRequestTest::SetUp();
        // Shared with the installed component, which appends every text it compiles and every
        // open, run and close to this log.
        log = RecordingScriptingComponent::Install();
    }
    void TearDown() override {
        RecordingScriptingComponent::Uninstall();
        ApiRequestTest::TearDown();
    }

    std::shared_ptr<zr::test::ScriptingLog> log;
};

// Each sent text is escaped as the movie sends it, and compiled is what the component must
// receive. Only \", \n, \r and \t are undone; \r also becomes a newline. A backslash before any
// other character stays as sent, and so does a trailing one. So in a\\n the first backslash stays
// and the second still pairs with n: a, backslash, newline.
TEST_F(AppleScriptFamilyTest, RunScriptUndoesTheTextsEscapes) {
    const struct {
        std::string sent;
        std::string compiled;
    } cases[] = {
        {R"(display dialog \"hi\")", R"(display dialog "hi")"},
        {R"(line one\nline two)", "line one\nline two"},
        {R"(a\rb)", "a\nb"},
        {R"(a\tb)", "a\tb"},
        {R"(a\xb)", R"(a\xb)"},
        {R"(a\\n)", "a\\\n"},
        {R"(\"\")", R"("")"},
        {R"(ends in \)", R"(ends in \)"},
        {R"(\)", R"(\)"},
        {"plain \"quotes\"\n", "plain \"quotes\"\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The log keeps texts across requests, so it is emptied here to hold only this case's
        // compile.
        log->compiled.clear();
        EXPECT_EQ(Request("AppleScript.runScript", {B64(c.sent)}), "<true/>") << c.sent;
        EXPECT_EQ(log->compiled, std::vector<std::string>{c.compiled}) << c.sent;
    }
}

TEST_F(AppleScriptFamilyTest, AnswersWhetherTheScriptRan) {
    const std::string file = (dir.path() / "script.applescript").string();
    WriteFile(file, R"(say \"as written\")");
    const std::string failing = (dir.path() / "failing.applescript").string();
    WriteFile(failing, "error \"stop\"");
    CheckRows({
        {"AppleScript.runScript", {B64("return 1 + 1")}, "<true/>"},
        {"AppleScript.runScript", {B64("error \"stop\"")}, "<false/>"},
        {"AppleScript.runScript", {B64("a syntax error")}, "<false/>"},
        {"AppleScript.runFile", {B64(file)}, "<true/>"},
        {"AppleScript.runFile", {B64(failing)}, "<false/>"},
        {"AppleScript.runFile", {B64((dir.path() / "missing").string())}, "<false/>"},
        {"AppleScript.runFile", {B64(dir.path().string())}, "<false/>"},
    });
    // A text that does not compile is not run; a file's text is compiled as it stands.
    EXPECT_EQ(log->compiled,
              (std::vector<std::string>{"return 1 + 1", "error \"stop\"", "a syntax error",
                                        R"(say \"as written\")", "error \"stop\""}));
    // Five texts were compiled, but the one that does not compile was never run, so four runs; the
    // missing file and the folder reached no compile at all.
    const auto runs = std::count_if(log->events.begin(), log->events.end(),
                                    [](const std::string& e) { return e.starts_with("run "); });
    EXPECT_EQ(runs, 4);
    // Each request must pair every open of a component with a close, whatever its answer.
    EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "open"),
              std::count(log->events.begin(), log->events.end(), "close"))
        << "every component is closed after its request";
}
