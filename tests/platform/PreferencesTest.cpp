/*
 * Tests the preferences store. Named domains map to plist files under XDG_CONFIG_HOME, or under
 * XDG_CONFIG_DIRS for User::Any. SetValue and CopyValue work on memory. Only Synchronize reads the
 * file, merges pending changes over keys others wrote, and writes the result under a per-domain
 * lock whose waiters queue in order. DomainLock can also be taken directly, with a patience after
 * which it gives up as Busy. ZR_ScopedFileFault makes chosen file operations fail with a given
 * errno, so failed saves can be shown to keep the old file and the pending change.
 */
#include "platform/files/Preferences.h"
#include "platform/files/FileErrors.h"
#include "platform/files/LockQueue.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LockHeldElsewhere.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zr::prefs;
using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

namespace {

constexpr User kMe = User::Current;
constexpr Host kAnyHost = Host::Any;

// Read on every call, so a ScopedConfigHome in force changes where the tests look.
fs::path configHome() {
    return std::getenv("XDG_CONFIG_HOME");
}

// Points XDG_CONFIG_HOME at another folder while it lives.
class ScopedConfigHome {
public:
    // The old value is kept as a string so the destructor can put it back. The new folder need not
    // exist yet.
    explicit ScopedConfigHome(const std::string& folder) : previous_(configHome().string()) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigHome() { setenv("XDG_CONFIG_HOME", previous_.c_str(), 1); }

private:
    std::string previous_;
};

TEST(PreferencesDomain, NamesThatCanBeFileNames) {
    struct Case {
        std::string domain;
        bool valid;
    };
    // Accepted names run up to 200 bytes and may hold spaces, dots and non-ASCII text. Refused are
    // the empty name, any slash, "." and "..", a leading dot, control characters, an embedded NUL,
    // a byte sequence the check rejects, and 201 bytes.
    const Case cases[] = {
        {"com.orvane.vintrel", true},
        {"Movie Settings", true},
        {"caf\xC3\xA9", true},
        {std::string(200, 'a'), true},
        {"", false},
        {"/etc/passwd", false},
        {"a/b", false},
        {"..", false},
        {".", false},
        {"../escape", false},
        {".hidden", false},
        {"tab\tname", false},
        {"new\nline", false},
        {"del\x7F", false},
        {std::string("nul\0byte", 8), false},
        {"\xFF\xFE", false},
        {std::string(201, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidDomain(c.domain), c.valid) << c.domain;
        // DomainFilePath returns an empty path for every refused name, so no file path is ever
        // built from one.
        EXPECT_EQ(DomainFilePath(c.domain, kMe).empty(), !c.valid) << c.domain;
    }
}

TEST(PreferencesDomain, RefusedDomainWritesNothing) {
    EXPECT_FALSE(SetValue("k", Value(true), "../escape", kMe, kAnyHost));
    const SyncResult refused = Synchronize("../escape", kMe, kAnyHost);
    EXPECT_FALSE(refused);
    // The refused domain is reported as EINVAL rather than as a failed file operation.
    EXPECT_EQ(refused.error, EINVAL);
    EXPECT_FALSE(CopyValue("k", "../escape", kMe, kAnyHost));
    // No escape.plist beside the configuration folder shows the "../" never reached a path.
    EXPECT_FALSE(fs::exists(configHome().parent_path() / "escape.plist"));
}

TEST(PreferencesPropertyList, EveryKindRoundTrips) {
    // Each kind is paired with its edges. There are the int32 limits and infinity, text with
    // markup and control characters to escape, empty strings, and byte strings of lengths 0 to 4
    // so the base64 data meets every padding case. There is also a key that needs escaping.
    const Dictionary values = {
        {"yes", true},
        {"no", false},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"tenth", 0.1},
        {"huge", 1e300},
        {"inf", std::numeric_limits<double>::infinity()},
        {"text", std::string("a <b> & \"c\" 'd' \r\x01\t\n\xE2\x82\xAC")},
        {"empty", std::string()},
        {"data0", Bytes{}},
        {"data1", Bytes{0}},
        {"data2", Bytes{0xFF, 0x00}},
        {"data3", Bytes{1, 2, 3}},
        {"data4", Bytes{0xFB, 0xFF, 0xBF, 0x00}},
        {"<&key>", 7},
    };
    Dictionary back;
    ASSERT_TRUE(ParsePropertyList(WritePropertyList(values), back));
    EXPECT_EQ(back, values);
}

TEST(PreferencesPropertyList, FloatComesBackAsTheSameDouble) {
    Dictionary back;
    ASSERT_TRUE(ParsePropertyList(WritePropertyList({{"f", 0.1f}}), back));
    // A float widens to double when stored, so what comes back is double(0.1f), not 0.1.
    EXPECT_EQ(back.at("f"), Value(double(0.1f)));
}

TEST(PreferencesPropertyList, ReadsWhatOtherWritersProduce) {
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- note -->\n<plist version=\"1.0\"><dict>"
                             "<key>a&#x41;&#66;</key><string><![CDATA[<raw>]]>&amp;</string>"
                             "<key>n</key><integer> +12 </integer>"
                             "<key>d</key><data>\n  AQID\n  BA==\n</data>"
                             "<key>s</key><string/></dict></plist>";
    Dictionary back;
    ASSERT_TRUE(ParsePropertyList(text, back));
    // The key joins plain text with both character references, and the string joins the CDATA text
    // with the decoded entity.
    EXPECT_EQ(back.at("aAB"), Value(std::string("<raw>&")));
    EXPECT_EQ(back.at("n"), Value(int32_t(12)));
    EXPECT_EQ(back.at("d"), Value(Bytes{1, 2, 3, 4}));
    EXPECT_EQ(back.at("s"), Value(std::string()));
}

TEST(PreferencesPropertyList, DamagedTextsAreRefused) {
    const auto wrap = [](const std::string& body) {
        return "<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    };
    // Each text breaks one rule. There is no plist root, or a root other than one dict. There is
    // text outside elements, a key without a value or a value without a key, or a repeated key.
    // Other cases hold element types not read (date, nested dict), an integer past int32,
    // malformed numbers or base64, or unknown and unterminated entities. Some hold references to
    // NUL, a surrogate or past Unicode, markup inside a string, or a string past kMaxFileSize.
    const std::string cases[] = {
        "",
        "not xml",
        "<plist version=\"1.0\"><dict>",
        "<plist/>",
        "<dict></dict>",
        "<plist><array/></plist>",
        "<plist><dict/><dict/></plist>",
        "<plist>text<dict/></plist>",
        wrap("<key>a</key>"),
        wrap("<string>x</string><key>a</key>"),
        wrap("<key>a</key><true/><key>a</key><false/>"),
        wrap("<key>a</key><true>x</true>"),
        wrap("<key>a</key><date>2020-01-01T00:00:00Z</date>"),
        wrap("<key>a</key><dict><key>b</key><true/></dict>"),
        wrap("<key>a</key><integer>2147483648</integer>"),
        wrap("<key>a</key><integer>12x</integer>"),
        wrap("<key>a</key><integer></integer>"),
        wrap("<key>a</key><real>0.5.5</real>"),
        wrap("<key>a</key><data>AQ@D</data>"),
        wrap("<key>a</key><data>AQ==AQ==</data>"),
        wrap("<key>a</key><data>A</data>"),
        wrap("<key>a</key><string>&bogus;</string>"),
        wrap("<key>a</key><string>&amp</string>"),
        wrap("<key>a</key><string>&#0;</string>"),
        wrap("<key>a</key><string>&#xD800;</string>"),
        wrap("<key>a</key><string>&#x110000;</string>"),
        wrap("<key>a</key><string>x<b/></string>"),
        wrap("stray<key>a</key><true/>"),
        wrap("<key>a</key><string>" + std::string(kMaxFileSize, 'x') + "</string>"),
    };
    for (const auto& text : cases) {
        // The output starts non-empty, so every refused parse must also clear it rather than leave
        // old entries.
        Dictionary out = {{"left", true}};
        EXPECT_FALSE(ParsePropertyList(text, out)) << text.substr(0, 120);
        EXPECT_TRUE(out.empty());
    }
}

TEST(PreferencesStore, ValuesReachTheFileOnlyOnSynchronize) {
    const std::string domain = "test.sync";
    const fs::path file = configHome() / "test.sync.plist";
    ASSERT_TRUE(SetValue("name", Value(std::string("x")), domain, kMe, kAnyHost));
    EXPECT_EQ(CopyValue("name", domain, kMe, kAnyHost), Value(std::string("x")));
    // SetValue changed only memory: the file does not exist until Synchronize.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, (Dictionary{{"name", std::string("x")}}));

    // Setting std::nullopt removes the key, and the removal also goes out on Synchronize, leaving
    // an empty dict in the file.
    ASSERT_TRUE(SetValue("name", std::nullopt, domain, kMe, kAnyHost));
    EXPECT_FALSE(CopyValue("name", domain, kMe, kAnyHost));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_TRUE(stored.empty());
}

TEST(PreferencesStore, SynchronizeMergesKeysWrittenByAnotherProcess) {
    const std::string domain = "test.merge";
    const fs::path file = configHome() / "test.merge.plist";
    ASSERT_TRUE(SetValue("mine", Value(int32_t(1)), domain, kMe, kAnyHost));
    ASSERT_TRUE(SetValue("gone", std::nullopt, domain, kMe, kAnyHost));
    ASSERT_TRUE(writeFile(file, WritePropertyList({{"theirs", 2}, {"gone", 3}, {"mine", 0}})));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    // Each key this process changed wins: its removal of "gone" and its "mine" of 1 over the
    // file's 0. "theirs", never touched here, is kept and becomes readable in this process.
    EXPECT_EQ(stored, (Dictionary{{"mine", 1}, {"theirs", 2}}));
    EXPECT_EQ(CopyValue("theirs", domain, kMe, kAnyHost), Value(int32_t(2)));
}

struct DamagedCase {
    const char* name;
    std::string text;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DamagedCase& test, std::ostream* out) {
    *out << test.name;
}

class PreferencesDamagedFile : public ::testing::TestWithParam<DamagedCase> {};

// A damaged file reads as empty; the first save keeps it beside the new file, byte for byte.
TEST_P(PreferencesDamagedFile, IsKeptBesideTheNewFile) {
    // Each kind gets its own domain, so one case's files and backups never meet another's.
    const std::string domain = std::string("test.damaged.") + GetParam().name;
    const fs::path file = configHome() / (domain + ".plist");
    const fs::path backup = file.string() + ".damaged";
    const std::string& damaged = GetParam().text;
    ASSERT_TRUE(writeFile(file, damaged));
    // Reading alone changes nothing.
    const SyncResult read = Synchronize(domain, kMe, kAnyHost);
    ASSERT_TRUE(read);
    EXPECT_FALSE(CopyValue("a", domain, kMe, kAnyHost));
    EXPECT_EQ(readFile(file), damaged);
    EXPECT_FALSE(fs::exists(backup));
    // A read that set nothing aside reports an empty setAsideFile.
    EXPECT_EQ(read.setAsideFile, "");

    ASSERT_TRUE(SetValue("b", Value(false), domain, kMe, kAnyHost));
    const SyncResult saved = Synchronize(domain, kMe, kAnyHost);
    ASSERT_TRUE(saved);
    // The first save over the damaged file moves it to the name with ".damaged" added and reports
    // that path.
    EXPECT_EQ(saved.setAsideFile, backup.string());
    EXPECT_EQ(readFile(backup), damaged);
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, (Dictionary{{"b", false}}));
    // Only the save that set it aside names it.
    ASSERT_TRUE(SetValue("b", Value(true), domain, kMe, kAnyHost));
    const SyncResult next = Synchronize(domain, kMe, kAnyHost);
    ASSERT_TRUE(next);
    EXPECT_EQ(next.setAsideFile, "");

    // Damaged again: an earlier backup is never replaced.
    ASSERT_TRUE(writeFile(file, damaged + "x"));
    ASSERT_TRUE(SetValue("c", Value(true), domain, kMe, kAnyHost));
    const SyncResult again = Synchronize(domain, kMe, kAnyHost);
    ASSERT_TRUE(again);
    EXPECT_EQ(readFile(backup), damaged);
    // With ".damaged" taken, the second damaged text goes to ".damaged-2", and the first backup
    // keeps its bytes.
    EXPECT_EQ(readFile(file.string() + ".damaged-2"), damaged + "x");
    EXPECT_EQ(again.setAsideFile, file.string() + ".damaged-2");
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, (Dictionary{{"c", true}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreferencesDamagedFile,
    ::testing::Values(
        DamagedCase{"Empty", ""}, DamagedCase{"CutOff", "<plist><dict><key>a</key><true/>"},
        DamagedCase{"CutInsideAValue", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n"
                                       "<dict>\n\t<key>a</key>\n\t<integer>12"},
        DamagedCase{"OtherXml", "<html><body>a</body></html>"},
        DamagedCase{"Binary", std::string("bplist00\xD1\x01\x02\0\xFF", 13)},
        DamagedCase{"Oversized",
                    WritePropertyList({{"a", std::string(kMaxFileSize, 'x')}, {"other", 1}})}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(PreferencesStore, AFileThatCannotBeOpenedIsNeverReplaced) {
    const std::string domain = "test.unreadable";
    const fs::path file = configHome() / "test.unreadable.plist";
    // A folder at the file's path can neither be read as a file nor be replaced by one.
    fs::create_directories(file / "inside");
    // With nothing pending, reading the folder still succeeds and yields an empty domain; only the
    // save with a change fails.
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    ASSERT_TRUE(SetValue("b", Value(false), domain, kMe, kAnyHost));
    const SyncResult refused = Synchronize(domain, kMe, kAnyHost);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    EXPECT_EQ(refused.setAsideFile, "");
    // The refused save left the change pending in memory.
    EXPECT_EQ(CopyValue("b", domain, kMe, kAnyHost), Value(false));

    // Once the folder is out of the way, the pending change is saved.
    fs::remove_all(file);
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, (Dictionary{{"b", false}}));
}

// Every value SetValue accepts comes back from the file as it was set.
TEST(PreferencesStore, AcceptedValuesReadBackUnchanged) {
    const std::string domain = "test.roundtrip";
    const fs::path file = configHome() / "test.roundtrip.plist";
    // Blank-only and padded strings, keys made only of blanks, control characters and raw high
    // bytes must pass through writer and parser with no trimming or loss.
    const Dictionary values = {
        {"blank", std::string("   ")},
        {"tab", std::string("\t")},
        {"newline", std::string("\n")},
        {"return", std::string("\r\n")},
        {"mixed blanks", std::string(" \t\r\n ")},
        {"padded", std::string("  text  ")},
        {"empty", std::string()},
        {"controls", std::string("\x01\x1f\x7f")},
        {"markup", std::string("<a>&amp;</a> ]]>")},
        {"bytes", std::string("caf\xe9 \xff")},
        {"data", Bytes{0, 1, 2, 255}},
        {"no data", Bytes{}},
        {" ", std::string("key of one space")},
        {"\t", std::string("key of one tab")},
        {"\r", int32_t(-7)},
        {"\n\n", true},
        {"\t key \t", 1.5},
    };
    for (const auto& [key, value] : values) {
        ASSERT_TRUE(SetValue(key, value, domain, kMe, kAnyHost)) << key;
    }
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, values);
}

// Two blank keys made the whole file unreadable, and the next save dropped every other key.
TEST(PreferencesStore, BlankKeysKeepTheRestOfTheDomain) {
    const std::string domain = "test.blankkeys";
    const fs::path file = configHome() / "test.blankkeys.plist";
    ASSERT_TRUE(SetValue("other", Value(std::string("kept")), domain, kMe, kAnyHost));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    ASSERT_TRUE(SetValue(" ", Value(int32_t(1)), domain, kMe, kAnyHost));
    ASSERT_TRUE(SetValue("\t", Value(int32_t(2)), domain, kMe, kAnyHost));
    // This save writes the two blank keys. The next one must parse that file back for "other" to
    // survive, so the final contents show such a file reads whole.
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    ASSERT_TRUE(SetValue("later", Value(true), domain, kMe, kAnyHost));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));

    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored,
              (Dictionary{{"other", std::string("kept")}, {" ", 1}, {"\t", 2}, {"later", true}}));
    EXPECT_EQ(CopyValue("other", domain, kMe, kAnyHost), Value(std::string("kept")));
}

TEST(PreferencesStore, FailedSaveKeepsTheOldFileAndThePendingChange) {
    const std::string domain = "test.atomic";
    const fs::path file = configHome() / "test.atomic.plist";
    ASSERT_TRUE(SetValue("a", Value(int32_t(1)), domain, kMe, kAnyHost));
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    const std::string before = readFile(file);

    // Failing the write of the new contents and failing the rename over the old file are each
    // tried. Either way the old file keeps its bytes, the value 2 stays pending, and no temporary
    // ".zrsave" file is left in the folder.
    for (const ZR_FileOp op : {ZR_FileOp::Write, ZR_FileOp::Rename}) {
        ASSERT_TRUE(SetValue("a", Value(int32_t(2)), domain, kMe, kAnyHost));
        {
            ZR_ScopedFileFault fault(
                [op](ZR_FileOp o, const std::string&) { return o == op ? ENOSPC : 0; });
            EXPECT_FALSE(Synchronize(domain, kMe, kAnyHost));
        }
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(CopyValue("a", domain, kMe, kAnyHost), Value(int32_t(2)));
        for (const auto& entry : fs::directory_iterator(configHome())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".zrsave")) << entry.path();
        }
    }
    // Without faults the pending 2 goes out.
    ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    EXPECT_EQ(stored, (Dictionary{{"a", 2}}));
}

TEST(PreferencesStore, FollowsTheConfigurationFolderOfTheScope) {
    TempDir dir;
    // The folder does not exist yet; the save must create it.
    const fs::path folder = dir.path() / "new" / "config";
    ScopedConfigHome home(folder.string());
    ASSERT_TRUE(SetValue("k", Value(true), "test.xdg", kMe, kAnyHost));
    ASSERT_TRUE(Synchronize("test.xdg", kMe, kAnyHost));
    EXPECT_TRUE(fs::is_regular_file(folder / "test.xdg.plist"));

    // The test takes XDG_CONFIG_DIRS whole as one folder. A User::Any path lies there, and a save
    // with Host::Current writes to it.
    const fs::path system = std::string(std::getenv("XDG_CONFIG_DIRS"));
    EXPECT_EQ(DomainFilePath("test.xdg", User::Any), (system / "test.xdg.plist").string());
    ASSERT_TRUE(SetValue("k", Value(true), "test.xdg", User::Any, Host::Current));
    ASSERT_TRUE(Synchronize("test.xdg", User::Any, Host::Current));
    EXPECT_TRUE(fs::is_regular_file(system / "test.xdg.plist"));
}

// Processes saving the same domain at once each read the file and write it back: none may write
// over a save that fell between its read and its write.
TEST(PreferencesStore, ProcessesSavingAtOnceKeepEveryKey) {
    const std::string domain = "test.processes";
    const fs::path file = configHome() / "test.processes.plist";
    constexpr int kProcesses = 4;
    constexpr int kSaves = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        // Children leave with _exit, so they skip exit handlers and destructors that belong to the
        // parent's test run; 1 marks a failed SetValue or Synchronize.
        if (pid == 0) {
            for (int i = 0; i < kSaves; ++i) {
                const std::string key = std::to_string(p) + "." + std::to_string(i);
                if (!SetValue(key, Value(int32_t(i)), domain, kMe, kAnyHost) ||
                    !Synchronize(domain, kMe, kAnyHost))
                    _exit(1);
            }
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Dictionary stored;
    ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
    // All keys differ, so 4 × 10 = 40 entries show that no save wrote over another's.
    EXPECT_EQ(stored.size(), size_t(kProcesses * kSaves));
}

// Processes saving at once, each as a program does, giving up on a lock held past a second: a
// save that is merely crowded waits for its turn, so every save of every process succeeds.
TEST(PreferencesStore, CrowdedSavesAllGetTheirTurn) {
    constexpr int kSaves = 20;
    for (const int processes : {2, 4, 6, 8}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        const std::string domain = "test.crowd" + std::to_string(processes);
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (int i = 0; i < kSaves; ++i) {
                    // Each save runs under a DomainLock with one second of patience, and
                    // Synchronize inside it takes the same lock again. Exit 2 means the lock was
                    // given up on, which counts as a failure like exit 1.
                    const DomainLock lock(domain, kMe, std::chrono::seconds(1));
                    if (!lock.usable()) {
                        _exit(2);
                    }
                    const std::string key = std::to_string(p) + "." + std::to_string(i);
                    if (!SetValue(key, Value(int32_t(i)), domain, kMe, kAnyHost) ||
                        !Synchronize(domain, kMe, kAnyHost)) {
                        _exit(1);
                    }
                }
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        int failed = 0;
        for (const pid_t pid : children) {
            // A child that does not end with status 0 within the wait counts as failed.
            failed += zr::test::waitForExit(pid, std::chrono::seconds(300)) == 0 ? 0 : 1;
        }
        EXPECT_EQ(failed, 0);
        Dictionary stored;
        ASSERT_TRUE(ParsePropertyList(readFile(DomainFilePath(domain, kMe)), stored));
        EXPECT_EQ(stored.size(), std::size_t(processes * kSaves));
    }
}

// Processes waiting for a lock another holds get it in the order they came, while one of them
// that gives up meanwhile leaves the others' places and patience as they were: its going is no
// sign that the lock passed on.
TEST(PreferencesStore, WaitersForTheLockAreServedInTheOrderTheyCame) {
    const std::string domain = "test.queue";
    // The lock file is the domain file with ".lock" added, and its waiters' queue is that name
    // with ".queue" added.
    const std::string lockFile = DomainFilePath(domain, kMe) + ".lock";
    int go[2];
    int holding[2];
    int served[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(holding), 0);
    ASSERT_EQ(pipe(served), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The holder takes the lock, sends whether it holds it through holding, and keeps it until
        // a byte arrives on go.
        const DomainLock lock(domain, kMe);
        char held = lock.held() ? 1 : 0;
        if (write(holding[1], &held, 1) != 1 || read(go[0], &held, 1) != 1) {
            _exit(1);
        }
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    char held = 0;
    ASSERT_EQ(read(holding[0], &held, 1), 1);
    ASSERT_EQ(held, 1);
    // The second waiter gives up while the holder keeps the lock; the others wait well past it.
    const struct {
        char name;
        std::chrono::milliseconds patience;
    } waiters[] = {{'a', std::chrono::seconds(60)},
                   {'b', std::chrono::seconds(3)},
                   {'c', std::chrono::seconds(60)},
                   {'d', std::chrono::seconds(60)}};
    std::vector<pid_t> pids;
    for (const auto& w : waiters) {
        const pid_t pid = fork();
        if (pid == 0) {
            const DomainLock lock(domain, kMe, w.patience);
            if (!lock.held()) {
                // Exit 3 marks a waiter that gave up with the lock Busy, which only b should do; 1
                // is any other failure.
                _exit(lock.state() == LockState::Busy ? 3 : 1);
            }
            _exit(write(served[1], &w.name, 1) == 1 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
        // In the queue behind the holder and those started before it.
        const int expected = int(pids.size());
        const bool joined = zr::test::waitFor(
            [&] { return zr::files::LockQueue(lockFile + ".queue").ahead() == expected + 1; });
        EXPECT_TRUE(joined) << "waiter " << w.name << " did not join the queue";
    }
    // b must give up on its own after its three seconds while the holder still keeps the lock.
    EXPECT_EQ(zr::test::waitForExit(pids[1], std::chrono::seconds(60)), 3);
    // Only now is the holder let go, so the lock passes to a, c and d in turn.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_EQ(zr::test::waitForExit(holder, std::chrono::seconds(60)), 0);
    for (const std::size_t i : {0, 2, 3}) {
        EXPECT_EQ(zr::test::waitForExit(pids[i], std::chrono::seconds(60)), 0) << waiters[i].name;
    }
    // Closing this process's write end lets the read loop stop at end of file once the exited
    // children's copies are closed too.
    close(served[1]);
    std::string order;
    char name = 0;
    while (read(served[0], &name, 1) == 1) {
        order += name;
    }
    // Each waiter writes its name once it holds the lock, so the bytes read are the serving order,
    // with b absent.
    EXPECT_EQ(order, "acd");
    for (const int fd : {go[0], go[1], holding[0], holding[1], served[0]}) {
        close(fd);
    }
}

// The domain's lock keeps a save of another process waiting until it is let go.
TEST(PreferencesStore, ASaveWaitsForTheLockOfAnotherProcess) {
    const std::string domain = "test.lock";
    const fs::path file = configHome() / "test.lock.plist";
    int go[2];
    int done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        char start = 0;
        const char saved = read(go[0], &start, 1) == 1 &&
                           SetValue("k", Value(true), domain, kMe, kAnyHost) &&
                           Synchronize(domain, kMe, kAnyHost);
        _exit(write(done[1], &saved, 1) == 1 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    close(done[1]);
    // Held in an optional so the lock can be let go at a chosen point while the child waits.
    std::optional<DomainLock> lock(std::in_place, domain, kMe);
    ASSERT_TRUE(lock->held());
    ASSERT_EQ(write(go[1], "g", 1), 1);
    // Given time to get past the lock, the child's save has written nothing.
    usleep(200 * 1000);
    EXPECT_FALSE(fs::exists(file));
    // Letting go of the lock lets the child's Synchronize go on, and the blocking read below waits
    // for its result.
    lock.reset();
    char saved = 0;
    EXPECT_EQ(read(done[0], &saved, 1), 1);
    EXPECT_EQ(saved, 1);
    close(go[0]);
    close(go[1]);
    close(done[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::exists(file));
}

// A lock another process holds is polled for a while and given up on, never waited on for good:
// a program stopped while holding it cannot freeze the one that wants it.
TEST(PreferencesStore, ALockHeldElsewhereIsGivenUpOnAfterThePatience) {
    const std::string domain = "test.held";
    const std::string file = DomainFilePath(domain, kMe);
    fs::create_directories(fs::path(file).parent_path());
    {
        const zr::test::LockHeldElsewhere other(file + ".lock");
        ASSERT_TRUE(other.held());
        // A lock held by another holder is given up after 20 ms, reported as Busy with
        // EWOULDBLOCK.
        const DomainLock lock(domain, kMe, std::chrono::milliseconds(20));
        EXPECT_EQ(lock.state(), LockState::Busy);
        EXPECT_FALSE(lock.usable());
        EXPECT_EQ(lock.error(), EWOULDBLOCK);
    }
    const DomainLock lock(domain, kMe, std::chrono::milliseconds(20));
    EXPECT_EQ(lock.state(), LockState::Held);
    EXPECT_EQ(lock.error(), 0);
    // Taken again by its holder, it comes out as it did.
    const DomainLock nested(domain, kMe, std::chrono::milliseconds(0));
    EXPECT_EQ(nested.state(), LockState::Held);
}

// Another thread of the process holding the lock is given up on alike.
TEST(PreferencesStore, ALockHeldByAnotherThreadIsGivenUpOnAfterThePatience) {
    const std::string domain = "test.thread";
    std::promise<void> taken;
    std::promise<void> release;
    // The promises order the steps: the main thread tries the lock only once the holder has it,
    // and the holder keeps it until released.
    std::thread holder([&] {
        const DomainLock lock(domain, kMe);
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    {
        const DomainLock lock(domain, kMe, std::chrono::milliseconds(20));
        EXPECT_EQ(lock.state(), LockState::Busy);
        EXPECT_EQ(lock.error(), EWOULDBLOCK);
    }
    release.set_value();
    holder.join();
    // After the holder thread ends, a new lock with the same patience is held.
    EXPECT_TRUE(DomainLock(domain, kMe, std::chrono::milliseconds(20)).held());
}

// Where locking the file fails, how it failed decides: a file system that offers no locks
// (ENOLCK) is read and saved without one, as before there were locks; any other failure stops
// the save and says why.
TEST(PreferencesStore, ALockThatCannotBeTakenStopsASaveUnlessLocksAreUnsupported) {
    const struct {
        int error;
        LockState state;
        bool saved;
    } cases[] = {{ENOLCK, LockState::Unsupported, true},
                 {EIO, LockState::Failed, false},
                 {EBADF, LockState::Failed, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string domain = "test.nolock" + std::to_string(c.error);
        const fs::path file = DomainFilePath(domain, kMe);
        ASSERT_TRUE(SetValue("k", Value(int32_t(c.error)), domain, kMe, kAnyHost));
        {
            // Only a Lock on a path ending in ".lock" fails, with the case's errno; every other
            // file operation runs for real.
            const ZR_ScopedFileFault fault([&c](ZR_FileOp op, const std::string& path) {
                return op == ZR_FileOp::Lock && path.ends_with(".lock") ? c.error : 0;
            });
            // The lock taken with no patience and the one taken with 20 ms must end in the same
            // state for the same injected errno.
            for (const auto patience : {std::optional<std::chrono::milliseconds>(),
                                        std::optional(std::chrono::milliseconds(20))}) {
                const DomainLock lock =
                    patience ? DomainLock(domain, kMe, *patience) : DomainLock(domain, kMe);
                EXPECT_EQ(lock.state(), c.state);
                EXPECT_EQ(lock.usable(), c.saved);
                EXPECT_EQ(lock.error(), c.saved ? 0 : c.error);
                if (lock.usable()) {
                    // Taken again while usable, the lock reports the same state.
                    const DomainLock nested(domain, kMe);
                    EXPECT_EQ(nested.state(), c.state);
                }
            }
            const SyncResult synced = Synchronize(domain, kMe, kAnyHost);
            // With ENOLCK the save goes ahead without a lock; with EIO or EBADF it stops, reports
            // that errno and makes no file.
            EXPECT_EQ(synced.saved, c.saved);
            EXPECT_EQ(synced.error, c.saved ? 0 : c.error);
            EXPECT_EQ(fs::exists(file), c.saved);
        }
        // The change stayed pending where it could not be saved, and goes out with the lock.
        EXPECT_EQ(CopyValue("k", domain, kMe, kAnyHost), Value(int32_t(c.error)));
        ASSERT_TRUE(Synchronize(domain, kMe, kAnyHost));
        Dictionary stored;
        ASSERT_TRUE(ParsePropertyList(readFile(file), stored));
        EXPECT_EQ(stored, (Dictionary{{"k", c.error}}));
    }
}

// A save that fails tells why, as an errno value; one that succeeds tells nothing.
TEST(PreferencesStore, AFailedSaveTellsWhy) {
    const std::string domain = "test.why";
    const fs::path file = DomainFilePath(domain, kMe);
    const struct {
        const char* name;
        ZR_FileOp op; // failed with `error`; Lock for none
        int error;
        bool folderInPlace;
    } cases[] = {
        {"the disk is full", ZR_FileOp::Write, ENOSPC, false},
        {"the folder is read-only", ZR_FileOp::Create, EROFS, false},
        {"the file cannot be replaced", ZR_FileOp::Rename, EACCES, false},
        {"a folder in the file's place", ZR_FileOp::Lock, EISDIR, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // The error_code overload keeps a missing file from throwing between cases.
        fs::remove_all(file, error);
        if (c.folderInPlace)
            fs::create_directories(file / "inside");
        ASSERT_TRUE(SetValue("k", Value(true), domain, kMe, kAnyHost));
        {
            const ZR_ScopedFileFault fault([&c](ZR_FileOp op, const std::string&) {
                // The Lock case injects nothing: its EISDIR comes from the real folder standing in
                // the file's place.
                return op == c.op && op != ZR_FileOp::Lock ? c.error : 0;
            });
            const SyncResult failed = Synchronize(domain, kMe, kAnyHost);
            EXPECT_FALSE(failed);
            EXPECT_EQ(failed.error, c.error);
        }
        fs::remove_all(file, error);
        // The path is cleared again before this save, so even the folder case then saves and
        // reports error 0.
        const SyncResult saved = Synchronize(domain, kMe, kAnyHost);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved.error, 0);
    }
}

TEST(PreferencesStore, KeysAndStringsWithNulAreRefused) {
    const std::string nul("a\0b", 3);
    // An embedded NUL is refused in a key and in a string value alike.
    EXPECT_FALSE(SetValue(nul, Value(true), "test.nul", kMe, kAnyHost));
    EXPECT_FALSE(SetValue("k", Value(nul), "test.nul", kMe, kAnyHost));
    // Nothing is stored under "k", so the refused value never went in.
    EXPECT_FALSE(CopyValue("k", "test.nul", kMe, kAnyHost));
}

} // namespace

namespace {

// A pipe in the preferences file's place reads as an empty domain at once.
TEST(PreferencesFile, APipeInItsPlaceIsNotWaitedFor) {
    TempDir dir("prefs-fifo");
    // The FIFO is made in a temporary configuration folder, away from the shared one the other
    // tests use.
    ScopedConfigHome home(dir.str());
    const std::string file = DomainFilePath("org.example.fifo", kMe);
    fs::create_directories(fs::path(file).parent_path());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    // With no writer, opening a FIFO to read could block for good. The test passes only if the
    // read returns and finds the domain empty.
    EXPECT_FALSE(CopyValue("key", "org.example.fifo", kMe, kAnyHost).has_value());
}

} // namespace
