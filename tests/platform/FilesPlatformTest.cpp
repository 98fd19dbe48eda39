/*
 * Tests the FSRef-based file calls against a real POSIX folder: references, catalog information,
 * forks, iterators, links, renames and moves. It also covers the atomic save functions, the
 * conversions between errno values and OSErr statuses, ReadUpTo, date and name conversions, and
 * launching programs. Most tests use FileManagerTest, whose TempDir member dir holds the folder
 * each test works in and whose ref helper turns a path into an FSRef. ZR_ScopedFileFault injects
 * errno failures into file operations for as long as it lives. The file also defines umask itself
 * and counts its calls in g_umaskCalls, so one test can check that saving never changes the
 * process-wide mask.
 */
#include "platform/files/FileManager.h"
#include "platform/files/Launch.h"
#include "platform/files/RegularFile.h"

#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

namespace {

class FileManagerTest : public testing::Test {
protected:
    // The lookup is checked as an expectation, so a failed lookup marks the test failed but still
    // returns the zeroed FSRef and the test goes on.
    FSRef ref(const fs::path& p) {
        FSRef r{};
        EXPECT_EQ(FSPathMakeRef(p.c_str(), &r, nullptr), noErr) << p;
        return r;
    }
    std::string path(const fs::path& p) const { return p.string(); }

    TempDir dir;
};

TEST_F(FileManagerTest, PathAndReferenceRoundTrip) {
    writeFile(dir.path() / "a.txt", "x");
    FSRef r{};
    Boolean isDir = true;
    // The doubled slash is accepted, the reported path is the normalized one, and isDir is set to
    // false for a file.
    ASSERT_EQ(FSPathMakeRef((dir.str() + "//a.txt").c_str(), &r, &isDir), noErr);
    EXPECT_FALSE(isDir);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&r), path(dir.path() / "a.txt"));
    EXPECT_EQ(ZR_FSRefGetName(&r), "a.txt");

    FSRef folder{};
    // A trailing slash on a folder path is also dropped from the reported path.
    ASSERT_EQ(FSPathMakeRef((dir.str() + "/").c_str(), &folder, &isDir), noErr);
    EXPECT_TRUE(isDir);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&folder), dir.str());

    char buffer[8];
    // The full path does not fit in 8 bytes, so making the path reports errFSNameTooLong.
    EXPECT_EQ(FSRefMakePath(&r, buffer, sizeof(buffer)), errFSNameTooLong);
}

TEST_F(FileManagerTest, PathsThatCannotBeUsedFailCleanly) {
    FSRef r{};
    // Only absolute paths are accepted: a relative or empty path is paramErr. A missing leaf or a
    // missing intermediate folder is fnfErr.
    EXPECT_EQ(FSPathMakeRef("relative/name", &r, nullptr), paramErr);
    EXPECT_EQ(FSPathMakeRef("", &r, nullptr), paramErr);
    EXPECT_EQ(FSPathMakeRef((dir.str() + "/missing").c_str(), &r, nullptr), fnfErr);
    EXPECT_EQ(FSPathMakeRef((dir.str() + "/no/such/item").c_str(), &r, nullptr), fnfErr);
    // A 300-character component is refused as a bad name, even though no such item exists to be
    // missing.
    EXPECT_EQ(FSPathMakeRef((dir.str() + "/" + std::string(300, 'n')).c_str(), &r, nullptr),
              bdNamErr);
    // An all-zero FSRef counts as null, has no path and cannot be deleted.
    FSRef zero{};
    EXPECT_TRUE(ZR_FSRefIsNull(&zero));
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&zero), "");
    EXPECT_EQ(FSDeleteObject(&zero), errFSBadFSRef);
}

TEST_F(FileManagerTest, LinkAtTheLeafIsAnItemOfItsOwn) {
    writeFile(dir.path() / "target.txt", "t");
    fs::create_symlink(dir.path() / "target.txt", dir.path() / "link");
    // The symbolic link is looked up as itself, not its target, and reports as an alias that is
    // not a folder.
    FSRef link = ref(dir.path() / "link");
    Boolean alias = false, folder = true;
    ASSERT_EQ(FSIsAliasFile(&link, &alias, &folder), noErr);
    EXPECT_TRUE(alias);
    EXPECT_FALSE(folder);

    FSRef resolved = link;
    Boolean wasAliased = false;
    // resolved starts as a copy of link and is rewritten in place to name the target. link still
    // names the link, so deleting it leaves the target file.
    ASSERT_EQ(FSResolveAliasFile(&resolved, true, &folder, &wasAliased), noErr);
    EXPECT_TRUE(wasAliased);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&resolved), path(dir.path() / "target.txt"));

    ASSERT_EQ(FSDeleteObject(&link), noErr);
    EXPECT_TRUE(fs::exists(dir.path() / "target.txt"));
}

TEST_F(FileManagerTest, ReferenceFollowsRenameAndMoveButNotReplacement) {
    fs::create_directories(dir.path() / "f/sub");
    writeFile(dir.path() / "f/sub/inner.txt", "i");
    fs::create_directory(dir.path() / "dest");
    FSRef folder = ref(dir.path() / "f");
    FSRef inner = ref(dir.path() / "f/sub/inner.txt");

    FSRef renamed{};
    // The reference keeps naming the same folder after the rename. inner, never touched, now
    // reports its path under g.
    ASSERT_EQ(ZR_FSRenameUTF8(&folder, "g", &renamed), noErr);
    EXPECT_EQ(FSCompareFSRefs(&folder, &renamed), noErr);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&folder), path(dir.path() / "g"));
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&inner), path(dir.path() / "g/sub/inner.txt"));

    FSRef dest = ref(dir.path() / "dest");
    // A move is followed the same way, so inner's path is now under dest.
    ASSERT_EQ(FSMoveObject(&folder, &dest, nullptr), noErr);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&inner), path(dir.path() / "dest/g/sub/inner.txt"));

    // The same name holding a new object is not the old reference's object.
    fs::remove(dir.path() / "dest/g/sub/inner.txt");
    writeFile(dir.path() / "dest/g/sub/inner.txt", "new");
    // After the file is replaced, inner no longer resolves: it reports no path, and deleting
    // through it gives fnfErr.
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&inner), "");
    EXPECT_EQ(FSDeleteObject(&inner), fnfErr);
}

TEST_F(FileManagerTest, CreateWithCatalogInformation) {
    FSRef folder = ref(dir.path());
    FSCatalogInfo info{};
    info.finderInfo.fileType = ZR_FourCC('T', 'E', 'X', 'T');
    info.finderInfo.fileCreator = ZR_FourCC('Z', 'R', 'a', 'b');
    info.finderInfo.finderFlags = kIsInvisible;
    FSRef file{};
    ASSERT_EQ(ZR_FSCreateFileUTF8(&folder, "note.txt", kFSCatInfoFinderInfo, &info, &file), noErr);

    // One read with kFSCatInfoGettableInfo returns the Finder info set at creation along with the
    // flags, the data size, the name and the parent.
    FSCatalogInfo read{};
    HFSUniStr255 name{};
    FSRef parent{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoGettableInfo, &read, &name, nullptr, &parent),
              noErr);
    EXPECT_EQ(read.finderInfo.fileType, ZR_FourCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(read.finderInfo.fileCreator, ZR_FourCC('Z', 'R', 'a', 'b'));
    EXPECT_EQ(read.finderInfo.finderFlags, kIsInvisible);
    EXPECT_EQ(read.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(read.dataLogicalSize, 0u);
    // "note.txt" is 8 UTF-16 units long.
    EXPECT_EQ(name.length, 8);
    EXPECT_EQ(FSCompareFSRefs(&parent, &folder), noErr);
    // The file's parentDirID must equal the folder's own nodeID, which this lambda reads in a
    // second call.
    EXPECT_EQ(read.parentDirID, [&] {
        FSCatalogInfo f{};
        EXPECT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoNodeID, &f, nullptr, nullptr, nullptr),
                  noErr);
        return f.nodeID;
    }());

    // An existing name is refused whether a file or a folder is asked for.
    EXPECT_EQ(ZR_FSCreateFileUTF8(&folder, "note.txt", 0, nullptr, nullptr), dupFNErr);
    EXPECT_EQ(ZR_FSCreateDirectoryUTF8(&folder, "note.txt", 0, nullptr, nullptr), dupFNErr);
    // An empty name, ".", ".." and a name containing '/' are all bad names.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_EQ(ZR_FSCreateFileUTF8(&folder, bad, 0, nullptr, nullptr), bdNamErr) << bad;
    }
    // A file cannot be the parent of a new item.
    EXPECT_EQ(ZR_FSCreateFileUTF8(&file, "child", 0, nullptr, nullptr), dirNFErr);
}

TEST_F(FileManagerTest, RootHasNoParent) {
    FSRef root = ref("/");
    FSRef parent{};
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&root, kFSCatInfoNodeID | kFSCatInfoParentDirID, &info, nullptr,
                               nullptr, &parent),
              noErr);
    // The root reports the fixed IDs fsRtDirID and fsRtParID, and its parent reference stays null.
    EXPECT_EQ(info.nodeID, static_cast<UInt32>(fsRtDirID));
    EXPECT_EQ(info.parentDirID, static_cast<UInt32>(fsRtParID));
    EXPECT_TRUE(ZR_FSRefIsNull(&parent));
}

TEST_F(FileManagerTest, DeleteRenameAndMoveNeverReplace) {
    fs::create_directories(dir.path() / "full");
    writeFile(dir.path() / "full/x", "x");
    writeFile(dir.path() / "a.txt", "a");
    writeFile(dir.path() / "b.txt", "b");
    FSRef full = ref(dir.path() / "full");
    // A folder that still holds an item is not deleted; ENOTEMPTY reaches the caller as fBsyErr.
    EXPECT_EQ(FSDeleteObject(&full), fBsyErr);

    FSRef a = ref(dir.path() / "a.txt");
    // Neither rename nor move overwrites an item of the same name. Each fails with dupFNErr and
    // leaves the existing content unchanged.
    EXPECT_EQ(ZR_FSRenameUTF8(&a, "b.txt", nullptr), dupFNErr);
    EXPECT_EQ(readFile(dir.path() / "b.txt"), "b");
    writeFile(dir.path() / "full/a.txt", "other");
    EXPECT_EQ(FSMoveObject(&a, &full, nullptr), dupFNErr);
    EXPECT_EQ(readFile(dir.path() / "full/a.txt"), "other");

    // Only the replacing rename overwrites: b.txt now holds a's data and a.txt is gone.
    ASSERT_EQ(ZR_FSRenameReplacing(&a, "b.txt", true, nullptr), noErr);
    EXPECT_EQ(readFile(dir.path() / "b.txt"), "a");
    EXPECT_FALSE(fs::exists(dir.path() / "a.txt"));

    FSRef self = ref(dir.path() / "full");
    FSRef inner{};
    ASSERT_EQ(ZR_FSCreateDirectoryUTF8(&self, "inner", 0, nullptr, &inner), noErr);
    // Moving a folder into a folder inside itself is refused with badMovErr.
    EXPECT_EQ(FSMoveObject(&self, &inner, nullptr), badMovErr);
}

TEST_F(FileManagerTest, LockedItemsRefuseChange) {
    writeFile(dir.path() / "locked.txt", "keep");
    FSRef file = ref(dir.path() / "locked.txt");
    FSCatalogInfo info{};
    // Setting kFSNodeLockedMask locks the file, so deleting, renaming, opening for writing and an
    // atomic save are all refused.
    info.nodeFlags = kFSNodeLockedMask;
    ASSERT_EQ(FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info), noErr);
    EXPECT_EQ(FSDeleteObject(&file), fLckdErr);
    EXPECT_EQ(ZR_FSRenameUTF8(&file, "other", nullptr), fLckdErr);
    SInt16 fork = 0;
    // Opening a locked file for writing is refused with permErr rather than fLckdErr.
    EXPECT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &fork), permErr);
    EXPECT_EQ(
        ZR_FSWriteFileAtomically(path(dir.path() / "locked.txt").c_str(), "new", 3, 0, 0, true),
        fLckdErr);
    FSCatalogInfo read{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoNodeFlags, &read, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(read.nodeFlags & kFSNodeLockedMask, kFSNodeLockedMask);

    // Clearing the flag unlocks the file again, so the delete succeeds.
    info.nodeFlags = 0;
    ASSERT_EQ(FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info), noErr);
    EXPECT_EQ(FSDeleteObject(&file), noErr);
}

TEST_F(FileManagerTest, IteratorListsInNameOrderAndToleratesDeletion) {
    // The names include a hidden one and differ in case to show the order. By byte order ".hidden"
    // comes first, then "A", then the lowercase names.
    for (const char* name : {"b", "A", ".hidden", "c"}) {
        writeFile(dir.path() / name, name);
    }
    fs::create_directory(dir.path() / "d");
    FSRef folder = ref(dir.path());
    FSIterator it = nullptr;
    ASSERT_EQ(FSOpenIterator(&folder, kFSIterateFlat, &it), noErr);
    std::vector<std::string> seen;
    FSCatalogInfo infos[2];
    FSRef refs[2];
    HFSUniStr255 names[2];
    ItemCount count = 0;
    OSErr err;
    // Each call asks for one item, so each pass handles a single entry until errFSNoMoreItems ends
    // the loop.
    while ((err = FSGetCatalogInfoBulk(it, 1, &count, nullptr, kFSCatInfoNodeFlags, infos, refs,
                                       nullptr, names)) == noErr) {
        for (ItemCount i = 0; i < count; ++i) {
            std::string name;
            ASSERT_TRUE(ZR_UniNameToUTF8(names[i].length, names[i].unicode, name));
            // ZR_FSIteratorName gives the name of item i in the last batch, and it must match the
            // converted HFS name.
            EXPECT_EQ(name, ZR_FSIteratorName(it, i));
            seen.push_back(name);
            // "c" is deleted after "b" is returned. The iterator then skips it without an error,
            // so seen ends with "d".
            if (name == "b") {
                fs::remove(dir.path() / "c");
            }
            if (name == "d") {
                EXPECT_TRUE(infos[i].nodeFlags & kFSNodeIsDirectoryMask);
            }
        }
    }
    EXPECT_EQ(err, errFSNoMoreItems);
    EXPECT_EQ(FSCloseIterator(it), noErr);
    EXPECT_EQ(seen, (std::vector<std::string>{".hidden", "A", "b", "d"}));

    FSRef file = ref(dir.path() / "b");
    // An iterator can only be opened on a folder.
    EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &it), errFSNotAFolder);
}

TEST_F(FileManagerTest, ForksReadWriteAndResourceFork) {
    FSRef folder = ref(dir.path());
    FSRef file{};
    ASSERT_EQ(ZR_FSCreateFileUTF8(&folder, "f.bin", 0, nullptr, &file), noErr);
    SInt16 fork = 0;
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &fork), noErr);
    // fsAtMark continues from the fork's current position, which the first write left at 5. The
    // fork then holds "hello world", 11 bytes.
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 5, "hello", nullptr), noErr);
    ASSERT_EQ(FSWriteFork(fork, fsAtMark, 0, 6, " world", nullptr), noErr);
    SInt64 size = 0;
    ASSERT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 11);
    char buffer[32] = {};
    ByteCount got = 0;
    // Asking for 20 bytes from offset 6 returns the 5 that exist, together with eofErr.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 6, 20, buffer, &got), eofErr);
    EXPECT_EQ(std::string(buffer, got), "world");
    // Setting the size to 4 truncates the data fork to "hell".
    ASSERT_EQ(FSSetForkSize(fork, fsFromStart, 4), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    // Once closed, the fork number is no longer valid.
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
    EXPECT_EQ(readFile(dir.path() / "f.bin"), "hell");

    HFSUniStr255 rsrc{};
    // FSGetResourceForkName supplies the resource fork's name. Creating that fork a second time
    // reports errFSForkExists. Creating the data fork, named by a zero-length name, succeeds even
    // though it exists.
    ASSERT_EQ(FSGetResourceForkName(&rsrc), noErr);
    ASSERT_EQ(FSCreateFork(&file, rsrc.length, rsrc.unicode), noErr);
    EXPECT_EQ(FSCreateFork(&file, rsrc.length, rsrc.unicode), errFSForkExists);
    EXPECT_EQ(FSCreateFork(&file, 0, nullptr), noErr);
    ASSERT_EQ(FSOpenFork(&file, rsrc.length, rsrc.unicode, fsWrPerm, &fork), noErr);
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 4, "RSRC", nullptr), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);

    SInt32 at = 0;
    HFSUniStr255 forkName{};
    std::vector<SInt64> sizes;
    // FSIterateForks advances at on each call and stops with an error after the last fork. Both
    // forks hold 4 bytes here.
    while (FSIterateForks(&file, &at, &forkName, &size, nullptr) == noErr) {
        sizes.push_back(size);
    }
    EXPECT_EQ(sizes, (std::vector<SInt64>{4, 4}));
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoRsrcSizes | kFSCatInfoDataSizes, &info, nullptr,
                               nullptr, nullptr),
              noErr);
    EXPECT_EQ(info.rsrcLogicalSize, 4u);
    EXPECT_EQ(info.dataLogicalSize, 4u);
}

TEST_F(FileManagerTest, OnlyRegularFilesHaveADataFork) {
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "pipe", dir.path() / "link");
    fs::create_directory(dir.path() / "folder");
    // A FIFO, a link to that FIFO and a folder are all refused, since only a regular file has a
    // data fork.
    for (const char* name : {"pipe", "link", "folder"}) {
        FSRef item = ref(dir.path() / name);
        SInt16 fork = 0;
        EXPECT_EQ(FSOpenFork(&item, 0, nullptr, fsRdPerm, &fork), notAFileErr) << name;
    }
}

TEST_F(FileManagerTest, CopyForkDataKernelAndBuffered) {
    // Each byte is i * 7 cut to a char, so a byte copied to the wrong place shows up. With a
    // 4096-byte buffer the 300000 bytes are 73 full buffers and a final 992 bytes.
    std::string content(300000, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    writeFile(dir.path() / "src", content);
    FSRef folder = ref(dir.path());
    FSRef src = ref(dir.path() / "src");
    FSRef dst{};
    ASSERT_EQ(ZR_FSCreateFileUTF8(&folder, "dst", 0, nullptr, &dst), noErr);
    SInt16 in = 0, out = 0;
    ASSERT_EQ(FSOpenFork(&src, 0, nullptr, fsRdPerm, &in), noErr);
    ASSERT_EQ(FSOpenFork(&dst, 0, nullptr, fsWrPerm, &out), noErr);
    std::vector<char> buffer(4096);
    ASSERT_EQ(ZR_FSCopyForkData(in, out, content.size(), buffer.data(), buffer.size()), noErr);
    EXPECT_EQ(FSCloseFork(in), noErr);
    EXPECT_EQ(FSCloseFork(out), noErr);
    EXPECT_EQ(readFile(dir.path() / "dst"), content);
}

TEST_F(FileManagerTest, AtomicWriteKeepsTheOldFileOnFailure) {
    const std::string target = path(dir.path() / "save.xml");
    // The first save, with replace false, creates the file with the given type and creator. A
    // second save with replace false then fails with dupFNErr and leaves "one" in place.
    ASSERT_EQ(ZR_FSWriteFileAtomically(target.c_str(), "one", 3, ZR_FourCC('T', 'E', 'X', 'T'),
                                       ZR_FourCC('Z', 'R', 'Z', 'R'), false),
              noErr);
    EXPECT_EQ(ZR_FSWriteFileAtomically(target.c_str(), "two", 3, 0, 0, false), dupFNErr);
    EXPECT_EQ(readFile(target), "one");
    FSRef file = ref(target);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(info.finderInfo.fileType, ZR_FourCC('T', 'E', 'X', 'T'));
    {
        // While fault lives, every write fails with ENOSPC, which reaches the caller as dskFulErr.
        // The old content survives.
        ZR_ScopedFileFault fault(
            [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Write ? ENOSPC : 0; });
        EXPECT_EQ(ZR_FSWriteFileAtomically(target.c_str(), "three", 5, 0, 0, true), dskFulErr);
    }
    EXPECT_EQ(readFile(target), "one");
    ASSERT_EQ(ZR_FSWriteFileAtomically(target.c_str(), "four", 4, 0, 0, true), noErr);
    EXPECT_EQ(readFile(target), "four");
    // Only save.xml may remain in the folder, so neither the failed save nor the finished one
    // leaves a temporary file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
    fs::create_directory(dir.path() / "folder");
    // A folder at the target path is refused with notAFileErr.
    EXPECT_EQ(ZR_FSWriteFileAtomically(path(dir.path() / "folder").c_str(), "x", 1, 0, 0, true),
              notAFileErr);
}

// The streaming save: the bytes land in the temporary file as they are written, the path changes
// only at the commit, and a writer abandoned or failed on the way leaves no file behind.
TEST_F(FileManagerTest, AtomicWriterStreamsIntoTheTemporaryFile) {
    const std::string target = path(dir.path() / "movie.swf");
    writeFile(target, "old");
    // Lists every entry except the target, which leaves only the writers' temporary files.
    const auto temporaryFiles = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path() != fs::path(target)) {
                found.push_back(e.path());
            }
        }
        return found;
    };
    {
        ZR_FSAtomicWriter writer;
        // Open with replace true on an existing target succeeds, and the type code is kept for the
        // file made at the commit.
        ASSERT_EQ(writer.Open(target.c_str(), ZR_FourCC('S', 'W', 'F', 'L'), 0, true), noErr);
        ASSERT_EQ(writer.Write("first ", 6), noErr);
        ASSERT_EQ(temporaryFiles().size(), 1u);
        EXPECT_EQ(readFile(temporaryFiles()[0]), "first ") << "written as it comes";
        ASSERT_EQ(writer.Write("second", 6), noErr);
        EXPECT_EQ(readFile(target), "old");
        ASSERT_EQ(writer.Commit(), noErr);
        EXPECT_EQ(writer.Write("late", 4), paramErr) << "a committed save takes nothing more";
    }
    EXPECT_EQ(readFile(target), "first second");
    EXPECT_TRUE(temporaryFiles().empty());
    {
        ZR_FSAtomicWriter abandoned;
        ASSERT_EQ(abandoned.Open(target.c_str(), 0, 0, true), noErr);
        ASSERT_EQ(abandoned.Write("lost", 4), noErr);
    }
    EXPECT_EQ(readFile(target), "first second");
    EXPECT_TRUE(temporaryFiles().empty()) << "an abandoned save removes its file";
    {
        ZR_FSAtomicWriter failing;
        ASSERT_EQ(failing.Open(target.c_str(), 0, 0, true), noErr);
        ASSERT_EQ(failing.Write("one", 3), noErr);
        {
            ZR_ScopedFileFault fault([](ZR_FileOp op, const std::string&) {
                return op == ZR_FileOp::Write ? ENOSPC : 0;
            });
            EXPECT_EQ(failing.Write("two", 3), dskFulErr);
        }
        EXPECT_EQ(failing.Write("three", 5), dskFulErr) << "the first failure sticks";
        EXPECT_EQ(failing.Commit(), dskFulErr);
        EXPECT_TRUE(temporaryFiles().empty()) << "a failed commit removes the file at once";
    }
    EXPECT_EQ(readFile(target), "first second");

    ZR_FSAtomicWriter refused;
    // Open without replace on an existing target fails. The same status is then returned by every
    // later Write and Commit.
    EXPECT_EQ(refused.Open(target.c_str(), 0, 0, false), dupFNErr);
    EXPECT_EQ(refused.Write("x", 1), dupFNErr);
    EXPECT_EQ(refused.Commit(), dupFNErr);
    ZR_FSAtomicWriter unopened;
    // A writer that was never opened refuses writes with paramErr.
    EXPECT_EQ(unopened.Write("x", 1), paramErr);
    EXPECT_EQ(readFile(target), "first second");
    EXPECT_TRUE(temporaryFiles().empty());
}

// Seeking lets a header be filled in after its data; a bad position fails the save.
TEST_F(FileManagerTest, AtomicWriterSeeksToPatchEarlierBytes) {
    const std::string target = path(dir.path() / "movie.avi");
    {
        ZR_FSAtomicWriter writer;
        ASSERT_EQ(writer.Open(target.c_str(), 0, 0, false), noErr);
        // The 14 bytes are written first. Seeking to 5 overwrites the four '?' in place, and
        // seeking to 14, the current end, appends after the data.
        ASSERT_EQ(writer.Write("size=????;data", 14), noErr);
        ASSERT_EQ(writer.Seek(5), noErr);
        ASSERT_EQ(writer.Write("0004", 4), noErr);
        ASSERT_EQ(writer.Seek(14), noErr);
        ASSERT_EQ(writer.Write("+", 1), noErr);
        ASSERT_EQ(writer.Commit(), noErr);
    }
    EXPECT_EQ(readFile(target), "size=0004;data+");
    {
        ZR_FSAtomicWriter writer;
        ASSERT_EQ(writer.Open(target.c_str(), 0, 0, true), noErr);
        // A negative position fails, and every later call returns the same failure, so the target
        // keeps its earlier content.
        EXPECT_EQ(writer.Seek(-1), paramErr);
        EXPECT_EQ(writer.Write("x", 1), paramErr) << "the failure sticks";
        EXPECT_EQ(writer.Commit(), paramErr);
    }
    EXPECT_EQ(readFile(target), "size=0004;data+");
    ZR_FSAtomicWriter unopened;
    EXPECT_EQ(unopened.Seek(0), paramErr);
}

// A file of many megabytes, sent to the disk in stretches while it is written, comes out whole,
// and a seek back into a stretch already sent still patches it.
TEST_F(FileManagerTest, AtomicWriterLargeFileIsWholeAfterSeekingBack) {
    const std::string target = path(dir.path() / "large.bin");
    std::string expected;
    ZR_FSAtomicWriter writer;
    ASSERT_EQ(writer.Open(target.c_str(), 0, 0, false), noErr);
    for (int i = 0; i < 20; ++i) {
        // Each part is 1 MiB plus 3 bytes, so the 20 parts total 20,971,580 bytes, and the part
        // ends do not fall on power-of-two boundaries.
        const std::string part((size_t(1) << 20) + 3, char('a' + i));
        ASSERT_EQ(writer.Write(part.data(), part.size()), noErr);
        expected += part;
    }
    // Seeking back to 7 patches bytes written long before. Seeking to the total size then
    // continues at the end.
    ASSERT_EQ(writer.Seek(7), noErr);
    ASSERT_EQ(writer.Write("HEAD", 4), noErr);
    expected.replace(7, 4, "HEAD");
    ASSERT_EQ(writer.Seek(int64_t(expected.size())), noErr);
    ASSERT_EQ(writer.Write("tail", 4), noErr);
    expected += "tail";
    ASSERT_EQ(writer.Commit(), noErr);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both multi-megabyte
    // strings.
    EXPECT_TRUE(readFile(target) == expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

// Every change of the process-wide file mode mask in this program is counted here (this
// definition stands in for the C library's), so a test can tell that saving makes none: while
// the mask is changed, files that other threads make get the wrong modes.
std::atomic<int> g_umaskCalls{0};

} // namespace

// The mask is set through syscall rather than through a library umask, so this definition does not
// call itself while it counts.
extern "C" mode_t umask(mode_t mask) noexcept {
    ++g_umaskCalls;
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

// Restores the file mode mask when it goes.
class ScopedUmask {
public:
    // Sets the mask and keeps the previous value for the destructor to restore. Copying is deleted
    // so the restore happens once.
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

TEST_F(FileManagerTest, AtomicWriteModesComeFromTheMaskWhichItNeverChanges) {
    ScopedUmask mask(027);
    // callsBefore is read after ScopedUmask has made its own call, so only calls made during the
    // saves count. The destructor's restore comes after the check.
    const int callsBefore = g_umaskCalls;
    const std::string fresh = path(dir.path() / "fresh.txt");
    ASSERT_EQ(ZR_FSWriteFileAtomically(fresh.c_str(), "a", 1, 0, 0, false), noErr);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // With mask 027, a new file's mode 0666 loses the 027 bits and becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a new file gets the mode any new file gets";
    ASSERT_EQ(chmod(fresh.c_str(), 0604), 0);
    // Replacing keeps the 0604 set by chmod, although a fresh file under mask 027 would get 0640.
    ASSERT_EQ(ZR_FSWriteFileAtomically(fresh.c_str(), "b", 1, 0, 0, true), noErr);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << "a replaced file keeps its mode";
    EXPECT_EQ(g_umaskCalls, callsBefore) << "the mask was changed while saving";
}

TEST_F(FileManagerTest, LaunchFindsProgramsByPathOrInThePathList) {
    writeFile(dir.path() / "not-executable", "#!/bin/sh\n");
    writeFile(dir.path() / "tool", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod((dir.path() / "tool").c_str(), 0700), 0);
    // A bare name such as "true" is found in the path list, and a name with a slash is used as
    // given. A missing or non-executable program is fnfErr, and an empty name or an empty argument
    // list is paramErr. A positive pid comes back only on success.
    const struct {
        std::vector<std::string> argv;
        OSErr status;
    } cases[] = {
        {{"true"}, noErr},
        {{path(dir.path() / "tool"), "argument"}, noErr},
        {{"zr-no-such-program"}, fnfErr},
        {{path(dir.path() / "missing")}, fnfErr},
        {{path(dir.path() / "not-executable")}, fnfErr},
        {{""}, paramErr},
        {{}, paramErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "(none)" : c.argv[0]);
        int pid = -1;
        EXPECT_EQ(ZR_LaunchDetached(c.argv, &pid), c.status);
        EXPECT_EQ(pid > 0, c.status == noErr);
    }
}

TEST(FileErrorsTest, ErrnoTable) {
    const struct {
        int err;
        OSErr status;
    } cases[] = {{0, noErr},          {ENOENT, fnfErr},  {EEXIST, dupFNErr}, {ENOTEMPTY, fBsyErr},
                 {ENOTDIR, dirNFErr}, {EACCES, permErr}, {EROFS, wPrErr},    {ENOSPC, dskFulErr},
                 {EXDEV, diffVolErr}, {EIO, ioErr},      {EINVAL, paramErr}, {12345, ioErr}};
    // An errno with no entry in the table, such as 12345, falls back to ioErr.
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_OSErrFromErrno(c.err), c.status) << c.err;
    }
}

// Back from a status to an errno value that gives it, to say why in words.
TEST(FileErrorsTest, StatusToErrno) {
    const struct {
        OSErr status;
        int err;
    } cases[] = {{noErr, 0},        {fnfErr, ENOENT},   {dskFulErr, ENOSPC},
                 {permErr, EACCES}, {wPrErr, EROFS},    {notAFileErr, EISDIR},
                 {ioErr, EIO},      {paramErr, EINVAL}, {memFullErr, ENOMEM},
                 {fLckdErr, EIO}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_ErrnoFromOSErr(c.status), c.err) << c.status;
        // Several statuses map to EIO, and EIO maps back only to ioErr, so the reverse check is
        // skipped for the others, here fLckdErr.
        if (c.err != EIO || c.status == ioErr) {
            EXPECT_EQ(ZR_OSErrFromErrno(c.err), c.status) << c.status;
        }
    }
}

// The reason a failure is shown with is the system's own, also where errno values share a
// status; a status no errno of this thread gave falls back to the table.
TEST(FileErrorsTest, TheReasonIsTheErrnoBehindTheStatus) {
    const struct {
        const char* name;
        int failed;  // the errno the failing call met
        OSErr shown; // the status the message is made from
        int reason;
    } cases[] = {
        {"an immutable folder", EPERM, permErr, EPERM},
        {"a read-only folder", EACCES, permErr, EACCES},
        {"a full disk", ENOSPC, dskFulErr, ENOSPC},
        {"a quota", EDQUOT, dskFulErr, EDQUOT},
        {"a file size limit", EFBIG, dskFulErr, EFBIG},
        {"another status than the last failure's", EPERM, fnfErr, ENOENT},
        {"a status set without an errno", ENOSPC, fLckdErr, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)ZR_OSErrFromErrno(c.failed);
        // The conversion above records the failed errno for this thread. ZR_ErrnoBehind returns
        // that errno when asked about the status it produced, so EDQUOT behind dskFulErr is
        // reported as EDQUOT rather than ENOSPC. For any other status, as with fnfErr after EPERM,
        // the table's errno is given.
        EXPECT_EQ(ZR_ErrnoBehind(c.shown), c.reason);
        EXPECT_EQ(ZR_FileErrorText(c.shown), std::strerror(c.reason));
    }
    // noErr has no reason text.
    EXPECT_EQ(ZR_FileErrorText(noErr), "");
    // Injected faults are told as the errno the hook gave.
    const ZR_ScopedFileFault immutable(
        [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Create ? EPERM : 0; });
    const TempDir dir;
    ZR_FSAtomicWriter writer;
    // The hook fails the Create step with EPERM, so Open returns permErr, and the text is EPERM's.
    const OSErr status = writer.Open((dir.path() / "f").string().c_str(), 0, 0, true);
    EXPECT_EQ(status, permErr);
    EXPECT_EQ(ZR_FileErrorText(status), std::strerror(EPERM));
}

TEST(ReadUpToTest, ReadsUntilTheCountOrTheEndAndLeavesThePlaceWhenReadingAt) {
    const TempDir dir;
    const std::string path = (dir.path() / "ten").string();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("0123456789", f);
        std::fclose(f);
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An at of -1 reads from the descriptor's place and moves it on; any other value reads at that
    // offset and leaves the place alone. For example, "0123" moves the place to 4, then "456789"
    // moves it to 10, then nothing is left. The positional reads give "234", "89" and nothing at
    // 10, and the last -1 read is still at 10.
    struct Case {
        int64_t at;
        size_t size;
        std::string expected;
    } const cases[] = {
        {-1, 4, "0123"},                    // from the place, which moves on
        {-1, 100, "456789"},                // short only at the end
        {-1, 4, ""},         {2, 3, "234"}, // at an offset: the place stays at the end
        {8, 100, "89"},      {10, 4, ""},   {-1, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.size);
        std::string got(c.size, '\0');
        const int64_t n = zr::files::ReadUpTo(fd, got.data(), c.size, c.at);
        ASSERT_GE(n, 0);
        got.resize(size_t(n));
        EXPECT_EQ(got, c.expected);
    }
    close(fd);
    char byte = 0;
    errno = 0;
    // A closed descriptor gives -1 with errno EBADF.
    EXPECT_EQ(zr::files::ReadUpTo(fd, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(ReadUpToTest, GathersBytesThatArriveInPieces) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writer sends one byte per write and yields before each, so a single read can return
    // fewer bytes than asked.
    std::thread writer([out = ends[1]] {
        for (char c : std::string("abcdefgh")) {
            std::this_thread::yield();
            ASSERT_EQ(write(out, &c, 1), 1);
        }
        close(out);
    });
    std::string got(6, '\0');
    // ReadUpTo keeps reading until 6 bytes have arrived. The next call gets the last 2 and then
    // end of input once the writer closes its end.
    EXPECT_EQ(zr::files::ReadUpTo(ends[0], got.data(), got.size()), 6);
    EXPECT_EQ(got, "abcdef");
    got.assign(6, '\0');
    EXPECT_EQ(zr::files::ReadUpTo(ends[0], got.data(), got.size()), 2);
    EXPECT_EQ(got.substr(0, 2), "gh");
    writer.join();
    close(ends[0]);
}

TEST(FileDatesTest, UTCDateTimeRoundTrip) {
    // The seconds field is the Unix seconds plus 2082844800. For example, 1700000000 + 2082844800
    // = 3782844800, which is below 2^32, so it fits in lowSeconds and highSeconds is 0.
    timespec ts{1700000000, 123456789};
    const UTCDateTime date = ZR_UTCDateTimeFromTimespec(ts);
    EXPECT_EQ((static_cast<int64_t>(date.highSeconds) << 32) | date.lowSeconds,
              1700000000 + 2082844800LL);
    // Only whole seconds are compared after the first trip. The fraction is compared after a
    // second trip, where it must not change.
    const timespec back = ZR_TimespecFromUTCDateTime(date);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    const UTCDateTime again = ZR_UTCDateTimeFromTimespec(back);
    EXPECT_EQ(again.fraction, date.fraction);
}

TEST(FileNamesTest, UnicodeNameConversion) {
    HFSUniStr255 uni{};
    // The one-, two- and four-byte UTF-8 characters give 1, 1 and 2 UTF-16 units, 4 in all. The
    // four-byte character becomes a pair whose first unit is 0xD83D.
    ASSERT_TRUE(ZR_UTF8ToUniName("a\xC3\xA9\xF0\x9F\x98\x80", &uni));
    ASSERT_EQ(uni.length, 4);
    EXPECT_EQ(uni.unicode[1], 0xE9);
    EXPECT_EQ(uni.unicode[2], 0xD83D);
    std::string back;
    ASSERT_TRUE(ZR_UniNameToUTF8(uni.length, uni.unicode, back));
    EXPECT_EQ(back, "a\xC3\xA9\xF0\x9F\x98\x80");

    // Each input is malformed UTF-8 and is refused.
    for (const char* bad : {"\xC3", "\xFF", "\xC0\x80", "\xED\xA0\x80"}) {
        EXPECT_FALSE(ZR_UTF8ToUniName(bad, &uni)) << bad;
    }
    // 256 units are more than the name can hold, so the conversion fails.
    EXPECT_FALSE(ZR_UTF8ToUniName(std::string(256, 'a'), &uni));
    const UniChar lone[] = {0xD800, 'a'};
    // A high surrogate followed by a plain letter cannot be turned into UTF-8.
    EXPECT_FALSE(ZR_UniNameToUTF8(2, lone, back));
}

TEST_F(FileManagerTest, SpecificationsNameMissingItemsAndLongNames) {
    const std::string longName(100, 'L');
    writeFile(dir.path() / longName, "l");
    FSRef folder = ref(dir.path());
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr,
                               nullptr, nullptr),
              noErr);

    Str255 name;
    // name is a Pascal string: the length byte 7, then "new.txt".
    name[0] = 7;
    std::memcpy(name + 1, "new.txt", 7);
    FSSpec spec{};
    // The item does not exist, so FSMakeFSSpec reports fnfErr but still fills in a spec whose path
    // names the would-be file. Turning that spec into an FSRef then fails.
    EXPECT_EQ(FSMakeFSSpec(info.volume, static_cast<SInt32>(info.nodeID), name, &spec), fnfErr);
    EXPECT_EQ(ZR_FSSpecGetPOSIXPath(&spec), path(dir.path() / "new.txt"));
    FSRef missing{};
    EXPECT_EQ(FSpMakeFSRef(&spec, &missing), fnfErr);

    FSRef longRef = ref(dir.path() / longName);
    FSSpec longSpec{};
    ASSERT_EQ(FSGetCatalogInfo(&longRef, 0, nullptr, nullptr, &longSpec, nullptr), noErr);
    // The spec's name is cut to 63 bytes from the 100-character original, yet FSpMakeFSRef still
    // finds the same item from it.
    EXPECT_EQ(longSpec.name[0], 63);
    EXPECT_EQ(longSpec.parID, static_cast<SInt32>(info.nodeID));
    FSRef back{};
    ASSERT_EQ(FSpMakeFSRef(&longSpec, &back), noErr);
    EXPECT_EQ(FSCompareFSRefs(&back, &longRef), noErr);
}

} // namespace
