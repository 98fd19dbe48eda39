/*
 * Checks the file utility layer against a real temporary folder: fresh names, item and fork facts,
 * Finder flags, fork copies and range locks, folder listings and walks, moves and swaps, file IDs,
 * name conversion, accounts and volumes. The FsUtilitiesTest fixture owns one temporary folder,
 * and its helpers create files or folders inside it and turn them into FSRefs, so each test starts
 * from an empty tree. Tests that change shared process state, such as the current folder, folder
 * permissions or lock flags, put it back before they end. Results are checked against
 * std::filesystem and stat so the utilities are measured by what the disk holds.
 */
#include "foundation/ZR_FsUtilities.h"
#include "foundation/ZR_SpecialFolders.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Converts with an EXPECT rather than an ASSERT, so a failed conversion is reported but the test
// goes on and compares whatever text came back.
std::string Utf8(const HFSUniStr255& name) {
    std::string out;
    EXPECT_TRUE(ZR_UniNameToUTF8(name.length, name.unicode, out));
    return out;
}

// Builds a zero-filled name first, so a failed conversion leaves a zero-length name behind as well
// as a reported failure.
HFSUniStr255 Uni(const std::string& text) {
    HFSUniStr255 name{};
    EXPECT_TRUE(ZR_UTF8ToUniName(text, &name));
    return name;
}

class FsUtilitiesTest : public ::testing::Test {
protected:
    // Every path a test touches is resolved under the fixture's temporary folder; the name may
    // hold slashes for nested items.
    fs::path At(const std::string& name) const { return folder.path() / name; }
    // Uses EXPECT so a missing item is reported with its path while the caller still gets a zeroed
    // reference to pass on.
    FSRef Ref(const fs::path& path) const {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), noErr) << path;
        return ref;
    }
    // Writes the file, empty unless content is given, and returns a reference to it; an existing
    // file of that name is written over.
    FSRef File(const std::string& name, const std::string& content = "") const {
        EXPECT_TRUE(zr::test::writeFile(At(name), content));
        return Ref(At(name));
    }
    // create_directories also makes any missing parents and accepts a folder that already exists,
    // so "top/zdeep/deeper" works in one call.
    FSRef Folder(const std::string& name) const {
        fs::create_directories(At(name));
        return Ref(At(name));
    }

    // The fixture's temporary folder; its lifetime matches the test, so nothing is shared between
    // tests.
    zr::test::TempDir folder;
};

TEST_F(FsUtilitiesTest, FreshNamesSkipWhatEitherFolderHolds) {
    const FSRef one = Folder("one");
    const FSRef two = Folder("two");
    // 31 gives the name "0000001F": the counter is printed as eight uppercase hex digits and then
    // moved one past the name used, to 32.
    UInt32 counter = 31;
    HFSUniStr255 name{};
    ASSERT_EQ(ZR_FsuFreshName(&counter, &one, &two, &name), noErr);
    EXPECT_EQ(Utf8(name), "0000001F");
    EXPECT_EQ(counter, 32u);
    // Occupy the next two names, one in each folder, so the search must skip both.
    File("one/00000020");
    File("two/00000021");
    // 32 (00000020) is taken in "one" and 33 (00000021) in "two", so 34 gives "00000022" and the
    // counter ends at 35.
    ASSERT_EQ(ZR_FsuFreshName(&counter, &one, &two, &name), noErr);
    EXPECT_EQ(Utf8(name), "00000022");
    EXPECT_EQ(counter, 35u);
    // A large counter is printed in full, with no leading zeros to add.
    counter = 0xABCDEF01;
    ASSERT_EQ(ZR_FsuFreshName(&counter, &one, &two, &name), noErr);
    EXPECT_EQ(Utf8(name), "ABCDEF01");
    // Without a counter there is nothing to number names from, so the call is refused.
    EXPECT_EQ(ZR_FsuFreshName(nullptr, &one, &two, &name), paramErr);
}

TEST_F(FsUtilitiesTest, ItemFacts) {
    FSRef root{};
    ASSERT_EQ(FSPathMakeRef("/", &root, nullptr), noErr);
    FSRef parent;
    // Fill the output with a non-zero pattern so the check below proves the call wrote a null
    // reference for the root instead of leaving the output alone.
    std::memset(&parent, 0xAB, sizeof parent);
    ASSERT_EQ(ZR_FsuItemParent(&root, &parent), noErr);
    // Asking for a parent with nowhere to put it is refused even for the root, which has no
    // parent.
    EXPECT_TRUE(ZR_FSRefIsNull(&parent));
    EXPECT_EQ(ZR_FsuItemParent(&root, nullptr), paramErr);

    // Five bytes of content give a data fork length of 5 that the fork checks below can recognise.
    const FSRef file = File("item.txt", "12345");
    ASSERT_EQ(ZR_FsuItemParent(&file, &parent), noErr);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&parent), folder.str());
    HFSUniStr255 name{};
    ASSERT_EQ(ZR_FsuItemName(&file, &name), noErr);
    EXPECT_EQ(Utf8(name), "item.txt");
    EXPECT_TRUE(ZR_FsuItemExists(&file));
    UInt32 nodeID = 0;
    Boolean isFolder = true;
    ASSERT_EQ(ZR_FsuItemIdAndKind(&file, &nodeID, &isFolder), noErr);
    EXPECT_FALSE(isFolder);
    FSSpec spec{};
    ASSERT_EQ(ZR_FsuItemToSpec(&file, &spec), noErr);
    ASSERT_EQ(ZR_FsuPathToSpec(At("item.txt").c_str(), &spec, &isFolder), noErr);
    EXPECT_FALSE(isFolder);
    char path[1024];
    // Rebuilding a path from the spec's volume, parent ID and name must give back the same full
    // path the spec was made from.
    ASSERT_EQ(ZR_FsuLocationToPath(spec.vRefNum, spec.parID, spec.name, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), At("item.txt").string());
    // Preset to 1 so the check proves the call wrote 0 for the missing resource fork.
    UInt64 data = 0;
    UInt64 resource = 1;
    ASSERT_EQ(ZR_FsuFileForkLengths(&file, &data, &resource), noErr);
    EXPECT_EQ(data, 5u);
    EXPECT_EQ(resource, 0u);
    const FSRef sub = Folder("sub");
    // Fork lengths are only defined for files; a folder is refused even when the resource length
    // is not asked for.
    EXPECT_EQ(ZR_FsuFileForkLengths(&sub, &data, nullptr), notAFileErr);
    UInt64 logical = 0;
    ItemCount forks = 0;
    // The physical total is not asked for, so nullptr is accepted there; a file with only data
    // counts as one fork.
    ASSERT_EQ(ZR_FsuFileForkTotals(&file, &logical, nullptr, &forks), noErr);
    EXPECT_EQ(logical, 5u);
    EXPECT_EQ(forks, 1u);

    fs::remove(At("item.txt"));
    // The reference outlives the file; after removal the same reference reports that the item no
    // longer exists.
    EXPECT_FALSE(ZR_FsuItemExists(&file));
}

// Sets type, Finder flags and the lock on one file, then copies its settings to another with and
// without the lock.
TEST_F(FsUtilitiesTest, LockStateAndSettingsCopy) {
    const FSRef source = File("source");
    const FSRef dest = File("dest");
    EXPECT_EQ(ZR_FsuItemLockState(&source), noErr);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&source, kFSCatInfoSettableInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    // Finder info and the lock are set together in one call, so the source holds all three before
    // the copy.
    info.finderInfo.fileType = ZR_FourCC('T', 'E', 'X', 'T');
    info.finderInfo.finderFlags = kHasBeenInited | kIsStationery;
    info.nodeFlags |= kFSNodeLockedMask;
    ASSERT_EQ(FSSetCatalogInfo(&source, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info), noErr);
    EXPECT_EQ(ZR_FsuItemLockState(&source), fLckdErr);

    // Copying without the lock moves the type and the stationery flag, but the has-been-inited
    // flag is dropped and the destination stays writable.
    ASSERT_EQ(ZR_FsuItemSettingsCopy(&source, &dest, false), noErr);
    FileInfo copied{};
    ASSERT_EQ(ZR_FsuFinderInfoRead(&dest, &copied, nullptr, nullptr), noErr);
    EXPECT_EQ(copied.fileType, ZR_FourCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(copied.finderFlags, kIsStationery);
    EXPECT_EQ(ZR_FsuItemLockState(&dest), noErr);
    // With the last argument true the lock travels with the other settings.
    ASSERT_EQ(ZR_FsuItemSettingsCopy(&source, &dest, true), noErr);
    EXPECT_EQ(ZR_FsuItemLockState(&dest), fLckdErr);
    // Unlock both files before the test ends, since a locked file can refuse later changes to the
    // temporary folder.
    info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    ASSERT_EQ(FSSetCatalogInfo(&source, kFSCatInfoNodeFlags, &info), noErr);
    ASSERT_EQ(FSSetCatalogInfo(&dest, kFSCatInfoNodeFlags, &info), noErr);
}

// Writes type and creator, then sets and clears each Finder flag in turn and checks that nothing
// else changes.
TEST_F(FsUtilitiesTest, TypeCreatorAndFinderFlags) {
    const FSRef file = File("typed");
    ASSERT_EQ(
        ZR_FsuTypeCreatorWrite(&file, ZR_FourCC('a', 'b', 'c', 'd'), ZR_FourCC('B', 'I', 'N', 'A')),
        noErr);
    // The first argument is the creator and the second the type; passing 0 for the creator keeps
    // "abcd", so only the type changes to "TEXT".
    ASSERT_EQ(ZR_FsuTypeCreatorWrite(&file, 0, ZR_FourCC('T', 'E', 'X', 'T')), noErr);
    FileInfo info{};
    Boolean isFolder = true;
    ASSERT_EQ(ZR_FsuFinderInfoRead(&file, &info, nullptr, &isFolder), noErr);
    EXPECT_EQ(info.fileType, ZR_FourCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(info.fileCreator, ZR_FourCC('a', 'b', 'c', 'd'));
    EXPECT_FALSE(isFolder);
    const FSRef sub = Folder("sub");
    EXPECT_EQ(ZR_FsuTypeCreatorWrite(&sub, 0, ZR_FourCC('T', 'E', 'X', 'T')), notAFileErr);

    // Each row pairs a flag's set and clear functions with its mask, so one loop checks all four.
    const struct {
        OSErr (*set)(const FSRef*);
        OSErr (*clear)(const FSRef*);
        UInt16 mask;
    } flags[] = {
        {ZR_FsuInvisibleSet, ZR_FsuInvisibleClear, kIsInvisible},
        {ZR_FsuNameLockedSet, ZR_FsuNameLockedClear, kNameLocked},
        {ZR_FsuStationerySet, ZR_FsuStationeryClear, kIsStationery},
        {ZR_FsuCustomIconSet, ZR_FsuCustomIconClear, kHasCustomIcon},
    };
    // Each set must leave exactly its own bit on a fresh file and each clear must bring the flags
    // back to zero, so one flag leaking into another would show.
    for (const auto& flag : flags) {
        ASSERT_EQ(flag.set(&file), noErr);
        ASSERT_EQ(ZR_FsuFinderInfoRead(&file, &info, nullptr, nullptr), noErr);
        EXPECT_EQ(info.finderFlags, flag.mask);
        ASSERT_EQ(flag.clear(&file), noErr);
        ASSERT_EQ(ZR_FsuFinderInfoRead(&file, &info, nullptr, nullptr), noErr);
        EXPECT_EQ(info.finderFlags, 0);
    }
    // Set two bits at once, then clear only the has-been-inited one and expect the invisible bit
    // to stay.
    ASSERT_EQ(ZR_FsuFinderFlagWrite(&file, true, kHasBeenInited | kIsInvisible), noErr);
    ASSERT_EQ(ZR_FsuInitedClear(&file), noErr);
    ASSERT_EQ(ZR_FsuFinderInfoRead(&file, &info, nullptr, nullptr), noErr);
    EXPECT_EQ(info.finderFlags, kIsInvisible);
}

// Touches the same file five times in quick succession and expects a new content-modified date
// after each call.
TEST_F(FsUtilitiesTest, TouchChangesTheDateOnEveryCall) {
    const FSRef file = File("touched");
    // Starts zeroed, so the first touch is compared against an all-zero date.
    UTCDateTime last{};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(ZR_FsuItemTouch(&file), noErr);
        FSCatalogInfo info{};
        ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoContentMod, &info, nullptr, nullptr, nullptr),
                  noErr);
        // Two calls closer than the date's resolution still differ: the second moves on a second.
        const auto key = [](const UTCDateTime& d) {
            // Each field gets its own bits in the 64-bit key (high seconds at the top, low seconds
            // in the middle, fraction at the bottom), so equal keys mean equal dates.
            return (static_cast<UInt64>(d.highSeconds) << 48) |
                   (static_cast<UInt64>(d.lowSeconds) << 16) | d.fraction;
        };
        EXPECT_NE(key(info.contentModDate), key(last)) << i;
        last = info.contentModDate;
    }
}

// Checks the copy chunk rule, then copies a 30000-byte fork over a longer file and checks that the
// destination ends up equal to the source.
TEST_F(FsUtilitiesTest, ForkRangeCopyReadsWholePagesOfTheBuffer) {
    // A buffer of a page or more is cut down to whole pages: 10000 gives 8192, 4096 stays; a
    // buffer smaller than a page is used as it is.
    EXPECT_EQ(ZR_FsuForkCopyChunk(10000), 8192u);
    EXPECT_EQ(ZR_FsuForkCopyChunk(4096), 4096u);
    EXPECT_EQ(ZR_FsuForkCopyChunk(4095), 4095u);
    EXPECT_EQ(ZR_FsuForkCopyChunk(100), 100u);

    // Multiplying the index by 7 gives a pattern that does not repeat within 256 bytes, so a
    // misplaced chunk would change the content.
    std::string content(30000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    const FSRef source = File("source", content);
    // The destination starts longer than the source so the check proves it is cut down to 30000
    // bytes and not just written over.
    const FSRef dest = File("dest", std::string(50000, 'x'));
    ZR_FSForkHolder in;
    ZR_FSForkHolder out;
    ASSERT_EQ(FSOpenFork(&source, 0, nullptr, fsRdPerm, in.out()), noErr);
    ASSERT_EQ(FSOpenFork(&dest, 0, nullptr, fsRdWrPerm, out.out()), noErr);
    std::vector<char> buffer(10000);
    EXPECT_EQ(ZR_FsuForkRangeCopy(in.get(), out.get(), nullptr, 10), paramErr);
    EXPECT_EQ(ZR_FsuForkRangeCopy(in.get(), out.get(), buffer.data(), 0), paramErr);
    // A null buffer or a zero size is refused; with 10000 bytes the chunk is 8192, so the 30000
    // bytes go over in three full chunks and a last one of 5424.
    ASSERT_EQ(ZR_FsuForkRangeCopy(in.get(), out.get(), buffer.data(), buffer.size()), noErr);
    ZR_FsuForkInfo position{};
    ASSERT_EQ(ZR_FsuForkPosition(out.get(), &position), noErr);
    // Both the write position and the fork size stop at 30000, showing the old tail of 50000 was
    // cut off.
    EXPECT_EQ(position.position, 30000);
    EXPECT_EQ(position.size, 30000);
    ASSERT_EQ(out.close(), noErr);
    EXPECT_EQ(zr::test::readFile(At("dest")), content);
}

// Opens one file three times and checks that a byte range lock on one fork keeps the others out
// until it is released or the fork is closed.
TEST_F(FsUtilitiesTest, ForkRangeLocksKeepOtherOpenersOut) {
    const FSRef file = File("locked", std::string(1000, 'x'));
    ZR_FSForkHolder writer;
    ZR_FSForkHolder other;
    ZR_FSForkHolder reader;
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, writer.out()), noErr);
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, other.out()), noErr);
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdPerm, reader.out()), noErr);

    // Offset 100, length 50: bytes 100 to 149.
    const ZR_FsuForkRange range{100, 50};
    EXPECT_EQ(ZR_FsuForkRangeLockOn(writer.get(), nullptr), paramErr);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(writer.get(), &range), noErr);
    // The first range shares byte 149 with the lock; the second starts at 150, just past it.
    const ZR_FsuForkRange overlapping{149, 10};
    const ZR_FsuForkRange beside{150, 10};
    EXPECT_EQ(ZR_FsuForkRangeLockOn(other.get(), &overlapping), afpRangeOverlap);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(reader.get(), &overlapping), afpRangeOverlap);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(other.get(), &beside), noErr);
    const ZR_FsuForkRange empty{0, 0};
    // A zero-length range locks nothing and is refused.
    EXPECT_EQ(ZR_FsuForkRangeLockOn(other.get(), &empty), paramErr);

    // Releasing the writer's range leaves the other fork's lock on 150 to 159 in place.
    EXPECT_EQ(ZR_FsuForkRangeLockOff(writer.get(), &range), noErr);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(reader.get(), &overlapping), afpRangeOverlap)
        << "the other writer still holds 150..159";
    const ZR_FsuForkRange freed{100, 50};
    // Locks are taken regardless of the fork's access: a read-only fork can lock the freed range
    // and keep the writer out.
    EXPECT_EQ(ZR_FsuForkRangeLockOn(reader.get(), &freed), noErr);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(writer.get(), &freed), afpRangeOverlap)
        << "a reader's lock keeps writers out";

    ASSERT_EQ(reader.close(), noErr);
    // Closing the reader releases its lock, so the writer can now take the same range.
    EXPECT_EQ(ZR_FsuForkRangeLockOn(writer.get(), &freed), noErr) << "closing the fork unlocks";
    // A fork number that is not open is reported as a bad reference number.
    EXPECT_EQ(ZR_FsuForkRangeLockOn(SInt16{-1}, &freed), rfNumErr);
}

// Builds a folder of 25 files, a nested pair of folders and a link back to the folder itself, then
// lists, walks and reads and writes access on it.
TEST_F(FsUtilitiesTest, FolderListsWalksAndAccess) {
    const FSRef top = Folder("top");
    for (int i = 0; i < 25; ++i) {
        // Zero-padding makes the names sort in creation order, item00 to item24.
        File("top/item" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    Folder("top/zdeep/deeper");
    File("top/zdeep/deeper/leaf");
    // A link inside the folder that points at the folder itself would loop forever if the walk
    // followed it.
    fs::create_directory_symlink(At("top"), At("top/zlink"));
    std::vector<FSRef> items;
    ItemCount count = 0;
    Boolean changed = true;
    ASSERT_EQ(ZR_FsuFolderItemList(&top, &items, &count, &changed), noErr);
    // 25 files plus zdeep plus zlink; the list is sorted by name, so item00 comes first and zlink
    // last.
    ASSERT_EQ(count, 27u);
    EXPECT_EQ(ZR_FSRefGetName(&items[0]), "item00");
    EXPECT_EQ(ZR_FSRefGetName(&items[26]), "zlink");
    EXPECT_FALSE(changed);
    EXPECT_EQ(ZR_FsuFolderItemList(&top, nullptr, &count, &changed), paramErr);

    struct Seen {
        std::vector<std::pair<std::string, ItemCount>> items;
        std::size_t stopAfter = 0;
    };
    // Records each item's name and level and returns true to stop the walk once stopAfter items
    // are seen; 0 means never stop.
    const auto visit = [](bool, ItemCount level, const FSCatalogInfo*, const FSRef* ref,
                          const FSSpec*, const HFSUniStr255* name, void* data) {
        auto& seen = *static_cast<Seen*>(data);
        EXPECT_EQ(ZR_FSRefGetName(ref), Utf8(*name));
        seen.items.emplace_back(ZR_FSRefGetName(ref), level);
        // The callback's return value ends the walk early.
        return seen.stopAfter != 0 && seen.items.size() >= seen.stopAfter;
    };
    Seen all;
    // Level 0 places no depth limit.
    ASSERT_EQ(ZR_FsuTreeVisit(&top, 0, kFSCatInfoNone, false, true, visit, &all), noErr);
    // The link to the folder is an item; its target is not walked again.
    ASSERT_EQ(all.items.size(), 29u);
    // The walk is depth-first: after the 25 files come zdeep, then deeper at level 2, leaf at
    // level 3, and last zlink at level 1, so 29 items in all.
    EXPECT_EQ(all.items[28], (std::pair<std::string, ItemCount>{"zlink", 1}));
    EXPECT_EQ(all.items[26], (std::pair<std::string, ItemCount>{"deeper", 2}));
    EXPECT_EQ(all.items[27], (std::pair<std::string, ItemCount>{"leaf", 3}));
    Seen shallow;
    // A limit of 1 keeps only the 27 direct children.
    ASSERT_EQ(ZR_FsuTreeVisit(&top, 1, kFSCatInfoNone, false, true, visit, &shallow), noErr);
    EXPECT_EQ(shallow.items.size(), 27u);
    Seen stopped;
    stopped.stopAfter = 3;
    // The walk stops as soon as the callback returns true, with exactly three items seen.
    ASSERT_EQ(ZR_FsuTreeVisit(&top, 0, kFSCatInfoNone, true, true, visit, &stopped), noErr);
    EXPECT_EQ(stopped.items.size(), 3u);
    // A walk with no callback is refused.
    EXPECT_EQ(ZR_FsuTreeVisit(&top, 0, kFSCatInfoNone, false, false, nullptr, nullptr), paramErr);

    // Gives the folder a known mode so the rights read back are fixed; the expected value is the
    // one shown below.
    fs::permissions(At("top"), fs::perms(0750));
    UInt32 owner = 99;
    UInt32 group = 99;
    UInt32 rights = 0;
    ASSERT_EQ(ZR_FsuFolderAccessRead(&top, &owner, &group, &rights), noErr);
    // Rights are compared as a whole value and the owner as the current user; the preset 99 shows
    // both were written.
    EXPECT_EQ(rights, 0x00000307u);
    EXPECT_EQ(owner, getuid());
    ASSERT_EQ(ZR_FsuFolderAccessWrite(&top, owner, group, 0xFF000703), noErr);
    EXPECT_EQ(fs::status(At("top")).permissions(), fs::perms(0570));
    const FSRef file = File("plain");
    EXPECT_EQ(ZR_FsuFolderAccessRead(&file, nullptr, nullptr, &rights), dirNFErr);
    // Give the owner full rights again, since a folder left at 0570 has no owner write bit and
    // could not be emptied.
    fs::permissions(At("top"), fs::perms(0700));
}

// Sets the current folder, swaps it for another, and restores the process's original current
// folder afterwards.
TEST_F(FsUtilitiesTest, DefaultFolderSwap) {
    const FSRef first = Folder("first");
    const FSRef second = Folder("second");
    const FSRef file = File("file");
    EXPECT_EQ(ZR_FsuDefaultFolderSet(&file), dirNFErr);
    EXPECT_EQ(ZR_FsuDefaultFolderSet(nullptr), paramErr);
    // Saved before any change so it can be put back, since the current folder is shared by the
    // whole process.
    const CZR_Path saved = ZR_GetCurrentFolder();
    ASSERT_EQ(ZR_FsuDefaultFolderSet(&first), noErr);
    // The current folder is reported with a trailing slash.
    EXPECT_EQ(ZR_GetCurrentFolder().text, At("first").string() + "/");
    FSRef previous{};
    ASSERT_EQ(ZR_FsuDefaultFolderSwap(&second, &previous), noErr);
    EXPECT_EQ(FSCompareFSRefs(&previous, &first), noErr);
    EXPECT_EQ(ZR_GetCurrentFolder().text, At("second").string() + "/");
    // Restore it so later tests resolve relative paths as before.
    ZR_SetCurrentFolder(saved);
}

// Moves a file into another folder under a new name, checking refusals first and then that
// references follow the moved item.
TEST_F(FsUtilitiesTest, MoveAndRenameInOneStep) {
    const FSRef item = File("item", "data");
    const FSRef dest = Folder("dest");
    const FSRef plain = File("plain");
    File("dest/taken");
    const HFSUniStr255 newName = Uni("renamed");
    const HFSUniStr255 taken = Uni("taken");
    FSRef moved{};
    // A destination that is a file, not a folder, is refused.
    EXPECT_EQ(ZR_FsuItemMoveAndRename(&item, &plain, newName.length, newName.unicode,
                                      kTextEncodingUnknown, &moved),
              dirNFErr);
    // A name already used in the destination is refused and leaves the item where it was.
    EXPECT_EQ(ZR_FsuItemMoveAndRename(&item, &dest, taken.length, taken.unicode,
                                      kTextEncodingUnknown, &moved),
              dupFNErr);
    EXPECT_TRUE(fs::exists(At("item")));
    EXPECT_EQ(ZR_FsuItemMoveAndRename(&item, &dest, newName.length, newName.unicode,
                                      kTextEncodingUnknown, nullptr),
              paramErr);
    // With a valid folder, a free name and somewhere to put the result, the move and rename happen
    // together.
    ASSERT_EQ(ZR_FsuItemMoveAndRename(&item, &dest, newName.length, newName.unicode,
                                      kTextEncodingUnknown, &moved),
              noErr);
    EXPECT_EQ(zr::test::readFile(At("dest/renamed")), "data");
    EXPECT_FALSE(fs::exists(At("item")));
    // The old reference follows the item.
    EXPECT_EQ(FSCompareFSRefs(&item, &moved), noErr);
    // Without a name it keeps its own; in its own folder it is only renamed.
    const HFSUniStr255 again = Uni("again");
    // The same reference is passed in and out, so the call must read it before writing the result.
    ASSERT_EQ(ZR_FsuItemMoveAndRename(&moved, &dest, again.length, again.unicode,
                                      kTextEncodingUnknown, &moved),
              noErr);
    EXPECT_TRUE(fs::exists(At("dest/again")));
    FSRef back{};
    const FSRef top = Ref(folder.path());
    // A zero length with no characters keeps the name "again" while moving the item back to the
    // top folder.
    ASSERT_EQ(ZR_FsuItemMoveAndRename(&moved, &top, 0, nullptr, kTextEncodingUnknown, &back),
              noErr);
    EXPECT_TRUE(fs::exists(At("again")));
}

// Exchanges the contents of two files and checks where names, settings and references end up.
TEST_F(FsUtilitiesTest, SwappedFilesKeepTheirPlacesAndSettings) {
    FSRef one = File("one", "first content");
    FSRef two = File("two", "second");
    ASSERT_EQ(
        ZR_FsuTypeCreatorWrite(&one, ZR_FourCC('o', 'n', 'e', ' '), ZR_FourCC('T', 'E', 'X', 'T')),
        noErr);
    FSRef newOne{};
    FSRef newTwo{};
    // Contents change places while each path stays where it was; newOne refers to the file now at
    // path "one".
    ASSERT_EQ(ZR_FsuFilesSwap(&one, &two, &newOne, &newTwo), noErr);
    EXPECT_EQ(zr::test::readFile(At("one")), "second");
    EXPECT_EQ(zr::test::readFile(At("two")), "first content");
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&newOne), At("one").string());
    // The type and creator stay with the place.
    FileInfo info{};
    ASSERT_EQ(ZR_FsuFinderInfoRead(&newOne, &info, nullptr, nullptr), noErr);
    EXPECT_EQ(info.fileCreator, ZR_FourCC('o', 'n', 'e', ' '));
    // References made before follow the contents.
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&one), At("two").string());

    const FSRef sub = Folder("sub");
    // Only files can be swapped; a folder is refused.
    EXPECT_EQ(ZR_FsuFilesSwap(&newOne, &sub, &one, &two), notAFileErr);
    EXPECT_EQ(ZR_FsuFilesSwap(&newOne, &newTwo, nullptr, &two), paramErr);
    {
        // A file system that cannot exchange gives the clear refusal, and nothing changes.
        const ZR_ScopedFileFault refuse(
            [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Rename ? EINVAL : 0; });
        // While the fault is in scope every rename fails with EINVAL; it is removed at the closing
        // brace.
        EXPECT_EQ(ZR_FsuFilesSwap(&newOne, &newTwo, &one, &two), kZRFsuNotSupportedErr);
    }
    EXPECT_EQ(zr::test::readFile(At("one")), "second");
}

// Checks that a file ID is the file's inode number, that it can be resolved back, and that it
// fails once the file is gone.
TEST_F(FsUtilitiesTest, FileIdsAreInodeNumbers) {
    const FSRef file = File("identified");
    UInt32 id = 0;
    // Compared against lstat's inode, cut down to 32 bits.
    ASSERT_EQ(ZR_FsuFileIdCreate(&file, &id), noErr);
    struct stat st {};
    ASSERT_EQ(lstat(At("identified").c_str(), &st), 0);
    EXPECT_EQ(id, static_cast<UInt32>(st.st_ino));
    UInt32 again = 0;
    // Creating an ID twice reports that it already exists but still hands back the same ID.
    EXPECT_EQ(ZR_FsuFileIdCreate(&file, &again), fidExists);
    EXPECT_EQ(again, id);
    FSVolumeRefNum volume = 0;
    ASSERT_EQ(ZR_FsuVolumeOfItem(&file, &volume), noErr);
    FSRef found{};
    ASSERT_EQ(ZR_FsuFileIdResolve(volume, id, &found), noErr);
    EXPECT_EQ(FSCompareFSRefs(&found, &file), noErr);
    // The next number up is expected to match no file on that volume.
    EXPECT_EQ(ZR_FsuFileIdResolve(volume, id + 1, &found), fidNotFound);
    fs::remove(At("identified"));
    EXPECT_EQ(ZR_FsuFileIdResolve(volume, id, &found), fidNotFound);
    const FSRef sub = Folder("sub");
    EXPECT_EQ(ZR_FsuFileIdCreate(&sub, &id), notAFileErr);
}

// Converts names to length-prefixed text of up to 31 bytes, 27 for volume names, and back again.
TEST(FsNamesTest, NamesToLengthByteTextAndBack) {
    const struct {
        std::string name;
        TextEncoding hint;
        bool isVolume;
        std::string bytes;
    } cases[] = {
        {"abc", kTextEncodingUnknown, false, "abc"},
        {"", kTextEncodingUnknown, false, ""},
        {std::string(40, 'n'), kTextEncodingUnknown, false, std::string(31, 'n')},
        {std::string(40, 'v'), kTextEncodingUnknown, true, std::string(27, 'v')},
        // A character that does not fit whole is left out.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9", kTextEncodingUnknown, false,
         std::string(30, 'a')},
        {"caf\xC3\xA9", kTextEncodingUnknown, false, "caf\xC3\xA9"},
        {"caf\xC3\xA9", 0, false, "caf\x8E"},
    };
    // Each case goes from UTF-8 to a Unicode name, to length-prefixed bytes, and back.
    for (const auto& c : cases) {
        const HFSUniStr255 uni = Uni(c.name);
        Str31 out;
        ASSERT_EQ(ZR_FsuNameToPascal(uni.length, uni.unicode, c.hint, c.isVolume, out), noErr)
            << c.name;
        // The first byte of the output holds the length, and the text follows it.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.bytes) << c.name;
        HFSUniStr255 back{};
        ASSERT_EQ(ZR_FsuNameFromPascal(out, c.hint, &back), noErr);
        // With hint 0 the round trip gives back the original name; with an unknown hint it gives
        // the truncated bytes read as UTF-8.
        EXPECT_EQ(Utf8(back), c.hint == 0 ? c.name : c.bytes) << c.name;
    }
    const HFSUniStr255 uni = Uni("x");
    EXPECT_EQ(ZR_FsuNameToPascal(uni.length, uni.unicode, kTextEncodingUnknown, false, nullptr),
              paramErr);
}

// Looks up the root account by name and by ID and checks refusals for unknown names, the wrong
// kind and a missing output.
TEST(FsNamesTest, AccountsByNameAndId) {
    // Length-prefixed name: the first byte is 4, the length of "root".
    const unsigned char root[] = "\x04root";
    UInt32 id = 99;
    ASSERT_EQ(ZR_FsuNameToId(0, kZRFsuUserName, root, &id), noErr);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(ZR_FsuNameToId(0, kZRFsuGroupName, root, &id), noErr);
    EXPECT_EQ(id, 0u);
    Str31 name;
    ASSERT_EQ(ZR_FsuIdToName(0, kZRFsuUserID, 0, name), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "root");
    // The first byte, 11, is the length of "no-such-one".
    const unsigned char unknown[] = "\x0Bno-such-one";
    EXPECT_EQ(ZR_FsuNameToId(0, kZRFsuUserName, unknown, &id), fnfErr);
    // A user ID kind with a name argument is refused.
    EXPECT_EQ(ZR_FsuNameToId(0, kZRFsuUserID, root, &id), paramErr);
    EXPECT_EQ(ZR_FsuNameToId(0, kZRFsuUserName, root, nullptr), paramErr);
}

// Lists mounted volumes, reads the capacity of the root one, and checks which volume calls this
// system reports as unsupported.
TEST(FsVolumesTest, MountedVolumesAndWhatThisSystemLacks) {
    std::vector<FSRef> roots;
    ItemCount count = 0;
    ASSERT_EQ(ZR_FsuVolumeList(&roots, &count), noErr);
    ASSERT_GE(count, 1u);
    // The first root in the list is "/".
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&roots[0]), "/");
    FSVolumeRefNum volume = 0;
    ASSERT_EQ(ZR_FsuVolumeOfItem(&roots[0], &volume), noErr);
    UInt64 total = 0;
    UInt64 free = 0;
    HFSUniStr255 name{};
    ASSERT_EQ(ZR_FsuVolumeCapacity(volume, &name, &free, &total), noErr);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_GT(name.length, 0);
    EXPECT_EQ(ZR_FsuVolumeList(nullptr, &count), paramErr);

    // Shared by the unsupported calls below; none of them is expected to fill it.
    char buffer[64];
    ByteCount returned = 0;
    UInt16 size = 0;
    FSRef ref{};
    EXPECT_EQ(ZR_FsuVolumeParameters(volume, buffer, sizeof buffer, &returned),
              kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuVolumeAttributes(volume, &size, &size), kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuVolumeMount(buffer, &volume), kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuVolumeMountInfoLength(volume, &size), kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuVolumeMountInfoRead(volume, buffer), kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuServerFileCopy(&roots[0], &roots[0], 0, nullptr, kTextEncodingUnknown, &ref),
              kZRFsuNotSupportedErr);
    EXPECT_EQ(ZR_FsuServerMoveRename(&roots[0], &roots[0], 0, nullptr, kTextEncodingUnknown, &ref),
              kZRFsuNotSupportedErr);
}

// A request of a page or more is cut down to whole pages (10000 gives 8192), while a smaller one
// is rounded up to one page (100 gives 4096).
TEST(FsScratchTest, BuffersComeInWholePages) {
    ByteCount granted = 0;
    auto buffer = ZR_FsuScratchBuffer(10000, &granted);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(granted, 8192u);
    buffer = ZR_FsuScratchBuffer(100, &granted);
    EXPECT_EQ(granted, 4096u);
}

} // namespace
