/*
 * Tests CZR_File, CZR_Volume and the CD tray calls. A CZR_File is bound to one item with SetPath.
 * Read, Write, Seek and Tell need a data fork opened with OpenDataFork, while the size, type,
 * creator, dates, Finder info, rename, delete and move work on the path alone. MountedVolumeTest
 * installs a mount table in SetUp that CZR_Volume lists from, and removes it in TearDown. The tray
 * test swaps in a backend that counts key presses.
 */
#include "foundation/ZR_File.h"
#include "foundation/ZR_Files.h"
#include "foundation/ZR_Volume.h"
#include "platform/system/MediaEject.h"
#include "platform/system/Volumes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>

namespace fs = std::filesystem;
using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

namespace {

// Four-character codes for the type and creator given to the created items.
constexpr OSType kText = ZR_FourCC('T', 'E', 'X', 'T');
constexpr OSType kCreator = ZR_FourCC('Z', 'R', 'v', 'n');

class FileObjectTest : public testing::Test {
protected:
    // Full path of a name inside the fixture's temporary folder.
    std::string At(const std::string& name) const { return (dir.path() / name).string(); }

    TempDir dir{"fileobject"};
};

TEST_F(FileObjectTest, CreateWriteSeekReadAndSize) {
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("data.bin"))));
    // Opening a fork never creates the item.
    EXPECT_FALSE(file.OpenDataFork(kZRFileReadWrite)) << "no item yet";
    ASSERT_TRUE(file.Create());
    EXPECT_FALSE(file.Create()) << "never replaces";
    ASSERT_TRUE(file.OpenDataFork(kZRFileReadWrite));
    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Tell(), 11);
    EXPECT_EQ(file.GetSize(), 11);
    // Origin 2 counts from the end: -5 from 11 puts the position at 6, so the read gives the 5
    // bytes of "world".
    EXPECT_EQ(file.Seek(-5, 2), noErr);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.Read(buffer, 4), 0) << "at the end";
    EXPECT_EQ(file.GetLastError(), eofErr);
    EXPECT_EQ(file.Seek(2, 0), noErr);
    // Origin 0 counts from the start and origin 1 from the current position: 2, then 1 further,
    // gives 3.
    EXPECT_EQ(file.Seek(1, 1), noErr);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_NE(file.Seek(-1, 0), noErr);
    EXPECT_TRUE(file.Close());
    // Close answers false once nothing is open.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(readFile(At("data.bin")), "hello world");
}

TEST_F(FileObjectTest, WithoutAnOpenForkEveryCallFails) {
    ASSERT_TRUE(writeFile(At("x.txt"), "abc"));
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("x.txt"))));
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.Write("z", 1), 0);
    // With no fork open, Tell gives -1 and Seek gives rfNumErr.
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Seek(0, 0), rfNumErr);
    EXPECT_FALSE(file.IsOpen());
    // The size opens the data fork for the call only.
    EXPECT_EQ(file.GetSize(), 3);
    EXPECT_FALSE(file.IsOpen());
    // An access mode with no read or write bit is refused.
    EXPECT_FALSE(file.OpenDataFork(0)) << "no access bit";
    ASSERT_TRUE(file.OpenDataFork(kZRFileRead));
    EXPECT_EQ(file.Write("z", 1), 0) << "read-only";
    EXPECT_EQ(readFile(At("x.txt")), "abc");
}

TEST_F(FileObjectTest, OpeningAgainClosesTheFirstFork) {
    ASSERT_TRUE(writeFile(At("x.txt"), "abc"));
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("x.txt"))));
    for (int i = 0; i < 3; ++i) {
        // Each open replaces the fork held before, which is why one Close empties the object.
        ASSERT_TRUE(file.OpenDataFork(kZRFileRead));
    }
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close()) << "only one fork was held";
}

TEST_F(FileObjectTest, MissingItemsAnswerZeroAndFalse) {
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("missing.txt"))));
    CZR_DateTime date;
    // A missing item gives -1 for its size and 0 for its type and creator.
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.GetType(), 0u);
    EXPECT_EQ(file.GetCreator(), 0u);
    EXPECT_FALSE(file.GetCreationDate(date));
    EXPECT_FALSE(file.GetModificationDate(date));
    EXPECT_FALSE(file.Delete());
    EXPECT_FALSE(file.Rename("other.txt"));
    EXPECT_EQ(file.OpenFile("r"), nullptr);
    // An object with no path behaves like one naming a missing item.
    CZR_File unset;
    EXPECT_EQ(unset.GetSize(), -1);
    EXPECT_FALSE(unset.Create());
}

TEST_F(FileObjectTest, TypeCreatorDatesRenameAndDelete) {
    ZR_FILEINFO info;
    info.type = kText;
    info.creator = kCreator;
    ASSERT_TRUE(ZR_FileCreate(CZR_Path(At("typed.txt")), &info, false));
    // Sets the access and modification times to the same instant, whose year and month are checked
    // below.
    const timeval times[2] = {{1589716800, 0}, {1589716800, 0}};
    ASSERT_EQ(utimes(At("typed.txt").c_str(), times), 0);
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("typed.txt"))));
    EXPECT_EQ(file.GetType(), kText);
    EXPECT_EQ(file.GetCreator(), kCreator);
    CZR_DateTime date;
    ASSERT_TRUE(file.GetModificationDate(date));
    EXPECT_EQ(date.GetYear(), 2020);
    EXPECT_EQ(date.GetMonth(), 5);
    EXPECT_TRUE(file.GetCreationDate(date));
    // A name holding a slash is refused; Rename only renames within the item's own folder.
    EXPECT_FALSE(file.Rename("a/b")) << "a name never leads elsewhere";
    ASSERT_TRUE(file.Rename("renamed.txt"));
    EXPECT_TRUE(fs::exists(At("renamed.txt")));
    EXPECT_EQ(file.GetType(), kText) << "the object follows the item";
    // OpenFile hands out a stdio stream that the caller must close.
    FILE* stream = file.OpenFile("r");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(fs::exists(At("renamed.txt")));
}

TEST_F(FileObjectTest, FinderInfoChangesOnlyTheMaskedFields) {
    ZR_FILEINFO created;
    created.type = kText;
    created.creator = kCreator;
    ASSERT_TRUE(ZR_FileCreate(CZR_Path(At("info.txt")), &created, false));
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("info.txt"))));

    ZR_FINDERINFO flags{};
    // Only the fields named in mask are written, so the type set below is ignored.
    flags.mask = kZRFinderInfoFlags | kZRFinderInfoLocation;
    flags.type = ZR_FourCC('I', 'G', 'N', 'O');
    flags.flags = 0x0100;
    flags.location = {7, 9};
    ASSERT_TRUE(file.SetFinderInfo(&flags));
    // SetHasBundle ORs kHasBundle into the flags already there.
    ASSERT_TRUE(file.SetHasBundle());
    ZR_FINDERINFO read{};
    ASSERT_TRUE(file.GetFinderInfo(&read));
    EXPECT_EQ(read.type, kText) << "not in the mask";
    EXPECT_EQ(read.creator, kCreator);
    EXPECT_EQ(read.flags, 0x0100 | kHasBundle) << "the bundle bit joins the other flags";
    EXPECT_EQ(read.location.v, 7);
    EXPECT_EQ(read.location.h, 9);

    CZR_File missing;
    ASSERT_TRUE(missing.SetPath(CZR_Path(At("none.txt"))));
    EXPECT_FALSE(missing.GetFinderInfo(&read));
    EXPECT_FALSE(missing.SetFinderInfo(&flags));
    EXPECT_FALSE(missing.SetHasBundle());
    EXPECT_FALSE(fs::exists(At("none.txt"))) << "a setter never creates the item";
}

TEST_F(FileObjectTest, FolderInfoKeepsItsBoundsThroughTheFileLayout) {
    fs::create_directories(At("folder"));
    CZR_File folder;
    ASSERT_TRUE(folder.SetPath(CZR_Path(At("folder"))));
    ZR_FOLDERINFO set;
    set.mask = kZRFolderInfoBounds | kZRFolderInfoFlags;
    // The fields are checked below as top, left, bottom, right; a negative top is kept as it is.
    set.bounds = {-20, 30, 400, 640};
    set.flags = kIsInvisible;
    set.location = {5, 5}; // not in the mask
    ASSERT_TRUE(folder.SetFolderInfo(&set));
    ZR_FOLDERINFO read;
    ASSERT_TRUE(folder.GetFolderInfo(&read));
    EXPECT_EQ(read.bounds.top, -20);
    EXPECT_EQ(read.bounds.left, 30);
    EXPECT_EQ(read.bounds.bottom, 400);
    EXPECT_EQ(read.bounds.right, 640);
    EXPECT_EQ(read.flags, kIsInvisible);
    // The location was not in the mask, so it reads as 0.
    EXPECT_EQ(read.location.v, 0);
    EXPECT_EQ(read.location.h, 0);

    // Only the location is written this time, so the bounds of {1, 1, 1, 1} are ignored.
    set.mask = kZRFolderInfoLocation;
    set.bounds = {1, 1, 1, 1};
    ASSERT_TRUE(folder.SetFolderInfo(&set));
    ASSERT_TRUE(folder.GetFolderInfo(&read));
    EXPECT_EQ(read.bounds.right, 640) << "bounds not in the mask stay";
    EXPECT_EQ(read.location.v, 5);
}

TEST_F(FileObjectTest, MoveToPutsTheItemInTheFolderAndKeepsTheOldLocation) {
    ASSERT_TRUE(writeFile(At("moving.txt"), "payload"));
    fs::create_directories(At("target"));
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("moving.txt"))));
    EXPECT_FALSE(file.MoveTo(static_cast<const FSRef*>(nullptr)));
    CFURLRef nowhere = ZR_PathCopyURL(CZR_Path(At("no-such-folder/")));
    // A URL for a folder that does not exist is refused, and the item stays where it was.
    EXPECT_FALSE(file.MoveTo(nowhere));
    CFRelease(nowhere);
    EXPECT_TRUE(fs::exists(At("moving.txt")));

    CFURLRef target = ZR_PathCopyURL(CZR_Path(At("target/")));
    ASSERT_TRUE(file.MoveTo(target));
    CFRelease(target);
    EXPECT_EQ(readFile(At("target/moving.txt")), "payload");
    EXPECT_FALSE(fs::exists(At("moving.txt")));
    std::fstream stream;
    EXPECT_FALSE(file.OpenStream(stream, std::ios::in)) << "the object still names the old place";
    // The object still names the old path, so a second move finds nothing to move.
    EXPECT_FALSE(file.MoveTo(static_cast<const FSRef*>(nullptr)));
}

TEST_F(FileObjectTest, OpenStreamReadsAndWritesTheItem) {
    ASSERT_TRUE(writeFile(At("stream.txt"), "first"));
    CZR_File file;
    ASSERT_TRUE(file.SetPath(CZR_Path(At("stream.txt"))));
    {
        std::fstream stream;
        ASSERT_TRUE(file.OpenStream(stream, std::ios::in | std::ios::out));
        std::string word;
        stream >> word;
        EXPECT_EQ(word, "first");
        // Reading the word reached the end of file and set eofbit; clearing it lets the seek and
        // write that follow go ahead.
        stream.clear();
        stream.seekp(0, std::ios::end);
        stream << "+more";
    }
    // The stream closed at the end of the block above, so its write is on disk.
    EXPECT_EQ(readFile(At("stream.txt")), "first+more");
}

class MountedVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        // Two lines in mount-table form: device, mount point, type, options. The second mount
        // point does not exist.
        zr::platform::SetMountTableForTesting("/dev/sdb1 " + dir.str() +
                                              " ext4 rw 0 0\n"
                                              "/dev/sdc1 /no/such/mount ext4 rw 0 0\n");
    }
    void TearDown() override { zr::platform::SetMountTableForTesting(std::nullopt); }

    TempDir dir{"Disk"};
};

TEST_F(MountedVolumeTest, IndexesNamesAndSelection) {
    EXPECT_EQ(CZR_Volume::GetCount(), 3);
    EXPECT_EQ(CZR_Volume::ListIndexes(), (std::vector<int>{1, 2, 3}));
    CZR_Volume volume;
    EXPECT_EQ(volume.GetIndex(), 0);
    EXPECT_EQ(volume.GetName(), "");
    uint64_t free = 0;
    EXPECT_FALSE(volume.GetSizeBytes(nullptr, &free)) << "none selected";
    const std::string diskName = dir.path().filename().string();
    EXPECT_TRUE(volume.SelectByName(diskName.c_str()));
    EXPECT_EQ(volume.GetIndex(), 2);
    EXPECT_EQ(volume.GetName(), diskName);
    std::string upper = diskName;
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    // Names are matched case-sensitively.
    EXPECT_FALSE(volume.SelectByName(upper.c_str()));
    EXPECT_EQ(volume.GetIndex(), 2) << "a failed selection keeps the last";
    // An empty or null name selects index 1.
    EXPECT_TRUE(volume.SelectByName(""));
    EXPECT_EQ(volume.GetIndex(), 1);
    EXPECT_TRUE(volume.SelectByName(nullptr));
    // Indexes run from 1 to the count, so 0 and 4 are both refused.
    EXPECT_FALSE(volume.SelectByIndex(4));
    EXPECT_FALSE(volume.SelectByIndex(0));
    EXPECT_EQ(volume.GetIndex(), 1);
    EXPECT_TRUE(volume.SelectByIndex(3));
    // The name is the last part of the mount point path.
    EXPECT_EQ(volume.GetName(), "mount");
}

TEST_F(MountedVolumeTest, SizesInEveryUnit) {
    CZR_Volume volume;
    ASSERT_TRUE(volume.SelectByIndex(2));
    // With both outputs null, the call succeeds without reading anything.
    EXPECT_TRUE(volume.GetSizeBytes(nullptr, nullptr)) << "nothing asked, nothing read";
    uint64_t total = 0;
    uint64_t free = 0;
    ASSERT_TRUE(volume.GetSizeBytes(&total, &free));
    uint64_t kbTotal = 0;
    uint64_t kbFree = 0;
    ASSERT_TRUE(volume.GetSizeKB(&kbTotal, nullptr));
    ASSERT_TRUE(volume.GetSizeKB(nullptr, &kbFree));
    // KB is bytes shifted right by 10, MB is KB / 1024 and GB is KB / 1048576.
    EXPECT_EQ(kbTotal, total >> 10);
    // Free space moves while others write.
    EXPECT_NEAR(double(kbFree), double(free >> 10), 256.0 * 1024);
    double mb = 0;
    double gb = 0;
    ASSERT_TRUE(volume.GetSizeMB(&mb, nullptr));
    ASSERT_TRUE(volume.GetSizeGB(nullptr, &gb));
    EXPECT_DOUBLE_EQ(mb, double(total >> 10) / 1024);
    EXPECT_NEAR(gb, double(free >> 10) / 1048576, 0.25);
    // A volume whose sizes cannot be read answers false and leaves the outputs alone.
    ASSERT_TRUE(volume.SelectByIndex(3));
    total = 42;
    mb = 4.2;
    EXPECT_FALSE(volume.GetSizeBytes(&total, nullptr));
    EXPECT_FALSE(volume.GetSizeMB(&mb, nullptr));
    EXPECT_EQ(total, 42u);
    EXPECT_EQ(mb, 4.2);
}

TEST_F(MountedVolumeTest, ReferenceNumbersSelectTheVolumeOfTheirFileSystem) {
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(dir.str().c_str(), &ref, nullptr), noErr);
    // The reference number of the volume that holds the temporary folder.
    const FSVolumeRefNum refNum = ZR_FSRefGetVolume(&ref);
    ASSERT_NE(refNum, 0);

    CZR_Volume volume;
    ASSERT_TRUE(volume.SelectByRefNum(refNum));
    struct stat chosen {};
    struct stat item {};
    ASSERT_EQ(stat(dir.str().c_str(), &item), 0);
    // Only "/" and the temporary folder are real mount points here, so index 1 stands for "/" and
    // any other index for the folder.
    const std::string mountPoint = volume.GetIndex() == 1 ? "/" : dir.str();
    ASSERT_EQ(stat(mountPoint.c_str(), &chosen), 0);
    EXPECT_EQ(chosen.st_dev, item.st_dev) << "the first volume on the item's device";

    uint64_t total = 0;
    uint64_t expected = 0;
    ASSERT_TRUE(CZR_Volume::GetSizesOf(refNum, &total, nullptr));
    ASSERT_TRUE(volume.GetSizeBytes(&expected, nullptr));
    EXPECT_EQ(total, expected);

    const int selected = volume.GetIndex();
    // Neither number belongs to a mounted file system.
    for (const FSVolumeRefNum unknown : {FSVolumeRefNum(0), FSVolumeRefNum(-29999)}) {
        EXPECT_FALSE(volume.SelectByRefNum(unknown));
        EXPECT_EQ(volume.GetIndex(), selected) << "a failed selection keeps the last";
        total = 42;
        EXPECT_FALSE(CZR_Volume::GetSizesOf(unknown, &total, nullptr));
        EXPECT_EQ(total, 42u);
    }
}

// Counts presses and always answers false; the counter is static, so it can still be read after
// SetEjectBackend has taken the object.
class CountingEject : public zr::platform::EjectBackend {
public:
    bool PressEjectKey() override {
        ++presses;
        return false;
    }
    static inline int presses = 0;
};

TEST(TrayTest, OpenAndClosePressTheSameKeyAndAnswerTrue) {
    // With no backend set, the call still answers true.
    EXPECT_TRUE(ZR_OpenCDTray()) << "also without a backend";
    zr::platform::SetEjectBackend(std::make_unique<CountingEject>());
    EXPECT_TRUE(ZR_OpenCDTray());
    EXPECT_TRUE(ZR_CloseCDTray());
    zr::platform::SetEjectBackend(nullptr);
    // Open and close each pressed once, and both answered true although the backend returned
    // false; the call made before the backend was set is not counted.
    EXPECT_EQ(CountingEject::presses, 2);
}

} // namespace
