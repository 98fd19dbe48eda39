// The FileSystem family and its file objects answered through a projector window's request
// dispatcher, on files in a temporary folder.

#include "foundation/ZR_SpecialFolders.h"
#include "tests/vistrobe/ApiRequests.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

// Fixture that gives each test an empty folder named work inside the base fixture's temporary
// folder, so listings there see only what the test made.
class ApiFileSystemTest : public ApiRequestTest {
protected:
    void SetUp() override {
        ApiRequestTest::SetUp();
        work = dir.path() / "work";
        fs::create_directory(work);
    }

    // Turns a name inside the work folder into the Base64 text that path arguments travel as.
    std::string P(const std::string& name) const { return B64((work / name).string()); }

    // A new file object's handle.
    std::string NewFile() {
        const auto answer = Request("FileSystem.File.new", {});
        const std::string prefix = "<number>";
        // A missing answer, or one not starting with a number tag, records a failure but still
        // returns "0", a handle that reaches no object, so the test keeps running and later rows
        // fail visibly.
        if (!answer || answer->rfind(prefix, 0) != 0) {
            ADD_FAILURE() << "no handle";
            return "0";
        }
        // Takes the text between the opening tag and the next '<': an answer of
        // <number>12</number> gives "12".
        return answer->substr(prefix.size(), answer->find('<', prefix.size()) - prefix.size());
    }

    fs::path work;
};

TEST_F(ApiFileSystemTest, SaveFileHexDigits) {
    struct Row {
        std::string digits;
        std::string bytes;
    };
    // The rows expect an odd digit count to gain a leading zero ("abc" gives 0A BC), characters
    // that are not hex digits to count as zero ("4g" gives 40, "zz10" gives 00 10), and case to be
    // ignored.
    const std::vector<Row> rows = {
        {"0A1", std::string("\x00\xA1", 2)},
        {"4g", "\x40"},
        {"fF", "\xFF"},
        {"abc", "\x0A\xBC"},
        {"", ""},
        {"7", "\x07"},
        {"zz10", std::string("\x00\x10", 2)},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Each row gets its own file name, since saving refuses to replace an existing file.
        const std::string name = "hex" + std::to_string(i) + ".bin";
        EXPECT_EQ(Request("FileSystem.saveFileHEX", {P(name), B64(rows[i].digits)}), "<true/>")
            << rows[i].digits;
        EXPECT_EQ(ReadFile(work / name), rows[i].bytes) << rows[i].digits;
    }
}

TEST_F(ApiFileSystemTest, SavingNeverReplacesAnExistingItem) {
    WriteFile(work / "old.txt", "keep me");
    fs::create_directory(work / "folder");
    const std::vector<RequestRow> rows = {
        {"FileSystem.saveFile", {P("new.txt"), B64("fresh text")}, "<true/>"},
        {"FileSystem.saveFile", {P("old.txt"), B64("other")}, "<false/>"},
        {"FileSystem.saveFileHEX", {P("old.txt"), B64("41")}, "<false/>"},
        {"FileSystem.saveFile", {P("folder"), B64("x")}, "<false/>"},
        {"FileSystem.saveFile", {P("missing/dir.txt"), B64("x")}, "<false/>"},
        {"FileSystem.saveFile", {P("empty.txt")}, "<true/>"},
        {"FileSystem.saveFile", {}, "<false/>"},
        {"FileSystem.getFileType", {P("new.txt")}, String("????")},
        {"FileSystem.getFileCreator", {P("new.txt")}, String("????")},
    };
    CheckRows(rows);
    EXPECT_EQ(ReadFile(work / "new.txt"), "fresh text");
    EXPECT_EQ(ReadFile(work / "old.txt"), "keep me");
    EXPECT_EQ(ReadFile(work / "empty.txt"), "");
    // The failed save into missing/dir.txt must not have created the folder on the way.
    EXPECT_FALSE(fs::exists(work / "missing"));
}

TEST_F(ApiFileSystemTest, ListingsOfFilesAndFolders) {
    fs::create_directory(work / "full");
    WriteFile(work / "full" / "a.txt", "a");
    fs::create_directory(work / "full" / "sub");
    fs::create_directory(work / "empty");
    // listFiles returns folders as well as files, while listFolders below returns only folders.
    const auto files = Request("FileSystem.listFiles", {P("full")});
    ASSERT_TRUE(files);
    // The order is the file system's.
    const std::string fileFirst = "<array><property id='0'><string>" + B64("a.txt") +
                                  "</string></property><property id='1'><string>" + B64("sub") +
                                  "</string></property></array>";
    const std::string folderFirst = "<array><property id='0'><string>" + B64("sub") +
                                    "</string></property><property id='1'><string>" + B64("a.txt") +
                                    "</string></property></array>";
    EXPECT_TRUE(*files == fileFirst || *files == folderFirst) << *files;
    // A missing folder and a request with no argument both answer an empty array rather than null.
    const std::vector<RequestRow> rows = {
        {"FileSystem.listFolders",
         {P("full")},
         "<array><property id='0'><string>" + B64("sub") + "</string></property></array>"},
        {"FileSystem.listFiles", {P("empty")}, "<array></array>"},
        {"FileSystem.listFolders", {P("empty")}, "<array></array>"},
        {"FileSystem.listFiles", {P("nowhere")}, "<array></array>"},
        {"FileSystem.listFiles", {}, "<array></array>"},
    };
    CheckRows(rows);
}

TEST_F(ApiFileSystemTest, SizesInEveryUnit) {
    // 1023 bytes stays below one KB, so KB floors to 0; 1572864 bytes is 1.5 × 1048576, giving
    // 1536 KB and 1.50 MB, so the units are powers of 1024.
    WriteFile(work / "k.bin", std::string(1023, 'k'));
    WriteFile(work / "m.bin", std::string(1572864, 'm'));
    // A sparse file beyond 32 bits.
    fs::resize_file((WriteFile(work / "big.bin", ""), work / "big.bin"), (uint64_t(5) << 30) + 7);
    const std::vector<RequestRow> rows = {
        {"FileSystem.getFileSizeBytes", {P("k.bin")}, "<number>1023</number>"},
        {"FileSystem.getFileSizeKBytes", {P("k.bin")}, "<number>0</number>"},
        {"FileSystem.getFileSizeMBytes", {P("k.bin")}, "<number>0.00</number>"},
        {"FileSystem.getFileSizeMBytes", {P("m.bin")}, "<number>1.50</number>"},
        {"FileSystem.getFileSizeKBytes", {P("m.bin")}, "<number>1536</number>"},
        {"FileSystem.getFileSizeBytes", {P("big.bin")}, "<number>5368709127</number>"},
        {"FileSystem.getFileSizeKBytes", {P("big.bin")}, "<number>5242880</number>"},
        {"FileSystem.getFileSizeGBytes", {P("big.bin")}, "<number>5.00</number>"},
        {"FileSystem.getFileSizeBytes", {P("missing")}, "<number>0</number>"},
        {"FileSystem.getFileSizeGBytes", {}, "<number>0.00</number>"},
    };
    CheckRows(rows);
}

TEST_F(ApiFileSystemTest, NamesTypesAndDates) {
    WriteFile(work / "doc.txt", "x");
    WriteFile(work / "taken.md", "taken");
    WriteFile(work / "plain", "p");
    // 2020-05-17 12:00:00 UTC, the same month in every zone.
    const timeval times[2] = {{1589716800, 0}, {1589716800, 0}};
    // Sets both access and modification time, so the modified date read back later is fixed.
    ASSERT_EQ(utimes((work / "plain").c_str(), times), 0);
    // A file without an extension answers an empty extension and type, and folderExists answers
    // true for doc.html although it is a plain file. A new extension or name that would climb out
    // of the folder is refused. Renaming onto the existing taken.md succeeds and replaces it.
    const std::vector<RequestRow> rows = {
        {"FileSystem.getFileExtension", {P("doc.txt")}, String("txt")},
        {"FileSystem.getFileExtension", {P("plain")}, String("")},
        {"FileSystem.getFileType", {P("plain")}, String("")},
        {"FileSystem.getFileType", {P("missing")}, String("")},
        {"FileSystem.getFileCreator", {}, String("")},
        {"FileSystem.setFileExtension", {P("doc.txt"), B64(".html")}, "<true/>"},
        {"FileSystem.fileExists", {P("doc.html")}, "<true/>"},
        {"FileSystem.fileExists", {P("doc.txt")}, "<false/>"},
        {"FileSystem.folderExists", {P("doc.html")}, "<true/>"},
        {"FileSystem.setFileExtension", {P("doc.html"), B64(".md/../../x")}, "<false/>"},
        {"FileSystem.renameFile", {P("doc.html"), B64("taken.md")}, "<true/>"},
        {"FileSystem.renameFile", {P("taken.md"), B64("../escaped")}, "<false/>"},
        {"FileSystem.renameFile", {P("taken.md"), B64("..")}, "<false/>"},
        {"FileSystem.renameFile", {P("taken.md")}, "<false/>"},
        {"FileSystem.getFileCreateDate", {P("missing")}, "<null/>"},
        {"FileSystem.getFileModifiedDate", {}, "<null/>"},
    };
    CheckRows(rows);
    // taken.md now holds the renamed doc's text, so the rename replaced the old file.
    EXPECT_EQ(ReadFile(work / "taken.md"), "x");
    EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
    const auto date = Request("FileSystem.getFileModifiedDate", {P("plain")});
    ASSERT_TRUE(date);
    // The month comes back zero-based: May is 4.
    EXPECT_EQ(date->rfind("<object><property id='year'><number>2020</number></property>"
                          "<property id='month'><number>4</number></property>",
                          0),
              0u)
        << *date;
    const auto created = Request("FileSystem.getFileCreateDate", {P("plain")});
    ASSERT_TRUE(created);
    // The creation date is only checked to begin like a date object; the test does not fix its
    // value.
    EXPECT_EQ(created->rfind("<object><property id='year'>", 0), 0u) << *created;
}

TEST_F(ApiFileSystemTest, FoldersCopiesMovesAndDeletes) {
    WriteFile(work / "f.txt", "f");
    fs::create_directories(work / "tree" / "inner");
    WriteFile(work / "tree" / "inner" / "g.txt", "g");
    // createFolder answers true for a folder that already exists but false where a file stands. A
    // second copyFile into the same folder answers false, and deleteFile answers true for a
    // missing path. deleteFolder with "false" refuses the non-empty tree and with "true" removes
    // it with its contents. An unknown request name gets no answer.
    const std::vector<RequestRow> rows = {
        {"FileSystem.createFolder", {P("made")}, "<true/>"},
        {"FileSystem.createFolder", {P("made")}, "<true/>"},
        {"FileSystem.createFolder", {P("f.txt")}, "<false/>"},
        {"FileSystem.copyFile", {P("f.txt"), P("made")}, "<true/>"},
        {"FileSystem.copyFile", {P("f.txt"), P("made")}, "<false/>"},
        {"FileSystem.copyFolder", {P("tree"), P("made")}, "<true/>"},
        {"FileSystem.moveFile", {P("f.txt"), P("tree")}, "<true/>"},
        {"FileSystem.createShortcut", {P("tree"), P("link")}, "<true/>"},
        {"FileSystem.deleteFile", {P("link")}, "<true/>"},
        {"FileSystem.deleteFile", {P("never")}, "<true/>"},
        {"FileSystem.deleteFolder", {P("tree"), B64("false")}, "<false/>"},
        {"FileSystem.deleteFolder", {P("tree"), B64("true")}, "<true/>"},
        {"FileSystem.copyFile", {}, "<false/>"},
        {"FileSystem.moveFile", {P("made")}, "<false/>"},
        {"FileSystem.unknown", {}, std::nullopt},
    };
    CheckRows(rows);
    // The copies landed inside made under their own names, while the move took f.txt into tree,
    // which the recursive delete then removed.
    EXPECT_EQ(ReadFile(work / "made" / "f.txt"), "f");
    EXPECT_EQ(ReadFile(work / "made" / "tree" / "inner" / "g.txt"), "g");
    EXPECT_FALSE(fs::exists(work / "tree"));
    EXPECT_FALSE(fs::exists(work / "f.txt"));
}

TEST_F(ApiFileSystemTest, SpecialFolders) {
    CZR_Path temp;
    // The expected temp path is made absolute so it can be compared with the answer text exactly.
    ZR_PathMakeAbsolute(temp, ZR_GetTempFolder());
    const std::vector<RequestRow> rows = {
        {"FileSystem.getSpecialFolder", {"temp"}, String(temp.text)},
        {"FileSystem.getSpecialFolder", {"startmenu"}, "<null/>"},
        {"FileSystem.getSpecialFolder", {"nonsense"}, "<null/>"},
        {"FileSystem.getSpecialFolder", {"TEMP"}, "<null/>"},
        {"FileSystem.getSpecialFolder", {}, "<null/>"},
    };
    CheckRows(rows);
    // These folders are only checked to answer some string, since their locations vary by machine.
    for (const char* word :
         {"desktop", "documents", "application_support", "preferences", "app_files", "library"}) {
        const auto answer = Request("FileSystem.getSpecialFolder", {word});
        ASSERT_TRUE(answer) << word;
        EXPECT_EQ(answer->rfind("<string>", 0), 0u) << word << ": " << *answer;
    }
}

TEST_F(ApiFileSystemTest, FileObjectReadsBytesSeeksAndEnds) {
    // The bytes are A, 0xFF and a NUL, then two text lines; getc on the NUL answers an empty
    // string, while end of file answers null.
    WriteFile(work / "data.bin", std::string("A\xFF\x00", 3) + "line one\nend");
    const std::string h = NewFile();
    // seek answers 0 on success and -1 on failure, and -2 from end lands on the 'n' of "end". The
    // unknown origin "END" acts as the beginning, so offset 1 reads 0xFF. That getc leaves the
    // position at 2, so 2 from cur reaches 4, the 'i' of "line". A negative absolute offset fails,
    // and a seek with no arguments goes to the start. An offset past 32 bits is accepted and tell
    // reports it, but getc there finds end of file.
    const std::vector<RequestRow> rows = {
        {"FileSystem.File.open", {h, P("data.bin"), B64("rb")}, "<true/>"},
        {"FileSystem.File.getc", {h}, String("A")},
        {"FileSystem.File.getc", {h}, String("\xFF")},
        {"FileSystem.File.getc", {h}, String("")},
        {"FileSystem.File.tell", {h}, "<number>3</number>"},
        {"FileSystem.File.gets", {h}, String("line one\n")},
        {"FileSystem.File.gets", {h}, String("end")},
        {"FileSystem.File.gets", {h}, "<null/>"},
        {"FileSystem.File.getc", {h}, "<null/>"},
        {"FileSystem.File.eof", {h}, "<true/>"},
        {"FileSystem.File.seek", {h, "-2", "end"}, "<number>0</number>"},
        {"FileSystem.File.getc", {h}, String("n")},
        {"FileSystem.File.eof", {h}, "<false/>"},
        // Only the lower-case words name an origin.
        {"FileSystem.File.seek", {h, "1", "END"}, "<number>0</number>"},
        {"FileSystem.File.getc", {h}, String("\xFF")},
        {"FileSystem.File.seek", {h, "2", "cur"}, "<number>0</number>"},
        {"FileSystem.File.getc", {h}, String("i")},
        {"FileSystem.File.seek", {h, "-1", "beg"}, "<number>-1</number>"},
        {"FileSystem.File.seek", {h}, "<number>0</number>"},
        {"FileSystem.File.getc", {h}, String("A")},
        {"FileSystem.File.seek", {h, "6000000000"}, "<number>0</number>"},
        {"FileSystem.File.tell", {h}, "<number>6000000000</number>"},
        {"FileSystem.File.getc", {h}, "<null/>"},
        {"FileSystem.File.rewind", {h}, std::nullopt},
        {"FileSystem.File.close", {h}, std::nullopt},
    };
    CheckRows(rows);
}

TEST_F(ApiFileSystemTest, ClosedNeverOpenedAndFailedObjectsAnswerFailure) {
    WriteFile(work / "data.txt", "abc");
    // Three objects reach three states: opened then closed, never opened, and opened in read mode
    // on a missing file.
    const std::string closed = NewFile();
    const std::string never = NewFile();
    const std::string failed = NewFile();
    ASSERT_EQ(Request("FileSystem.File.open", {closed, P("data.txt"), B64("r")}), "<true/>");
    ASSERT_EQ(Request("FileSystem.File.close", {closed}), std::nullopt);
    ASSERT_EQ(Request("FileSystem.File.open", {failed, P("missing.txt"), B64("r")}), "<false/>");
    // Each state must give the same failure answers: null reads, false writes, -1 for seek and
    // tell, eof true, and a close that still answers nothing.
    for (const std::string& h : {closed, never, failed}) {
        const std::vector<RequestRow> rows = {
            {"FileSystem.File.getc", {h}, "<null/>"},
            {"FileSystem.File.gets", {h}, "<null/>"},
            {"FileSystem.File.putc", {h, B64("x")}, "<false/>"},
            {"FileSystem.File.puts", {h, B64("xyz")}, "<false/>"},
            {"FileSystem.File.seek", {h, "0", "beg"}, "<number>-1</number>"},
            {"FileSystem.File.tell", {h}, "<number>-1</number>"},
            {"FileSystem.File.eof", {h}, "<true/>"},
            {"FileSystem.File.close", {h}, std::nullopt},
        };
        CheckRows(rows);
    }
    // The failed read-mode open must not have created the file.
    EXPECT_FALSE(fs::exists(work / "missing.txt"));
    // Unknown handles reach no object.
    for (const char* h : {"0", "-1", "99999", ""}) {
        EXPECT_EQ(Request("FileSystem.File.getc", {h}), std::nullopt) << h;
    }
    // A getc with no handle at all also gets no answer.
    EXPECT_EQ(Request("FileSystem.File.getc", {}), std::nullopt);
    // Modes other than the standard stream modes create nothing.
    EXPECT_EQ(Request("FileSystem.File.open", {never, P("odd.txt"), B64("W")}), "<false/>");
    // Leaving out the mode is refused too.
    EXPECT_EQ(Request("FileSystem.File.open", {never, P("odd.txt")}), "<false/>");
    EXPECT_FALSE(fs::exists(work / "odd.txt"));
}

// Opens the other ends of a FIFO when the test is still inside a call after a generous wait, so
// that an open or read that blocks fails the test instead of hanging it: a reader kept open lets
// writers through, and a writer that leaves a byte wakes a waiting open or read.
class FifoWatchdog {
public:
    explicit FifoWatchdog(fs::path fifo) : fifo_(std::move(fifo)) {
        // The thread waits in 10-second steps while done_ is unset; each timeout counts as a
        // blocked call, records a failure and pokes the FIFO again, so a call that stays blocked
        // keeps failing the test until it returns.
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_) {
                if (cv_.wait_for(lock, std::chrono::seconds(10)) == std::cv_status::timeout &&
                    !done_) {
                    ADD_FAILURE() << "a call on the FIFO blocked";
                    // The reader is opened once and kept until destruction, because a non-blocking
                    // write-only open of a FIFO fails while no reader exists.
                    if (reader_ < 0)
                        reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
                    const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0) {
                        (void)!write(writer, "x", 1);
                        close(writer);
                    }
                }
            }
        });
    }
    // done_ is set under the lock so the thread cannot miss it between its check and its wait;
    // reader_ is closed only after join, when the thread no longer touches it.
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
        if (reader_ >= 0)
            close(reader_);
    }

private:
    fs::path fifo_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    // Stays -1 unless a timeout opened a reader.
    int reader_ = -1;
    std::thread thread_;
};

TEST_F(ApiFileSystemTest, FileObjectsRefuseAFifoWithoutWaiting) {
    const fs::path fifo = work / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string h = NewFile();
    // The watchdog is made after the FIFO and handle exist and lives to the end of the test, so it
    // covers every open and getc below.
    FifoWatchdog watchdog(fifo);
    // Every mode, read or write, must answer false, and the object must then hold no stream, so
    // getc answers null.
    for (const char* mode : {"r", "rb", "r+", "w", "a", "a+"}) {
        EXPECT_EQ(Request("FileSystem.File.open", {h, P("pipe"), B64(mode)}), "<false/>") << mode;
        EXPECT_EQ(Request("FileSystem.File.getc", {h}), "<null/>") << mode;
    }
    // A device is no file either.
    EXPECT_EQ(Request("FileSystem.File.open", {h, B64("/dev/null"), B64("r")}), "<false/>");
    // The path must still be a FIFO, so no write mode replaced or removed it.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ApiFileSystemTest, FileObjectWritesAndReopens) {
    const std::string h = NewFile();
    const std::string other = NewFile();
    // Each new object gets its own handle.
    EXPECT_NE(h, other);
    // puts with no text and putc both answer nothing. Mode "a" appends after the closed writes,
    // and a second object can read the same file while h still holds it open.
    const std::vector<RequestRow> rows = {
        {"FileSystem.File.open", {h, P("out.txt"), B64("w")}, "<true/>"},
        {"FileSystem.File.puts", {h, B64("first\n")}, std::nullopt},
        {"FileSystem.File.putc", {h, B64("x")}, std::nullopt},
        {"FileSystem.File.puts", {h}, std::nullopt},
        {"FileSystem.File.close", {h}, std::nullopt},
        {"FileSystem.getFileType", {P("out.txt")}, String("????")},
        {"FileSystem.File.open", {h, P("out.txt"), B64("a")}, "<true/>"},
        {"FileSystem.File.puts", {h, B64("more")}, std::nullopt},
        {"FileSystem.File.open", {other, P("out.txt"), B64("r")}, "<true/>"},
        {"FileSystem.File.gets", {other}, String("first\n")},
        // Opening again closes the stream held before.
        {"FileSystem.File.open", {h, P("out.txt"), B64("r")}, "<true/>"},
        {"FileSystem.File.puts", {h, B64("no")}, "<false/>"},
        {"FileSystem.File.gets", {h}, String("first\n")},
        {"FileSystem.File.gets", {h}, String("xmore")},
    };
    CheckRows(rows);
    EXPECT_EQ(ReadFile(work / "out.txt"), "first\nxmore");
}

TEST_F(ApiFileSystemTest, FailedWritesAnswerFalseAndKeepTheOldFile) {
    WriteFile(work / "old.txt", "old contents");
    const std::string h = NewFile();
    // 2 MiB of text, twice the limit set below.
    const std::string big(2 << 20, 'b');
    const std::string bigArg = B64(big);
    ASSERT_EQ(Request("FileSystem.File.open", {h, P("old.txt"), B64("a")}), "<true/>");
    {
        // The limit lasts only for this block; the close and reads after it run outside it.
        const zr::test::FileSizeLimit limit(1 << 20);
        EXPECT_EQ(Request("FileSystem.File.puts", {h, bigArg}), "<false/>");
        EXPECT_EQ(Request("FileSystem.saveFile", {P("new.txt"), bigArg}), "<false/>");
        // 3 << 20 hex digits make 1.5 MiB of bytes, over the limit.
        EXPECT_EQ(Request("FileSystem.saveFileHEX", {P("new.bin"), B64(std::string(3 << 20, 'a'))}),
                  "<false/>");
    }
    EXPECT_EQ(Request("FileSystem.File.close", {h}), std::nullopt);
    // Only the first 12 bytes are compared: the failed append may have added part of its text, but
    // the old contents must stay in front.
    EXPECT_EQ(ReadFile(work / "old.txt").substr(0, 12), "old contents");
    EXPECT_FALSE(fs::exists(work / "new.txt"));
    EXPECT_FALSE(fs::exists(work / "new.bin"));
    // No temporary file is left behind either.
    EXPECT_EQ(Request("FileSystem.listFiles", {B64(work.string())}),
              "<array><property id='0'><string>" + B64("old.txt") + "</string></property></array>");
}
