/*
 * Tests CZR_AppleScript, which compiles script text or a file and runs it through a scripting
 * component. With no component installed, every compile and run answers false. The fixture
 * installs RecordingScriptingComponent, whose shared log records each open, compile, run, dispose
 * and close as text, so tests compare the exact call order. The component opens on compile; a
 * later compile closes it and opens a new one, and destruction disposes the script and result
 * before closing.
 */
#include "foundation/ZR_AppleScript.h"

#include "tests/support/RecordingScriptingComponent.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using zr::test::RecordingScriptingComponent;
using Events = std::vector<std::string>;

// No recording component is installed here, so compiling fails for any source, null included, and
// component stays null.
TEST(AppleScriptWithoutComponent, NothingCompilesOrRuns) {
    zr::test::TempDir dir("applescript");
    ASSERT_TRUE(zr::test::writeFile(dir.path() / "s.applescript", "beep"));
    CZR_AppleScript script;
    EXPECT_FALSE(script.Execute()) << "before any compile";
    EXPECT_FALSE(script.Compile("beep"));
    EXPECT_FALSE(script.Compile(""));
    EXPECT_FALSE(script.Compile(nullptr));
    EXPECT_FALSE(script.Execute());
    EXPECT_FALSE(script.CompileFile(CZR_Path((dir.path() / "s.applescript").c_str())));
    EXPECT_EQ(script.component, nullptr);
    // Close still answers true even though nothing was ever opened.
    EXPECT_TRUE(script.Close());
}

class AppleScriptTest : public ::testing::Test {
protected:
    // Install returns the shared log the component writes to; TearDown removes the component so
    // later tests start without one.
    void SetUp() override { log = RecordingScriptingComponent::Install(); }
    void TearDown() override { RecordingScriptingComponent::Uninstall(); }

    // A failed write is reported as a test failure, but the path is still returned.
    CZR_Path Write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(zr::test::writeFile(dir.path() / name, bytes));
        return CZR_Path((dir.path() / name).c_str());
    }

    std::shared_ptr<zr::test::ScriptingLog> log;
    zr::test::TempDir dir{"applescript"};
};

TEST_F(AppleScriptTest, CompileRunAndClose) {
    {
        CZR_AppleScript script;
        EXPECT_FALSE(script.Execute()) << "before any compile";
        ASSERT_TRUE(script.Compile("say \"hi\"\nbeep"));
        EXPECT_TRUE(script.Execute());
        EXPECT_TRUE(script.Execute());
    }
    // Each run's result replaces the one before; the script and the last result are disposed
    // before the component closes.
    EXPECT_EQ(log->events, (Events{"open", "compile say \"hi\"\nbeep", "run 1", "run 1",
                                   "dispose 2", "dispose 1", "dispose 4", "close"}));
}

TEST_F(AppleScriptTest, ASecondCompileReplacesTheFirst) {
    CZR_AppleScript script;
    ASSERT_TRUE(script.Compile("first"));
    ASSERT_TRUE(script.Execute());
    ASSERT_TRUE(script.Compile("second"));
    // Compiling again tears down the first script: the script and its result are disposed, the
    // component is closed, and a fresh component opens for the second source.
    EXPECT_EQ(log->events, (Events{"open", "compile first", "run 1", "dispose 1", "dispose 2",
                                   "close", "open", "compile second"}));
}

TEST_F(AppleScriptTest, FailuresAnswerFalse) {
    const struct {
        const char* source;
        bool compiles;
        bool runs;
    } cases[] = {
        {"beep", true, true},
        {"", true, true},
        {"a syntax error here", false, false},
        {"error \"stop\"", true, false},
    };
    // A source that fails to compile also fails to run. An empty source counts as valid, and a
    // script that raises an error compiles but its run answers false.
    for (const auto& c : cases) {
        CZR_AppleScript script;
        EXPECT_EQ(script.Compile(c.source), c.compiles) << c.source;
        EXPECT_EQ(script.Execute(), c.runs) << c.source;
        EXPECT_NE(script.component, nullptr) << "the component stays open: " << c.source;
    }
}

TEST_F(AppleScriptTest, CompileFileReadsTheWholeFile) {
    const struct {
        const char* label;
        std::string bytes;
        std::string compiled;
    } cases[] = {
        {"text", "tell app \"X\"\r\n  beep\nend tell\n", "tell app \"X\"\r\n  beep\nend tell\n"},
        {"empty file", "", ""},
        {"text ends at a NUL", std::string("beep\0rest", 9), "beep"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so the log holds only this case's compile.
        log->compiled.clear();
        CZR_AppleScript script;
        // The file's bytes pass through unchanged, CR LF included, up to the first NUL; an empty
        // file compiles as empty text.
        EXPECT_TRUE(script.CompileFile(Write("s.applescript", c.bytes))) << c.label;
        EXPECT_EQ(log->compiled, (std::vector<std::string>{c.compiled})) << c.label;
    }
}

TEST_F(AppleScriptTest, CompileFileRefusesWhatIsNoReadableRegularFile) {
    const CZR_Path fifo((dir.path() / "pipe").c_str());
    // A named pipe, a missing file and a folder are each refused before anything reaches the
    // component.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CZR_Path missing((dir.path() / "missing.applescript").c_str());
    const CZR_Path folder(dir.path().c_str());
    for (const CZR_Path& path : {missing, folder, fifo}) {
        CZR_AppleScript script;
        EXPECT_FALSE(script.CompileFile(path)) << path.c_str();
    }
    EXPECT_TRUE(log->compiled.empty()) << "nothing was compiled";
}
