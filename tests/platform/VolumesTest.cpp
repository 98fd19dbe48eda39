/*
 * Tests the volume listing. ParseMountTable turns /proc/mounts-style lines (device, mount point,
 * type, options) into a list that starts with the root under its volume name, even for an empty
 * table. It then adds disks and network shares in table order. VolumeSpaceAt reports total and
 * free bytes, SetMountTableForTesting swaps in a table until given nullopt, and PressEjectKey only
 * reaches a backend installed with SetEjectBackend.
 */
#include "platform/system/Volumes.h"
#include "platform/cf/CFURL.h"
#include "platform/system/MediaEject.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace zr::platform;

struct TableCase {
    const char* what;
    std::string table;
    std::vector<std::string> mountPoints; // after the root, always first
    // The last path component of each mount point, after unescaping.
    std::vector<std::string> names;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.what;
}

class MountTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(MountTableTest, KeepsDisksAndSharesOnly) {
    const TableCase& c = GetParam();
    const auto volumes = ParseMountTable(c.table);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].name, zr::cf::rootVolumeName());
    std::vector<std::string> points;
    std::vector<std::string> names;
    // Index 0 is the root, checked above, so only the remaining entries are compared.
    for (size_t i = 1; i < volumes.size(); ++i) {
        points.push_back(volumes[i].mountPoint);
        names.push_back(volumes[i].name);
    }
    EXPECT_EQ(points, c.mountPoints);
    EXPECT_EQ(names, c.names);
}

// Kernel file systems and an overlay root add nothing, and /dev/sda1 on / is not listed twice.
// \040, \011 and \134 are octal escapes for a blank, a tab and a backslash; an escape without
// three octal digits stays literal. nfs4 and cifs shares count, but a loop-mounted squashfs does
// not. A repeated mount point is kept once, and one-field lines, relative mount points and blank
// lines are skipped.
INSTANTIATE_TEST_SUITE_P(
    Tables, MountTableTest,
    testing::Values(
        TableCase{"empty", "", {}, {}},
        TableCase{"kernel file systems only",
                  "proc /proc proc rw 0 0\nsysfs /sys sysfs rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
                  "overlay / overlay rw 0 0\n",
                  {},
                  {}},
        TableCase{"disks in table order, the root once",
                  "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/u/USB ext4 rw 0 0\n"
                  "/dev/sr0 /media/u/CD iso9660 ro 0 0\n",
                  {"/media/u/USB", "/media/u/CD"},
                  {"USB", "CD"}},
        TableCase{"escaped blanks, tabs and backslashes",
                  "/dev/sdc1 /media/My\\040Disk vfat rw 0 0\n"
                  "/dev/sdd1 /mnt/a\\011b\\134c ext4 rw 0 0\n",
                  {"/media/My Disk", "/mnt/a\tb\\c"},
                  {"My Disk", "a\tb\\c"}},
        TableCase{"bad escapes stay as they are",
                  "/dev/sde1 /mnt/x\\09 ext4 rw 0 0\n/dev/sdf1 /mnt/y\\ ext4 rw 0 0\n",
                  {"/mnt/x\\09", "/mnt/y\\"},
                  {"x\\09", "y\\"}},
        TableCase{"network shares count, loop images do not",
                  "server:/export /net/home nfs4 rw 0 0\n//srv/share /net/smb cifs rw 0 0\n"
                  "/dev/loop3 /snap/core/1 squashfs ro 0 0\n",
                  {"/net/home", "/net/smb"},
                  {"home", "smb"}},
        TableCase{"a mount point seen twice, short and relative lines",
                  "/dev/sdb1 /media/A ext4 rw 0 0\n/dev/sdb2 /media/A ext4 rw 0 0\n"
                  "/dev/sdb3\n/dev/sdb4 relative ext4 rw 0 0\n\n",
                  {"/media/A"},
                  {"A"}}),
    zr::test::CaseNamer{});

TEST(VolumeSpaceTest, RootHasSpaceAndMissingFoldersHaveNone) {
    const auto root = VolumeSpaceAt("/");
    ASSERT_TRUE(root);
    EXPECT_GT(root->total, 0u);
    EXPECT_LE(root->free, root->total);
    // A path that does not exist gives no answer.
    EXPECT_FALSE(VolumeSpaceAt("/no/such/mount/point"));
}

TEST(VolumeSpaceTest, TestTableReplacesTheSystemsUntilCleared) {
    SetMountTableForTesting("/dev/sdz9 /media/Only ext4 rw 0 0\n");
    // Two entries: the root listed first, plus the single table line.
    EXPECT_EQ(MountedVolumes().size(), 2u);
    EXPECT_EQ(MountedVolumes()[1].name, "Only");
    // nullopt restores the system's own table, whose first entry is again the root.
    SetMountTableForTesting(std::nullopt);
    EXPECT_EQ(MountedVolumes()[0].mountPoint, "/");
}

class CountingEject : public EjectBackend {
public:
    // The backend keeps a reference, so the counter must outlive it; the test uninstalls the
    // backend before presses goes out of scope.
    explicit CountingEject(int& presses) : presses(presses) {}
    // The count starts at 0, so it is positive after any press and the press reports success.
    bool PressEjectKey() override { return ++presses > 0; }

private:
    int& presses;
};

TEST(EjectTest, OnlyAnInstalledBackendIsPressed) {
    // This test assumes no backend is installed when it starts.
    EXPECT_EQ(GetEjectBackend(), nullptr);
    EXPECT_FALSE(PressEjectKey());
    int presses = 0;
    // The backend is handed over as a unique_ptr, so the eject code owns it from here on.
    SetEjectBackend(std::make_unique<CountingEject>(presses));
    EXPECT_TRUE(PressEjectKey());
    EXPECT_TRUE(PressEjectKey());
    SetEjectBackend(nullptr);
    EXPECT_FALSE(PressEjectKey());
    // Two presses reached the backend; the press made after uninstalling did not.
    EXPECT_EQ(presses, 2);
}

} // namespace
