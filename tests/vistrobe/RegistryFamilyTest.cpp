// The "Registry." family driven through a window's request dispatcher against the program's
// private configuration folders: handles, typed values, close with and without changes, refused
// domain names, and where the files land.

#include "tests/support/ScriptRequests.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Standard base64 with '=' padding. The loop handles whole 3-byte groups and the tail handles one
// or two leftover bytes. "key" (0x6B6579) gives "a2V5", "A" gives "QQ==" and an empty text gives
// "".
std::string B64(std::string_view text) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const uint32_t n = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 |
                           uint8_t(text[i + 2]);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    // After the loop, i is the index of the first byte not yet encoded, so exactly 0, 1 or 2 bytes
    // remain.
    if (i + 1 == text.size()) {
        const uint32_t n = uint32_t(uint8_t(text[i])) << 16;
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const uint32_t n = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8;
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
    }
    return out;
}

// String answers carry base64 text, so Str("key") is "<string>a2V5</string>".
std::string Str(std::string_view text) {
    return "<string>" + B64(text) + "</string>";
}

constexpr const char* kTrue = "<true/>";
constexpr const char* kFalse = "<false/>";
constexpr const char* kNull = "<null/>";

// One expected request and answer. An empty answer means the dispatcher gave no result at all,
// which is different from an empty string.
struct Call {
    const char* method;
    std::vector<std::string> args;
    std::optional<std::string> answer; // nothing: no result
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path ConfigHome() {
    // Files written in the user scope are expected directly in this folder.
    return fs::path(std::getenv("XDG_CONFIG_HOME"));
}

fs::path SystemConfig() {
    // Only the first entry of the colon-separated list is used: "/a:/b" gives "/a", and a value
    // without ':' is used whole.
    const std::string dirs = std::getenv("XDG_CONFIG_DIRS");
    return fs::path(dirs.substr(0, dirs.find(':')));
}

// Returns every non-directory entry, so two snapshots can be compared for new files. The
// error_code overloads end the walk at the first error instead of throwing, and a missing root
// gives an empty set.
std::set<fs::path> FilesUnder(const fs::path& root) {
    std::set<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_directory()) {
            files.insert(it->path());
        }
    }
    return files;
}

class RegistryFamily : public ProjectorTest {
protected:
    // Every test starts with a running window on an empty-script movie. An assertion failure here
    // aborts the test before its body runs.
    void SetUp() override {
        ProjectorTest::SetUp();
        WriteMovie("");
        Main();
        ASSERT_TRUE(Start());
    }

    std::optional<std::string> Request(const std::string& method,
                                       const std::vector<std::string>& args) {
        return zr::test::RequestAnswer(Window(), "Registry." + method, args);
    }
    // The method and its arguments are joined into the failure message so the failing row can be
    // identified.
    void Run(const std::vector<Call>& calls) {
        for (const Call& call : calls) {
            std::string shown = call.method;
            for (const std::string& arg : call.args)
                shown += " " + arg;
            EXPECT_EQ(Request(call.method, call.args), call.answer) << shown;
        }
    }
    // The handle text of a newly opened domain; empty when the open failed.
    std::string Open(const std::string& domain, const std::string& scope = "user") {
        return Request("open", {B64(domain), B64(scope)}).value_or("<none>");
    }
    static std::string Handle(const std::string& answer) {
        const size_t start = answer.find('>') + 1;
        return answer.substr(start, answer.rfind('<') - start);
    }
};

// Handles are numbered for the whole run from 1, also past a close; a fresh process shows the
// first ones.
TEST_F(RegistryFamily, HandlesCountFromOneForTheRun) {
    // The "threadsafe" style re-executes the test binary for the child, so handle numbering starts
    // fresh there whatever earlier tests in this process opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries all three checks; the empty pattern accepts any stderr output.
    EXPECT_EXIT(
        {
            const bool first = Open("test.handles.a") == "<number>1</number>";
            const bool closed = Request("close", {"1"}) == kFalse;
            const bool second = Open("test.handles.b") == "<number>2</number>";
            std::exit(first && closed && second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RegistryFamily, TypedValuesRoundTripAndCloseWritesChanges) {
    const std::string h = Handle(Open("test.values"));
    ASSERT_FALSE(h.empty());
    const std::string k = B64("key"), missing = B64("missing");
    // Closing with no changes answers false, and the domain file is not written.
    Run({
        // Nothing set yet: close has nothing to write.
        {"close", {h}, kFalse},
    });
    const std::string s = Handle(Open("test.values"));
    // Handles keep counting after a close, so reopening the same domain gives a new handle.
    ASSERT_NE(s, h);
    // Keys and strings are base64, while integer, boolean and float values go as plain text.
    // Integers keep only a leading number ("12abc" reads 12, "x" reads 0), and floats come back
    // with six decimals.
    Run({
        {"keyExists", {s, missing}, kFalse},
        {"getString", {s, missing}, kNull},
        {"getInteger", {s, missing}, kNull},
        {"getBoolean", {s, missing}, kNull},
        {"getFloat", {s, missing}, kNull},
        {"setString", {s, B64("name"), B64("caf\xc3\xa9 & <x>")}, kTrue},
        {"getString", {s, B64("name")}, Str("caf\xc3\xa9 & <x>")},
        {"keyExists", {s, B64("name")}, kTrue},
        {"setInteger", {s, k, "12abc"}, kTrue},
        {"getInteger", {s, k}, "<number>12</number>"},
        {"setInteger", {s, k, "-7"}, kTrue},
        {"getInteger", {s, k}, "<number>-7</number>"},
        {"setInteger", {s, k, "x"}, kTrue},
        {"getInteger", {s, k}, "<number>0</number>"},
        // A value of another kind reads as missing.
        {"getString", {s, k}, kNull},
        {"getBoolean", {s, k}, kNull},
        {"setBoolean", {s, B64("flag"), "true"}, kTrue},
        {"getBoolean", {s, B64("flag")}, kTrue},
        {"setBoolean", {s, B64("flag"), "false"}, kTrue},
        {"getBoolean", {s, B64("flag")}, kFalse},
        {"setFloat", {s, B64("f"), "2.5"}, kTrue},
        {"getFloat", {s, B64("f")}, "<number>2.500000</number>"},
        {"setFloat", {s, B64("f"), "-0.1234567"}, kTrue},
        {"getFloat", {s, B64("f")}, "<number>-0.123457</number>"},
        {"setFloat", {s, B64("f"), "1e3"}, kTrue},
        {"getFloat", {s, B64("f")}, "<number>1000.000000</number>"},
        {"getInteger", {s, B64("f")}, "<number>1000</number>"},
        {"deleteKey", {s, B64("flag")}, kTrue},
        {"keyExists", {s, B64("flag")}, kFalse},
        {"getBoolean", {s, B64("flag")}, kNull},
        {"close", {s}, kTrue},
        // A closed store keeps its handle but no domain.
        {"close", {s}, kFalse},
        {"getString", {s, B64("name")}, kNull},
        {"setString", {s, B64("name"), B64("v")}, kFalse},
        {"keyExists", {s, B64("name")}, kFalse},
        {"deleteKey", {s, B64("name")}, kFalse},
    });
    // The user-scope file is named after the domain plus ".plist". A deleted key must not appear
    // in it.
    const std::string file = ReadFile(ConfigHome() / "test.values.plist");
    EXPECT_NE(file.find("<key>key</key>"), std::string::npos) << file;
    EXPECT_NE(file.find("<key>name</key>"), std::string::npos) << file;
    EXPECT_EQ(file.find("<key>flag</key>"), std::string::npos) << file;

    // Another handle reads what was written.
    const std::string again = Handle(Open("test.values"));
    // A fresh handle reads back from the file written by the earlier close.
    Run({
        {"getString", {again, B64("name")}, Str("caf\xc3\xa9 & <x>")},
        {"getFloat", {again, B64("f")}, "<number>1000.000000</number>"},
    });
}

// The limit falls between 511 and 512 characters. A longer string is still stored (the set answers
// true), but reading it answers null.
TEST_F(RegistryFamily, StringsThatDoNotFitAnswerNull) {
    const std::string h = Handle(Open("test.long"));
    const std::string fits(511, 'a'), over(512, 'b');
    Run({
        {"setString", {h, B64("fits"), B64(fits)}, kTrue},
        {"getString", {h, B64("fits")}, Str(fits)},
        {"setString", {h, B64("over"), B64(over)}, kTrue},
        {"getString", {h, B64("over")}, kNull},
    });
}

// Handle 99 was never opened. Rows with too few arguments answer as the unknown handle does,
// except open, which answers an empty string. An unknown method, or one with different letter
// case, gives no result at all.
TEST_F(RegistryFamily, UnknownHandlesAndTooFewArguments) {
    const std::string h = Handle(Open("test.args"));
    const std::string k = B64("k");
    Run({
        {"close", {"99"}, kFalse},
        {"keyExists", {"99", k}, kFalse},
        {"deleteKey", {"99", k}, kFalse},
        {"getString", {"99", k}, kNull},
        {"setString", {"99", k, k}, kFalse},
        {"getInteger", {"99", k}, kNull},
        {"setInteger", {"99", k, "1"}, kFalse},
        {"getBoolean", {"99", k}, kNull},
        {"setBoolean", {"99", k, "true"}, kFalse},
        {"setFloat", {"99", k, "1"}, kFalse},
        {"getFloat", {"99", k}, kNull},
        {"open", {}, ""},
        {"open", {B64("test.args")}, ""},
        {"close", {}, kFalse},
        {"keyExists", {h}, kFalse},
        {"deleteKey", {h}, kFalse},
        {"getString", {h}, kNull},
        {"setString", {h, k}, kFalse},
        {"getInteger", {h}, kNull},
        {"setInteger", {h, k}, kFalse},
        {"getBoolean", {h}, kNull},
        {"setBoolean", {h, k}, kFalse},
        {"setFloat", {h, k}, kFalse},
        {"getFloat", {h}, kNull},
        {"unknown", {h}, std::nullopt},
        {"Open", {B64("test.args"), B64("user")}, std::nullopt},
        // Nothing was changed through the short calls.
        {"close", {h}, kFalse},
    });
}

TEST_F(RegistryFamily, RefusedDomainsOpenNothingAndWriteNothing) {
    // Snapshotting the whole isolated root catches a refused name writing anywhere, not just in
    // the config folders.
    const std::set<fs::path> before = FilesUnder(zr::test::isolatedRoot());
    const char* refused[] = {
        "",           "..",         "../escape",   "a/../../escape", "/tmp/escape",
        "sub/escape", "..\\escape", "back\\slash", "dots..inside",   ".hidden",
        "tab\tname",  "new\nline",  "bell\x07",    "del\x7f",
    };
    // Each name is tried in both scopes and must answer an empty string every time.
    for (const char* domain : refused) {
        for (const char* scope : {"user", "system"}) {
            EXPECT_EQ(Open(domain, scope), "") << domain << " " << scope;
        }
    }
    EXPECT_EQ(FilesUnder(zr::test::isolatedRoot()), before);
}

TEST_F(RegistryFamily, ScopeWordChoosesTheFolder) {
    // Only the exact lowercase word "system" picks the system folder; "System", "user" and an
    // empty scope all fall back to the user folder.
    struct Case {
        const char* domain;
        const char* scope;
        fs::path folder;
    } cases[] = {
        {"test.scope.system", "system", SystemConfig()},
        {"test.scope.upper", "System", ConfigHome()},
        {"test.scope.other", "user", ConfigHome()},
        {"test.scope.empty", "", ConfigHome()},
    };
    const std::set<fs::path> before = FilesUnder(zr::test::isolatedRoot());
    std::set<fs::path> expected = before;
    for (const Case& c : cases) {
        const std::string h = Handle(Open(c.domain, c.scope));
        ASSERT_FALSE(h.empty()) << c.domain;
        // A value is set so that close has a change to write and creates the file.
        EXPECT_EQ(Request("setInteger", {h, B64("n"), "5"}), kTrue);
        EXPECT_EQ(Request("close", {h}), kTrue) << c.domain;
        expected.insert(c.folder / (std::string(c.domain) + ".plist"));
        // Writers of a domain take turns through a lock file beside it, in the order its queue
        // file keeps.
        expected.insert(c.folder / (std::string(c.domain) + ".plist.lock"));
        expected.insert(c.folder / (std::string(c.domain) + ".plist.lock.queue"));
    }
    // Nothing but the domains' files and their locks appears, each in its scope's folder.
    EXPECT_EQ(FilesUnder(zr::test::isolatedRoot()), expected);
}

TEST_F(RegistryFamily, OpenStoresWriteTheirChangesWhenTheWindowGoes) {
    // Changes in a store left open are not written while the window lives; they are written only
    // once the runtime is shut down and destroyed.
    const std::string h = Handle(Open("test.pending"));
    ASSERT_EQ(Request("setString", {h, B64("left"), B64("open")}), kTrue);
    EXPECT_FALSE(fs::exists(ConfigHome() / "test.pending.plist"));
    // Resetting app here makes TearDown skip its own Shutdown.
    app->Shutdown();
    app.reset();
    const std::string file = ReadFile(ConfigHome() / "test.pending.plist");
    EXPECT_NE(file.find("<key>left</key>"), std::string::npos) << file;
}

} // namespace
