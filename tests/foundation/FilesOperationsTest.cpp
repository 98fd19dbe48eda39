/*
 * Exercises the file layer through a real temporary folder: creating, renaming, moving, copying,
 * deleting and saving files and folders, Finder info, forks, resource and alias files, name
 * helpers, special and bundle folders, per-process work folders and launching. Each fixture test
 * gets a fresh TempDir, and at() and fsAt() name the same place in the two path forms, so a result
 * from a ZR_ call can be checked with std::filesystem. Several tests install a ZR_ScopedFileFault
 * whose callback returns an errno for chosen operations and paths, which makes the layer's write
 * or create fail while the fault object lives. Work-folder tests share process-wide state, so each
 * one deletes the folder it made before it ends.
 */
#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"

#include "platform/cf/CFBundle.h"
#include "platform/files/Launch.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

namespace {

// Four-character type and creator codes written into Finder info and read back.
constexpr OSType kText = ZR_FourCC('T', 'E', 'X', 'T');
constexpr OSType kCreator = ZR_FourCC('Z', 'R', 'v', 'n');

class FileOperationsTest : public testing::Test {
protected:
    // Joins the fixture folder and a relative name into a CZR_Path, so "a.txt" becomes
    // "<dir>/a.txt", the same place fsAt names for std::filesystem.
    CZR_Path at(const std::string& relative) const {
        return CZR_Path((dir.str() + "/" + relative).c_str());
    }
    fs::path fsAt(const std::string& relative) const { return dir.path() / relative; }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; on failure the zeroed info is returned and the caller's checks fail too.
    ZR_FINDERINFO finderInfo(const std::string& relative) const {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(fsAt(relative).c_str(), &ref, nullptr), noErr);
        ZR_FINDERINFO info{};
        EXPECT_TRUE(ZR_FSRefGetFinderInfo(&ref, &info));
        return info;
    }

    // Temporary folder that each fixture test works in.
    TempDir dir;
};

TEST_F(FileOperationsTest, CreateWithTypeCreatorAndFlags) {
    ZR_FILEINFO info;
    info.type = kText;
    info.creator = kCreator;
    info.invisible = true;
    // The last argument asks to replace an existing file; false here, since nothing exists yet.
    ASSERT_TRUE(ZR_FileCreate(at("a.txt"), &info, false));
    const ZR_FINDERINFO read = finderInfo("a.txt");
    EXPECT_EQ(read.type, kText);
    EXPECT_EQ(read.creator, kCreator);
    EXPECT_EQ(read.flags & kIsInvisible, kIsInvisible);

    // With no info the file gets kZRUnknownType as both type and creator.
    ASSERT_TRUE(ZR_FileCreate(at("plain"), nullptr, false));
    EXPECT_EQ(finderInfo("plain").type, kZRUnknownType);
    EXPECT_EQ(finderInfo("plain").creator, kZRUnknownType);

    // Once a.txt holds content, creating it again without replace must fail from both entry points
    // and leave the content alone; with replace it is truncated to empty.
    writeFile(fsAt("a.txt"), "content");
    EXPECT_FALSE(ZR_FileCreate(at("a.txt"), &info, false));
    EXPECT_FALSE(ZR_FSCreateFile(at("a.txt"), &info, false));
    EXPECT_EQ(readFile(fsAt("a.txt")), "content");
    EXPECT_TRUE(ZR_FileCreate(at("a.txt"), &info, true));
    EXPECT_EQ(readFile(fsAt("a.txt")), "");

    // A locked file refuses both replacement and deletion, and the reason is left in
    // ZR_GetLastFileError as fLckdErr.
    info.locked = true;
    ASSERT_TRUE(ZR_FileCreate(at("locked"), &info, false));
    EXPECT_FALSE(ZR_FileCreate(at("locked"), &info, true)) << "a locked file is not replaced";
    EXPECT_FALSE(ZR_FileDelete(at("locked"), false));
    EXPECT_EQ(ZR_GetLastFileError(), fLckdErr);
}

TEST_F(FileOperationsTest, CreatingAFileNeverReplacesAFolder) {
    fs::create_directories(fsAt("folder"));
    fs::create_directories(fsAt("full/inner"));
    // "folder/" checks that a trailing slash does not turn creation into replacement; "full"
    // checks a folder with contents.
    for (const char* name : {"folder", "folder/", "full"}) {
        EXPECT_FALSE(ZR_FileCreate(at(name), nullptr, true)) << name;
        EXPECT_FALSE(ZR_FSCreateFile(at(name), nullptr, true)) << name;
    }
    EXPECT_TRUE(fs::is_directory(fsAt("folder")));
    EXPECT_TRUE(fs::is_directory(fsAt("full/inner")));
}

TEST_F(FileOperationsTest, FolderCreate) {
    CZR_Path path = at("new");
    ASSERT_TRUE(ZR_FolderCreate(path));
    // Success appends a trailing slash to the path's text, marking it as a folder; creating an
    // existing folder again also succeeds.
    EXPECT_EQ(path.text, dir.str() + "/new/");
    EXPECT_TRUE(fs::is_directory(fsAt("new")));
    CZR_Path again = at("new");
    EXPECT_TRUE(ZR_FolderCreate(again));

    writeFile(fsAt("file"), "x");
    CZR_Path onFile = at("file");
    // A file in the way fails with dupFNErr, and a missing parent is not created along the way.
    EXPECT_FALSE(ZR_FolderCreate(onFile));
    EXPECT_EQ(ZR_GetLastFileError(), dupFNErr);
    CZR_Path deep = at("missing/child");
    EXPECT_FALSE(ZR_FolderCreate(deep));
    EXPECT_FALSE(fs::exists(fsAt("missing")));

    FSRef parent{}, made{};
    ASSERT_EQ(FSPathMakeRef(dir.path().c_str(), &parent, nullptr), noErr);
    // The reference form takes a name inside a parent FSRef and likewise accepts an existing
    // folder but not a file of that name.
    EXPECT_TRUE(ZR_FSCreateFolder("new", &parent, &made));
    EXPECT_FALSE(ZR_FSCreateFolder("file", &parent, &made)) << "a file is not a folder";
}

// Names are bytes: a folder, a rename and a move to a name that is not UTF-8 work as a file
// of that name saves.
TEST_F(FileOperationsTest, NamesThatAreNotUtf8AreNames) {
    // A single byte 0xE9 is not valid UTF-8 on its own, so this name only works if the layer
    // passes bytes through unchanged.
    const std::string name = "caf\xe9";
    CZR_Path folder = at(name);
    ASSERT_TRUE(ZR_FolderCreate(folder)) << ZR_GetLastFileError();
    EXPECT_EQ(folder.text, dir.str() + "/" + name + "/");
    EXPECT_TRUE(fs::is_directory(fsAt(name)));
    CZR_Path again = at(name);
    EXPECT_TRUE(ZR_FolderCreate(again));

    FSRef parent{}, made{};
    ASSERT_EQ(FSPathMakeRef(dir.path().c_str(), &parent, nullptr), noErr);
    EXPECT_TRUE(ZR_FSCreateFolder("na\xefve", &parent, &made));
    EXPECT_TRUE(fs::is_directory(fsAt("na\xefve")));

    writeFile(fsAt("plain.txt"), "x");
    CZR_Path file = at("plain.txt");
    ASSERT_TRUE(ZR_FileRename(file, "d\xe9j\xe0.txt"));
    EXPECT_EQ(readFile(fsAt("d\xe9j\xe0.txt")), "x");
    ASSERT_TRUE(ZR_FileSaveAtomically(at(name + "/" + name + ".txt"), "y", 1, nullptr, false));
    EXPECT_EQ(readFile(fsAt(name + "/" + name + ".txt")), "y");
}

TEST_F(FileOperationsTest, RenameNeverDeletesUnlessAsked) {
    writeFile(fsAt("a.txt"), "a");
    writeFile(fsAt("b.txt"), "b");
    CZR_Path path = at("a.txt");
    // Renaming onto an existing name fails without the overwrite flag, and both files keep their
    // content; a name with a slash or an empty name is refused.
    EXPECT_FALSE(ZR_FileRename(path, "b.txt"));
    EXPECT_EQ(readFile(fsAt("a.txt")), "a");
    EXPECT_EQ(readFile(fsAt("b.txt")), "b");
    EXPECT_FALSE(ZR_FileRename(path, "sub/c.txt"));
    EXPECT_FALSE(ZR_FileRename(path, ""));

    // A successful rename updates path.text in place, so later calls on the same path follow the
    // file.
    ASSERT_TRUE(ZR_FileRename(path, "c.txt"));
    EXPECT_EQ(path.text, dir.str() + "/c.txt");
    // The third argument allows replacing b.txt; afterwards b.txt holds a's content and c.txt is
    // gone.
    ASSERT_TRUE(ZR_FileRename(path, "b.txt", true));
    EXPECT_EQ(readFile(fsAt("b.txt")), "a");
    EXPECT_FALSE(fs::exists(fsAt("c.txt")));

    EXPECT_TRUE(ZR_FSRenameFile(at("b.txt"), "d.txt"));
    CZR_Path missing = at("nothing");
    // Renaming a missing file fails and creates nothing under the new name.
    EXPECT_FALSE(ZR_FileRename(missing, "x"));
    EXPECT_FALSE(fs::exists(fsAt("x")));
}

TEST_F(FileOperationsTest, MoveIntoFoldersAndToNewNames) {
    writeFile(fsAt("a.txt"), "a");
    fs::create_directories(fsAt("dest"));
    CZR_Path path = at("a.txt");
    // Moving into an existing folder keeps the name and rewrites path.text to the new place.
    ASSERT_TRUE(ZR_FileMove(path, at("dest")));
    EXPECT_EQ(path.text, dir.str() + "/dest/a.txt");
    EXPECT_EQ(readFile(fsAt("dest/a.txt")), "a");

    // A destination that does not exist: into its folder, keeping the name.
    ASSERT_TRUE(ZR_FileMove(path, at("other-name.txt")));
    // The move from dest/a.txt to the missing "other-name.txt" lands back in the fixture folder as
    // a.txt, not under the new name.
    EXPECT_EQ(readFile(fsAt("a.txt")), "a");

    writeFile(fsAt("dest/a.txt"), "other");
    // A same-named file already in the destination makes the move fail, and that file keeps its
    // content.
    EXPECT_FALSE(ZR_FileMove(path, at("dest")));
    EXPECT_EQ(readFile(fsAt("dest/a.txt")), "other");

    // The reference form moves and renames in one step when the destination is new.
    ASSERT_TRUE(ZR_FSMoveFile(at("a.txt"), at("dest/renamed.txt")));
    EXPECT_EQ(readFile(fsAt("dest/renamed.txt")), "a");
    writeFile(fsAt("b.txt"), "b");
    // Unlike the first move, the reference form fails when the new name already exists, and the
    // source stays.
    EXPECT_FALSE(ZR_FSMoveFile(at("b.txt"), at("dest/renamed.txt")));
    EXPECT_EQ(readFile(fsAt("b.txt")), "b");
}

TEST_F(FileOperationsTest, DeleteFilesAndFoldersWithoutFollowingLinks) {
    // Deleting something that does not exist counts as success.
    EXPECT_TRUE(ZR_FileDelete(at("missing"), false));
    fs::create_directories(fsAt("tree/sub"));
    writeFile(fsAt("tree/sub/f"), "f");
    fs::create_directories(fsAt("outside"));
    writeFile(fsAt("outside/keep"), "k");
    // tree/link points out of the tree; a recursive delete must remove the link itself and leave
    // outside/keep.
    fs::create_symlink(fsAt("outside"), fsAt("tree/link"));
    fs::create_symlink(fsAt("nowhere"), fsAt("dangling"));

    // Without the recursive flag a non-empty folder is not deleted.
    EXPECT_FALSE(ZR_FolderDelete(at("tree"), false));
    EXPECT_TRUE(fs::exists(fsAt("tree/sub/f")));
    ASSERT_TRUE(ZR_FolderDelete(at("tree"), true));
    EXPECT_FALSE(fs::exists(fsAt("tree")));
    EXPECT_EQ(readFile(fsAt("outside/keep")), "k");

    // A dangling link is still deleted, which shows the delete looks at the link and not at its
    // missing target.
    EXPECT_TRUE(ZR_FileDelete(at("dangling"), false));
    EXPECT_FALSE(fs::is_symlink(fsAt("dangling")));
}

TEST_F(FileOperationsTest, CopyFilesAndFolders) {
    fs::create_directories(fsAt("src/sub"));
    writeFile(fsAt("src/sub/x.swf"), "movie");
    ZR_FILEINFO info;
    info.type = kText;
    ASSERT_TRUE(ZR_FileCreate(at("src/note.txt"), &info, false));
    fs::create_directories(fsAt("dest"));

    CZR_Path copy;
    // Copying a folder into a folder keeps its name, returns the copy's path with a trailing
    // slash, copies nested files, and carries Finder type onto copied files.
    ASSERT_TRUE(ZR_FileCopy(at("src"), at("dest"), nullptr, 0, &copy));
    EXPECT_EQ(copy.text, dir.str() + "/dest/src/");
    EXPECT_EQ(readFile(fsAt("dest/src/sub/x.swf")), "movie");
    EXPECT_EQ(finderInfo("dest/src/note.txt").type, kText);

    // A second plain copy fails because dest/src exists; passing 2 instead of 0 lets it take the
    // numbered name "src 1".
    EXPECT_FALSE(ZR_FileCopy(at("src"), at("dest"), nullptr, 0, nullptr));
    ASSERT_TRUE(ZR_FileCopy(at("src"), at("dest"), nullptr, 2, &copy));
    EXPECT_EQ(copy.text, dir.str() + "/dest/src 1/");
    // A new name in the third argument renames the copy; a missing source, or a file as
    // destination folder, fails.
    ASSERT_TRUE(ZR_FileCopy(at("src/sub/x.swf"), at("dest"), "y.swf", 0, &copy));
    EXPECT_EQ(readFile(fsAt("dest/y.swf")), "movie");
    EXPECT_FALSE(ZR_FileCopy(at("src/missing"), at("dest"), nullptr, 0, nullptr));
    EXPECT_FALSE(ZR_FileCopy(at("src"), at("dest/y.swf"), nullptr, 0, nullptr));

    // Fails every write to x.swf with ENOSPC; the failed copy must remove its partial "failing"
    // folder and leave the source intact.
    ZR_ScopedFileFault fault([](ZR_FileOp op, const std::string& path) {
        return op == ZR_FileOp::Write && path.ends_with("x.swf") ? ENOSPC : 0;
    });
    EXPECT_FALSE(ZR_FileCopy(at("src"), at("dest"), "failing", 0, nullptr));
    EXPECT_FALSE(fs::exists(fsAt("dest/failing")));
    EXPECT_EQ(readFile(fsAt("src/sub/x.swf")), "movie");
}

TEST_F(FileOperationsTest, UniqueNames) {
    CZR_Path out;
    // Expected names: "__" is added before the extension first; with movie__ and movie__0 both
    // present the next result is movie__1, and a name with no extension gets "__" at its end.
    ASSERT_TRUE(ZR_PathMakeUnique(out, at("movie.swf")));
    EXPECT_EQ(out.text, dir.str() + "/movie__.swf");
    writeFile(fsAt("movie__.swf"), "");
    writeFile(fsAt("movie__0.swf"), "");
    ASSERT_TRUE(ZR_PathMakeUnique(out, at("movie.swf")));
    EXPECT_EQ(out.text, dir.str() + "/movie__1.swf");
    ASSERT_TRUE(ZR_PathMakeUnique(out, at("README")));
    EXPECT_EQ(out.text, dir.str() + "/README__");
}

TEST_F(FileOperationsTest, BackupNames) {
    CZR_Path out;
    // A missing file cannot be backed up, even with replacing allowed.
    EXPECT_FALSE(ZR_FileRenameToBackup(out, at("notes.txt"), true));
    writeFile(fsAt("notes.txt"), "new");
    writeFile(fsAt("notes.txt~"), "old");
    // An existing "notes.txt~" blocks the backup unless the last argument allows replacing it;
    // when allowed, the file is renamed to the backup name and the original name disappears.
    EXPECT_FALSE(ZR_FileRenameToBackup(out, at("notes.txt"), false));
    EXPECT_EQ(readFile(fsAt("notes.txt")), "new");
    EXPECT_EQ(readFile(fsAt("notes.txt~")), "old");
    ASSERT_TRUE(ZR_FileRenameToBackup(out, at("notes.txt"), true));
    EXPECT_EQ(out.text, dir.str() + "/notes.txt~");
    EXPECT_EQ(readFile(fsAt("notes.txt~")), "new");
    EXPECT_FALSE(fs::exists(fsAt("notes.txt")));

    fs::create_directories(fsAt("folder"));
    // A folder path with a trailing slash backs up to the name without the slash plus "~".
    ASSERT_TRUE(ZR_FileRenameToBackup(out, at("folder/"), false));
    EXPECT_TRUE(fs::is_directory(fsAt("folder~")));
}

TEST_F(FileOperationsTest, SavingGoesThroughATemporaryFile) {
    ZR_FILEINFO info;
    info.type = kText;
    info.creator = kCreator;
    // The last argument allows replacing an existing file; the info is applied to the saved file.
    ASSERT_TRUE(ZR_FileSaveAtomically(at("doc.xml"), "one", 3, &info, true));
    EXPECT_EQ(finderInfo("doc.xml").creator, kCreator);
    {
        // Every write fails with EIO inside this block, reported as ioErr; the old content "one"
        // must survive because the data is written elsewhere first.
        ZR_ScopedFileFault fault(
            [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Write ? EIO : 0; });
        EXPECT_FALSE(ZR_FileSaveAtomically(at("doc.xml"), "two", 3, &info, true));
        EXPECT_EQ(ZR_GetLastFileError(), ioErr);
    }
    EXPECT_EQ(readFile(fsAt("doc.xml")), "one");
    // Without permission to replace, saving over an existing file fails and leaves it unchanged.
    EXPECT_FALSE(ZR_FileSaveAtomically(at("doc.xml"), "two", 3, &info, false));
    EXPECT_EQ(readFile(fsAt("doc.xml")), "one");
}

TEST_F(FileOperationsTest, OpeningFilesAndForks) {
    writeFile(fsAt("data.bin"), "bytes");
    FILE* file = ZR_FileOpen(at("data.bin"), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, 5, file), 5u);
    std::fclose(file);
    EXPECT_EQ(ZR_FileOpen(at("missing"), "rb"), nullptr);

    std::fstream stream;
    // The same file can be opened as a C++ stream and as a data fork whose size equals the five
    // bytes written.
    ASSERT_TRUE(ZR_FileOpenStream(at("data.bin"), stream, std::ios::in | std::ios::binary));
    SInt16 fork = 0;
    ASSERT_TRUE(ZR_FileOpenDataFork(at("data.bin"), &fork));
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(FSCloseFork(fork), noErr);

    // The FSSpec round-trips to the POSIX path; an empty path gives a spec with parID 0.
    const FSSpec spec = ZR_PathGetFSSpec(at("data.bin"));
    EXPECT_EQ(ZR_FSSpecGetPOSIXPath(&spec), fsAt("data.bin").string());
    const FSSpec none = ZR_PathGetFSSpec(CZR_Path(""));
    EXPECT_EQ(none.parID, 0);
}

TEST_F(FileOperationsTest, ResourceFileAndAlias) {
    ASSERT_TRUE(ZR_FileCreateWithResourceFork(at("res"), nullptr, 0, false));
    // The new file holds a fresh resource fork of 286 bytes; creating it again fails.
    EXPECT_EQ(fs::file_size(fsAt("res")), 286u);
    EXPECT_FALSE(ZR_FileCreateWithResourceFork(at("res"), nullptr, 0, false));

    ZR_FILEINFO application;
    application.type = ZR_FourCC('A', 'P', 'P', 'L');
    application.creator = kCreator;
    ASSERT_TRUE(ZR_FileCreate(at("target.app"), &application, false));
    // The alias is a symbolic link to the target, marked kIsAlias with type 'adrp' and the
    // target's creator; an existing folder at the alias path makes it fail.
    ASSERT_TRUE(ZR_MakeAliasFile(at("target.app"), at("alias")));
    EXPECT_EQ(fs::read_symlink(fsAt("alias")), fsAt("target.app"));
    const ZR_FINDERINFO alias = finderInfo("alias");
    EXPECT_EQ(alias.flags, kIsAlias);
    EXPECT_EQ(alias.type, ZR_FourCC('a', 'd', 'r', 'p'));
    EXPECT_EQ(alias.creator, kCreator);
    fs::create_directories(fsAt("folder"));
    EXPECT_FALSE(ZR_MakeAliasFile(at("target.app"), at("folder")));
}

// A resource fork holding one resource 'SIZE' -1 of ten bytes.
std::vector<UInt8> sizeResourceFork() {
    // 320 bytes: 256 before the data, 14 of data, 50 of map, matching the words written at offsets
    // 0 to 12.
    std::vector<UInt8> fork(256 + 14 + 50, 0);
    // Writes v big-endian, most significant byte first, at the given offset.
    auto put32 = [&fork](size_t at, UInt32 v) {
        for (int i = 0; i < 4; ++i) {
            fork[at + static_cast<size_t>(i)] = static_cast<UInt8>(v >> (24 - 8 * i));
        }
    };
    put32(0, 256);
    put32(4, 270);
    put32(8, 14);
    put32(12, 50);
    put32(256, 10);
    const size_t map = 270;
    fork[map + 25] = 28; // type list offset
    fork[map + 27] = 50; // name list offset
    const size_t types = map + 28;
    put32(types + 2, ZR_FourCC('S', 'I', 'Z', 'E'));
    fork[types + 9] = 10; // reference list offset
    fork[types + 10] = 0xFF;
    fork[types + 11] = 0xFF; // id -1
    fork[types + 12] = 0xFF;
    fork[types + 13] = 0xFF; // no name
    return fork;
}

TEST_F(FileOperationsTest, SizeResource) {
    writeFile(fsAt("app"), "code");
    // A file with only a data fork has nothing to update, and a missing file fails too.
    EXPECT_FALSE(ZR_FileSetSizeResource(at("app"), 1, 2)) << "no resource fork";
    EXPECT_FALSE(ZR_FileSetSizeResource(at("missing"), 1, 2));
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(fsAt("app").c_str(), &ref, nullptr), noErr);
    HFSUniStr255 rsrc{};
    ASSERT_EQ(FSGetResourceForkName(&rsrc), noErr);
    SInt16 fork = 0;
    std::vector<UInt8> bytes = sizeResourceFork();
    // Writes the prepared fork through the fork API, under the name FSGetResourceForkName reports.
    ASSERT_EQ(FSOpenFork(&ref, rsrc.length, rsrc.unicode, fsWrPerm, &fork), noErr);
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, bytes.size(), bytes.data(), nullptr), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);

    ASSERT_TRUE(ZR_FileSetSizeResource(at("app"), 0x01020304, 0x05060708));
    ASSERT_EQ(FSOpenFork(&ref, rsrc.length, rsrc.unicode, fsRdPerm, &fork), noErr);
    ASSERT_EQ(FSReadFork(fork, fsFromStart, 0, bytes.size(), bytes.data(), nullptr), noErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // Bytes 262 to 269 are the last eight of the ten data bytes that follow the word at 256; they
    // must now hold the two values in big-endian order, and the data fork stays "code".
    const std::vector<UInt8> values(bytes.begin() + 262, bytes.begin() + 270);
    EXPECT_EQ(values, (std::vector<UInt8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(readFile(fsAt("app")), "code");

    // A map that points past the end is refused, not read.
    bytes = sizeResourceFork();
    // The word at offset 4 is 270 (0x0000010E); setting its low byte gives 0x000001F0, 496, which
    // lies past the end of the 320-byte fork.
    bytes[4 + 3] = 0xF0;
    ASSERT_EQ(FSOpenFork(&ref, rsrc.length, rsrc.unicode, fsWrPerm, &fork), noErr);
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, bytes.size(), bytes.data(), nullptr), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    EXPECT_FALSE(ZR_FileSetSizeResource(at("app"), 1, 2));
}

TEST(FileNameRulesTest, PascalExtensionChanges) {
    const struct {
        const char* name;
        const char* extension;
        const char* result;
    } cases[] = {{"movie.swf", "mov", "movie.mov"},
                 {"movie.swf", "", "movie"},
                 {"README", "txt", "README.txt"},
                 {"README", "", "README"},
                 {"a.b.c", "d", "a.b.d"}};
    for (const auto& c : cases) {
        Str255 name;
        // Builds a Pascal string: the length byte first, then the characters, with no terminator.
        name[0] = static_cast<unsigned char>(std::strlen(c.name));
        std::memcpy(name + 1, c.name, name[0]);
        // Both forms must agree: the extension after the last dot is replaced, added when absent,
        // or dropped with its dot when the new one is empty, so "a.b.c" becomes "a.b.d".
        ZR_PStrChangeExtension(name, c.extension);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.result) << c.name;
        std::string text = c.name;
        ZR_PathTextChangeExtension(text, c.extension);
        EXPECT_EQ(text, c.result);
    }
    EXPECT_TRUE(ZR_IsDotOrDotDot(".."));
    EXPECT_FALSE(ZR_IsDotOrDotDot("..."));
    const UniChar name[] = {'c', 0xE9, 0x4E2D};
    Str255 hfs;
    // Converting a three-character UTF-16 name gives three bytes; the expected result keeps 'c',
    // gives 0x8E for the second character and '?' for the third.
    ASSERT_EQ(ZR_UnicodeNameToHFSName(3, name, kTextEncodingUnknown, false, hfs), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hfs + 1), hfs[0]), "c\x8E?");
}

TEST_F(FileOperationsTest, FolderSizeCountsFilesBelowWithoutFollowingLinks) {
    writeFile(fsAt("tree/a"), std::string(100, 'a'));
    writeFile(fsAt("tree/sub/b"), std::string(50, 'b'));
    writeFile(fsAt("big"), std::string(1000, 'x'));
    fs::create_symlink(fsAt("big"), fsAt("tree/link"));
    FSRef tree{};
    ASSERT_EQ(FSPathMakeRef(fsAt("tree").c_str(), &tree, nullptr), noErr);
    // 100 + 50 = 150; the 1000-byte file reached only through tree/link is not counted.
    EXPECT_EQ(ZR_FSGetFolderSize(&tree), 150u);
}

TEST(SpecialFoldersTest, MapToTheUserFolders) {
    // The test environment sets up an isolated root with its own home and temp folders, so these
    // paths are exact.
    const std::string root = zr::test::isolatedRoot().string();
    EXPECT_EQ(ZR_GetDocumentsFolder().text, root + "/home/Documents/");
    EXPECT_EQ(ZR_GetDesktopFolder().text, root + "/home/Desktop/");
    EXPECT_EQ(ZR_GetAppSupportFolder(2).text, root + "/home/.local/share/");
    // Index 7 gives the same folder as index 2; index 0 for documents gives an empty path.
    EXPECT_EQ(ZR_GetSpecialFolder(kApplicationSupportFolderType, 7).text,
              ZR_GetSpecialFolder(kApplicationSupportFolderType, 2).text);
    EXPECT_EQ(ZR_GetTempFolder().text, root + "/tmp/");
    EXPECT_EQ(ZR_GetSpecialFolder(kFontsFolderType, 2).text, root + "/home/.local/share/fonts/");
    // Asking for the fonts folder creates it.
    EXPECT_TRUE(fs::is_directory(root + "/home/.local/share/fonts"));
    EXPECT_EQ(ZR_GetSpecialFolder(kDocumentsFolderType, 0).text, "");
    CZR_Path out;
    ASSERT_TRUE(ZR_PathInDocumentsFolder(out, "x.vntl"));
    EXPECT_EQ(out.text, root + "/home/Documents/x.vntl");
    // Index 0 maps to the system domain and 9 to the user domain.
    EXPECT_EQ(ZR_DomainFromIndex(0), kSystemDomain);
    EXPECT_EQ(ZR_DomainFromIndex(9), kUserDomain);
}

TEST(BundleResourcesTest, ResourcesAndPlacesNextToTheProgram) {
    TempDir dir;
    const std::string bundle = dir.str() + "/Projector.app/";
    writeFile(bundle + "Contents/Resources/vs.dat", "settings");
    writeFile(bundle + "Contents/Resources/English.lproj/Localizable.strings", "");
    // Points the main bundle at the fake .app; it is reset to "" below so no later test sees it.
    zr::cf::setMainBundleFolder(bundle);
    CZR_Path out("unchanged");
    ASSERT_TRUE(ZR_GetBundleResourcePath(out, "vs.dat"));
    EXPECT_EQ(out.text, bundle + "Contents/Resources/vs.dat");
    EXPECT_EQ(ZR_GetResourcesFolder().text, bundle + "Contents/Resources/");
    out = CZR_Path("unchanged");
    // On failure the out path keeps its old text.
    EXPECT_FALSE(ZR_GetBundleResourcePath(out, "missing.plugin"));
    EXPECT_EQ(out.text, "unchanged");
    zr::cf::setMainBundleFolder("");

    ASSERT_TRUE(ZR_PathNextToApplication(out, "debug.log", true));
    // With no bundle set, the path is built next to the running executable.
    EXPECT_EQ(out.text, fs::path(zr::cf::executablePath()).parent_path().string() + "/debug.log");

    // The current folder comes back with a trailing slash added.
    ZR_SetCurrentFolder(CZR_Path((dir.str() + "/x").c_str()));
    EXPECT_EQ(ZR_GetCurrentFolder().text, dir.str() + "/x/");
}

TEST(WorkFolderTest, PrivateReusedAndDeletedWithoutFollowingLinks) {
    CZR_Path before;
    // Before any work folder exists the name goes straight into the temp folder; deleting then
    // succeeds with nothing to do.
    ZR_PathInTempFolder(before, "x", true);
    EXPECT_EQ(before.text, ZR_GetTempFolder().text + "x");
    EXPECT_TRUE(ZR_DeleteWorkFolder()) << "nothing made yet";

    // Someone else's folder of the plain name is never used.
    const fs::path temp = ZR_GetTempFolder().text;
    // A folder of the plain prefix made by someone else must not be taken over: the work folder
    // gets a "-" suffix and mode 0700.
    fs::create_directories(temp / "_worktest");
    ASSERT_TRUE(ZR_CreateWorkFolder("_worktest"));
    const std::string name = ZR_GetWorkFolderName();
    EXPECT_TRUE(name.starts_with("_worktest-"));
    EXPECT_NE(name, "_worktest");
    struct stat st {};
    ASSERT_EQ(stat((temp / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call in the same process returns the same folder.
    ASSERT_TRUE(ZR_CreateWorkFolder("_worktest"));
    EXPECT_EQ(ZR_GetWorkFolderName(), name);

    CZR_Path inside;
    // Once a work folder exists, temp names go inside it.
    ZR_PathInTempFolder(inside, "_undo1", true);
    EXPECT_EQ(inside.text, (temp / name / "_undo1").string());
    writeFile(inside.text, "snapshot");
    fs::create_directories(temp / "outside");
    writeFile(temp / "outside/keep", "k");
    // A link out of the work folder, to check that deletion does not follow it into outside.
    fs::create_symlink(temp / "outside", temp / name / "link");

    ASSERT_TRUE(ZR_DeleteWorkFolder());
    EXPECT_FALSE(fs::exists(temp / name));
    EXPECT_EQ(readFile(temp / "outside/keep"), "k");
    EXPECT_TRUE(fs::is_directory(temp / "_worktest"));
    // Deleting again, with no work folder left, still succeeds.
    EXPECT_TRUE(ZR_DeleteWorkFolder());
}

// A process that makes its work folder, tells its name, and ends when told to.
class WorkFolderChild {
public:
    // Two pipes: the child reports its folder name on toParent and waits on toChild; the parent
    // keeps the write end of toChild as stop_.
    explicit WorkFolderChild(const char* prefix) {
        int toParent[2], toChild[2];
        EXPECT_EQ(pipe(toParent), 0);
        EXPECT_EQ(pipe(toChild), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(toParent[0]);
            close(toChild[1]);
            // An empty name is sent when creation fails, so the parent's starts_with check fails.
            const std::string name = ZR_CreateWorkFolder(prefix) ? ZR_GetWorkFolderName() : "";
            ssize_t ignored = write(toParent[1], name.data(), name.size());
            // Closing the write end gives the parent end-of-file, which ends its read loop.
            close(toParent[1]);
            char go;
            // Blocks until the parent closes stop_; the read then returns 0 and the child exits,
            // so its work folder's maker is gone only after end().
            ignored = read(toChild[0], &go, 1);
            (void)ignored;
            // _exit skips atexit handlers and static destructors copied from the parent, such as
            // the test framework's.
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        stop_ = toChild[1];
        char buffer[256];
        ssize_t n;
        // Reads until end-of-file, since the name may come in several pieces.
        while ((n = read(toParent[0], buffer, sizeof(buffer))) > 0) {
            name_.append(buffer, static_cast<size_t>(n));
        }
        close(toParent[0]);
    }
    ~WorkFolderChild() { end(); }

    const std::string& name() const { return name_; }
    // Closing stop_ releases the child, then waitpid reaps it; setting stop_ to -1 makes a second
    // call, such as the destructor's, do nothing.
    void end() {
        if (stop_ >= 0) {
            close(stop_);
            stop_ = -1;
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
    std::string name_;
};

TEST(WorkFolderTest, EachProcessHasItsOwnAndOnlyLeftoversOfGoneMakersAreRemoved) {
    const fs::path temp = ZR_GetTempFolder().text;
    WorkFolderChild child("_perprocess");
    ASSERT_TRUE(child.name().starts_with("_perprocess-"));
    ASSERT_TRUE(ZR_CreateWorkFolder("_perprocess"));
    const std::string mine = ZR_GetWorkFolderName();
    // A second process using the same prefix gets a different folder, and a running maker's folder
    // is left in place.
    EXPECT_NE(mine, child.name()) << "a second running instance gets a folder of its own";
    EXPECT_TRUE(fs::is_directory(temp / child.name())) << "its maker still runs";

    // Leftovers named for makers that are gone, and folders that are not leftovers of ours.
    const ZR_ProcessIdentity self = ZR_CurrentProcessIdentity();
    ASSERT_NE(self.startTime, 0u);
    // Same pid as this process but a start time one later, so the pid is alive yet the recorded
    // maker is not this process.
    const std::string reused =
        std::to_string(self.pid) + "." + std::to_string(self.startTime + 1) + "-abcdef";
    const struct {
        std::string name;
        fs::perms mode;
        bool removed;
    } cases[] = {
        {"_perprocess-" + reused, fs::perms::owner_all, true}, // its id runs another process
        {"_perprocess-2147483646.5-ghijkl", fs::perms::owner_all, true}, // no such process
        {"_perprocess-2147483646.5-mnopqr", fs::perms::all, false},      // open to others: not ours
        {"_perprocess-2147483646.0-stuvwx", fs::perms::owner_all, false},  // maker unknown
        {"_perprocess-somebody", fs::perms::owner_all, false},             // records no maker
        {"_perprocessX-2147483646.5-abcdef", fs::perms::owner_all, false}, // another name
    };
    // Each case folder gets a subfolder so removal has to be recursive; its mode decides whether
    // it counts as private.
    for (const auto& c : cases) {
        fs::create_directories(temp / c.name / "inside");
        fs::permissions(temp / c.name, c.mode);
    }
    // After the child ends, its folder stays until a new work folder is created.
    child.end();
    EXPECT_TRUE(fs::is_directory(temp / child.name())) << "nothing removes it before a new run";

    // Leftovers are only swept when a new folder is made: the same process keeps its folder, so it
    // is deleted first and created again.
    ASSERT_TRUE(ZR_CreateWorkFolder("_perprocess"));
    EXPECT_EQ(ZR_GetWorkFolderName(), mine) << "the same process keeps its folder";
    ASSERT_TRUE(ZR_DeleteWorkFolder());
    ASSERT_TRUE(ZR_CreateWorkFolder("_perprocess"));
    EXPECT_NE(ZR_GetWorkFolderName(), mine);
    // After the new creation, the ended child's folder and the cases marked removed are gone; the
    // others remain.
    EXPECT_FALSE(fs::exists(temp / child.name())) << "its maker is gone";
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(ZR_DeleteWorkFolder());
}

TEST(WorkFolderTest, AFailedCreationLeavesNoUsableName) {
    // Fails any create whose path contains "_failing" with EACCES, reported as permErr.
    ZR_ScopedFileFault fault([](ZR_FileOp op, const std::string& path) {
        return op == ZR_FileOp::Create && path.find("_failing") != std::string::npos ? EACCES : 0;
    });
    EXPECT_FALSE(ZR_CreateWorkFolder("_failing"));
    EXPECT_EQ(ZR_GetLastFileError(), permErr);
    CZR_Path inside;
    // After the failure, temp names must not point into a folder that was never made, so creating
    // a file there fails.
    ZR_PathInTempFolder(inside, "file", true);
    EXPECT_FALSE(fs::exists(fs::path(inside.text).parent_path()));
    EXPECT_FALSE(ZR_FileCreate(inside, nullptr, false));
}

TEST_F(FileOperationsTest, LaunchOnlyApplications) {
    // A bundle whose executable is a script that sleeps, so the launched process is still running
    // when checked.
    writeFile(fsAt("Tool.app/Contents/MacOS/Tool"), "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(fsAt("Tool.app/Contents/MacOS/Tool"), fs::perms::owner_all);
    writeFile(fsAt("document.txt"), "text");

    // Starts non-zero so the test can see the failed launch clear lowLongOfPSN.
    ProcessSerialNumber psn{1, 1};
    EXPECT_FALSE(ZR_LaunchApplication(at("document.txt"), &psn));
    EXPECT_EQ(psn.lowLongOfPSN, 0u);
    ASSERT_TRUE(ZR_LaunchApplication(at("Tool.app/"), &psn));
    EXPECT_NE(psn.lowLongOfPSN, 0u);
    EXPECT_FALSE(ZR_QuitApplication(at("document.txt"), &psn)) << "not the running program";
    // The test treats lowLongOfPSN as the launched process id and kills it so it does not outlive
    // the test.
    kill(static_cast<pid_t>(psn.lowLongOfPSN), SIGKILL);
}

} // namespace

namespace {

TEST_F(FileOperationsTest, ReferenceRoutines) {
    writeFile(fsAt("f.txt"), "data");
    FSRef file{}, folder{};
    ASSERT_EQ(FSPathMakeRef(fsAt("f.txt").c_str(), &file, nullptr), noErr);
    ASSERT_EQ(FSPathMakeRef(dir.path().c_str(), &folder, nullptr), noErr);

    ASSERT_TRUE(ZR_FSRefSetCreatorAndType(&file, kCreator, kText));
    // The first field is a mask: only flags are written, so the 'NONE' type and the zero creator
    // are ignored.
    ZR_FINDERINFO masked{kZRFinderInfoFlags, ZR_FourCC('N', 'O', 'N', 'E'), 0, kHasBundle, {}, 0};
    ASSERT_TRUE(ZR_FSRefSetFinderInfo(&file, &masked));
    OSType creator = 0, type = 0;
    ASSERT_TRUE(ZR_FSRefGetCreatorAndType(&file, &creator, &type));
    EXPECT_EQ(type, kText) << "fields outside the mask stay";
    EXPECT_EQ(creator, kCreator);
    EXPECT_EQ(finderInfo("f.txt").flags, kHasBundle);
    // Setting invisible adds to the existing flags rather than replacing them.
    ASSERT_TRUE(ZR_FSRefSetInvisible(&file, true));
    EXPECT_EQ(finderInfo("f.txt").flags, kHasBundle | kIsInvisible);

    UInt32 nodeID = 0;
    bool open = true;
    // The open flag is preset to true so the call is seen to clear it for a file with no open
    // fork.
    ASSERT_TRUE(ZR_FSRefGetNodeID(&file, &nodeID, &open));
    EXPECT_NE(nodeID, 0u);
    EXPECT_FALSE(open);

    CZR_Path made;
    ASSERT_TRUE(ZR_FSCreateFileInFolder("new.txt", &folder, made, nullptr, false));
    EXPECT_EQ(made.text, dir.str() + "/new.txt");
    FSRef sub{};
    // Creating a folder at a path fills the FSRef; a missing parent fails, and the path is read
    // back with a trailing slash.
    ASSERT_TRUE(ZR_FSCreateFolderAtPath(at("sub"), &sub));
    EXPECT_FALSE(ZR_FSCreateFolderAtPath(at("missing/sub"), nullptr));
    EXPECT_EQ(ZR_FSRefGetPath(&sub, true), dir.str() + "/sub/");
    FSRef parent{};
    // The parent of "<dir>/sub" compares equal to the fixture folder's ref.
    ASSERT_TRUE(ZR_FSGetParentRef((dir.str() + "/sub").c_str(), &parent));
    EXPECT_EQ(FSCompareFSRefs(&parent, &folder), noErr);
    EXPECT_TRUE(ZR_FSGetFolderRef(&parent, at("sub")));
    EXPECT_FALSE(ZR_FSGetFolderRef(&parent, at("f.txt")));

    std::ifstream in;
    ASSERT_TRUE(ZR_FSRefOpenIfstream(&file, in, std::ios::in));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "data");
    FILE* stream = ZR_FSRefOpenFile(&file, "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    FSRef none{};
    EXPECT_EQ(ZR_FSRefOpenFile(&none, "rb"), nullptr);

    fs::create_symlink(fsAt("f.txt"), fsAt("link"));
    CZR_Path resolved;
    // Builds a colon-separated HFS path: root volume name, then the POSIX path with each '/'
    // turned into ':'.
    std::string hfs = std::string(ZR_RootVolumeName()) + dir.str() + "/link";
    std::replace(hfs.begin(), hfs.end(), '/', ':');
    // The link resolves to the file it points at; a name that does not exist fails.
    ASSERT_TRUE(ZR_FSResolveAliasPath(hfs.c_str(), resolved)) << hfs;
    EXPECT_EQ(resolved.text, dir.str() + "/f.txt");
    EXPECT_FALSE(ZR_FSResolveAliasPath((hfs + "-missing").c_str(), resolved));

    // A locked file cannot be deleted by reference; once unlocked it deletes by path.
    ASSERT_TRUE(ZR_FSRefSetLocked(&file, true));
    EXPECT_FALSE(ZR_FSRefDelete(&file));
    ASSERT_TRUE(ZR_FSRefSetLocked(&file, false));
    EXPECT_TRUE(ZR_FSDeleteFile(at("f.txt")));
}

} // namespace
