/*
 * Checks the copy engine ZR_FsuObjectCopy and its helpers. Two rule tests cover buffer size from a
 * volume grade and unique copy names. The fixture tests build a tree under src (a.txt, sub/b.bin
 * of 70000 bytes, sub/deeper/c.txt, an empty folder, plus outside.txt beside it) and copy it into
 * dst, checking attributes, links, hard links, duplicate actions, faults injected by
 * ZR_ScopedFileFault, refusal to copy into itself, level limits, filter callbacks and folder
 * removal. A fidelity test compares lstat data and extended attributes of every item before and
 * after, as `cp -a` keeps them.
 */
#include "foundation/ZR_CopyEngine.h"

#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace fs = std::filesystem;
using zr::test::readFile;
using zr::test::TempDir;
using zr::test::writeFile;

namespace {

// The filter returns this value to stop a copy, and ZR_FsuObjectCopy is expected to pass it back
// unchanged.
constexpr OSErr kStopCopy = -128;

// Failure is reported through EXPECT, so the caller still receives a zeroed ref and the test
// carries on.
FSRef refOf(const fs::path& p) {
    FSRef r{};
    EXPECT_EQ(FSPathMakeRef(p.c_str(), &r, nullptr), noErr) << p;
    return r;
}

FSCatalogInfo infoOf(const fs::path& p) {
    FSRef r = refOf(p);
    FSCatalogInfo info{};
    EXPECT_EQ(FSGetCatalogInfo(&r, kFSCatInfoGettableInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    return info;
}

// ASSERT in a void helper ends only the helper, not the calling test.
void setInfo(const fs::path& p, FSCatalogInfoBitmap which, const FSCatalogInfo& info) {
    FSRef r = refOf(p);
    ASSERT_EQ(FSSetCatalogInfo(&r, which, &info), noErr);
}

// Equal only when seconds and fraction all match, so the copy must keep sub-second precision.
bool sameDate(const UTCDateTime& a, const UTCDateTime& b) {
    return a.highSeconds == b.highSeconds && a.lowSeconds == b.lowSeconds &&
           a.fraction == b.fraction;
}

// Relative paths are sorted so two trees compare regardless of iteration order; the iterator does
// not descend through symlinked folders by default, so "loop" is listed but not entered.
std::vector<std::string> listTree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        out.push_back(e.path().lexically_relative(root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Copies source into the folder dest under its own name, failing on duplicates by default;
// maxLevels 0 places no level limit, and made receives the new item.
OSErr copyItem(const fs::path& source, const fs::path& dest, int action = kZRDuplicateFail,
               FSRef* made = nullptr, UInt32 maxLevels = 0) {
    FSRef s = refOf(source), d = refOf(dest);
    return ZR_FsuObjectCopy(&s, &d, maxLevels, 0, action, nullptr, false, false, nullptr, nullptr,
                            made, nullptr);
}

// Each row gives a grade, a length and the expected size; grades of 0 or above, and the length 17
// even with grade -40000, all give 262144.
TEST(CopyEngineRulesTest, BufferSizeFromVolumeGrade) {
    const struct {
        SInt32 grade;
        size_t length;
        size_t size;
    } cases[] = {{-40000, 32, 9728},   {-2000, 32, 1024},    {-100000000, 32, 2097152},
                 {0, 32, 262144},      {-40000, 17, 262144}, {5000, 32, 262144},
                 {-4096 * 4, 32, 4096}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_FsuCopyBufferSize(c.grade, c.length), c.size) << c.grade << " " << c.length;
    }
}

// The number goes before the last extension only ("a.tar 3.gz"), and a leading dot does not start
// an extension, so ".hidden" takes it at the end.
TEST(CopyEngineRulesTest, UniqueCopyNames) {
    EXPECT_EQ(ZR_FsuUniqueCopyName("Movie.swf", 2), "Movie 2.swf");
    EXPECT_EQ(ZR_FsuUniqueCopyName("README", 1), "README 1");
    EXPECT_EQ(ZR_FsuUniqueCopyName(".hidden", 1), ".hidden 1");
    EXPECT_EQ(ZR_FsuUniqueCopyName("a.tar.gz", 3), "a.tar 3.gz");
}

class CopyEngineTest : public testing::Test {
protected:
    // Runs before each test, so every test starts from the same tree; outside.txt lies beside src
    // rather than in it, for links that leave the tree.
    void SetUp() override {
        src = dir.path() / "src";
        dst = dir.path() / "dst";
        fs::create_directories(src / "sub/deeper");
        fs::create_directories(src / "empty");
        fs::create_directories(dst);
        writeFile(src / "a.txt", "alpha");
        writeFile(src / "sub/b.bin", std::string(70000, 'b'));
        writeFile(src / "sub/deeper/c.txt", "gamma");
        writeFile(dir.path() / "outside.txt", "outside");
    }

    TempDir dir;
    fs::path src, dst;
};

TEST_F(CopyEngineTest, CopiesATreeWithItsAttributes) {
    FSCatalogInfo info{};
    info.finderInfo.fileType = ZR_FourCC('T', 'E', 'X', 'T');
    info.finderInfo.fileCreator = ZR_FourCC('Z', 'R', 'Z', 'R');
    // kHasBeenInited is set so the copy can be checked to have it cleared, while invisible and
    // locked are kept.
    info.finderInfo.finderFlags = kIsInvisible | kHasBeenInited;
    info.nodeFlags = kFSNodeLockedMask;
    setInfo(src / "a.txt", kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, info);
    FSCatalogInfo created{};
    created.createDate.lowSeconds = 3000000000u;
    setInfo(src / "sub/b.bin", kFSCatInfoCreateDate, created);
    chmod((src / "sub/b.bin").c_str(), 0640);
    chmod((src / "sub").c_str(), 0750);
    // "link" leaves the tree by a relative target; "loop" points at the folder holding src, so
    // following it would recurse into the copy's own source.
    fs::create_symlink("../outside.txt", src / "link");
    fs::create_symlink(dir.path(), src / "loop");
    {
        FSRef b = refOf(src / "sub/b.bin");
        HFSUniStr255 rsrc{};
        ASSERT_EQ(FSGetResourceForkName(&rsrc), noErr);
        ASSERT_EQ(FSCreateFork(&b, rsrc.length, rsrc.unicode), noErr);
        SInt16 fork = 0;
        ASSERT_EQ(FSOpenFork(&b, rsrc.length, rsrc.unicode, fsWrPerm, &fork), noErr);
        ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 3, "res", nullptr), noErr);
        ASSERT_EQ(FSCloseFork(fork), noErr);
    }
    // Taken before the copy so the copy's dates and permissions are compared with the source's,
    // not with the time of copying.
    const FSCatalogInfo before = infoOf(src / "sub/b.bin");
    const FSCatalogInfo beforeFolder = infoOf(src / "sub");

    FSRef made{};
    // The folder keeps its name, so made must point at dst/src.
    ASSERT_EQ(copyItem(src, dst, kZRDuplicateFail, &made), noErr);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&made), (dst / "src").string());
    const fs::path out = dst / "src";
    EXPECT_EQ(listTree(out), listTree(src));
    EXPECT_EQ(readFile(out / "a.txt"), "alpha");
    EXPECT_EQ(readFile(out / "sub/b.bin"), std::string(70000, 'b'));
    EXPECT_EQ(readFile(out / "sub/deeper/c.txt"), "gamma");

    const FSCatalogInfo a = infoOf(out / "a.txt");
    EXPECT_EQ(a.finderInfo.fileType, ZR_FourCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(a.finderInfo.fileCreator, ZR_FourCC('Z', 'R', 'Z', 'R'));
    EXPECT_EQ(a.finderInfo.finderFlags, kIsInvisible) << "inited flag cleared";
    EXPECT_EQ(a.nodeFlags & kFSNodeLockedMask, kFSNodeLockedMask);

    const FSCatalogInfo b = infoOf(out / "sub/b.bin");
    EXPECT_EQ(b.permissions.mode & 07777, 0640);
    EXPECT_TRUE(sameDate(b.contentModDate, before.contentModDate));
    EXPECT_TRUE(sameDate(b.createDate, before.createDate)) << "a set creation date is kept";
    EXPECT_EQ(b.rsrcLogicalSize, 3u);
    const FSCatalogInfo sub = infoOf(out / "sub");
    EXPECT_EQ(sub.permissions.mode & 07777, 0750);
    EXPECT_TRUE(sameDate(sub.contentModDate, beforeFolder.contentModDate));

    EXPECT_TRUE(fs::is_symlink(out / "link"));
    EXPECT_EQ(fs::read_symlink(out / "link"), "../outside.txt");
    EXPECT_TRUE(fs::is_symlink(out / "loop")) << "a link to a folder is never followed";
    EXPECT_EQ(readFile(src / "a.txt"), "alpha");
}

// What `cp -a` keeps of one item, read without reading any folder or file content (which
// would move access times).
struct ItemRecord {
    mode_t mode = 0;
    uid_t user = 0;
    gid_t group = 0;
    off_t size = 0;
    timespec access{}, modification{};
    std::string linkTarget;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Both seconds and nanoseconds must match, so times are compared at full precision.
bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const ItemRecord& a, const ItemRecord& b) {
    return a.mode == b.mode && a.user == b.user && a.group == b.group && a.size == b.size &&
           a.access == b.access && a.modification == b.modification &&
           a.linkTarget == b.linkTarget && a.attributes == b.attributes;
}

// gtest uses this to print records in failure messages; attribute values appear only as their
// sizes.
std::ostream& operator<<(std::ostream& out, const ItemRecord& r) {
    out << std::oct << r.mode << std::dec << " " << r.user << ":" << r.group << " size " << r.size
        << " atime " << r.access.tv_sec << "." << r.access.tv_nsec << " mtime "
        << r.modification.tv_sec << "." << r.modification.tv_nsec << " -> '" << r.linkTarget
        << "' xattrs";
    for (const auto& [name, value] : r.attributes) {
        out << " " << name << "(" << value.size() << ")";
    }
    return out;
}

// lstat describes links themselves; folder sizes are recorded as 0 so they take no part in the
// comparison.
ItemRecord recordOf(const fs::path& p) {
    ItemRecord r;
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    r.mode = st.st_mode;
    r.user = st.st_uid;
    r.group = st.st_gid;
    r.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    r.access = st.st_atim;
    r.modification = st.st_mtim;
    if (S_ISLNK(st.st_mode)) {
        r.linkTarget = fs::read_symlink(p).string();
        // Reading a link moves its access time; put it back so the record reads nothing.
        const timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
        EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // llistxattr returns the names packed as zero-terminated strings, so the loop steps past each
    // by its length plus one; the 64 KiB buffers bound the name list and each value.
    std::string names(65536, '\0');
    const ssize_t listed = llistxattr(p.c_str(), names.data(), names.size());
    EXPECT_GE(listed, 0) << p;
    for (size_t at = 0; listed > 0 && at < static_cast<size_t>(listed);
         at += std::strlen(&names[at]) + 1) {
        std::string value(65536, '\0');
        const ssize_t n = lgetxattr(p.c_str(), &names[at], value.data(), value.size());
        EXPECT_GE(n, 0) << p << " " << &names[at];
        // A failed read, already reported, is recorded as an empty value.
        value.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
        r.attributes.emplace_back(&names[at], value);
    }
    // Sorted so the order in which attributes are listed does not matter.
    std::sort(r.attributes.begin(), r.attributes.end());
    return r;
}

void setTimes(const fs::path& p, long seconds, long nanoseconds) {
    // Access time is set 7 seconds and 11 nanoseconds after modification so a swap would show:
    // seconds 1500000000 with 123456789 ns give access 1500000007 s and 123456800 ns;
    // AT_SYMLINK_NOFOLLOW sets a link's own times.
    const timespec times[2] = {{seconds + 7, nanoseconds + 11}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

void setAttribute(const fs::path& p, const char* name, const std::string& value) {
    ASSERT_EQ(lsetxattr(p.c_str(), name, value.data(), value.size(), 0), 0) << p << " " << name;
}

TEST(CopyEngineFidelityTest, TheCopyMatchesItsSourceAttributeByAttribute) {
    TempDir dir;
    const fs::path src = dir.path() / "tree", dst = dir.path() / "dst";
    fs::create_directories(src / "folder/inner");
    fs::create_directories(src / "read-only");
    fs::create_directories(dst);
    writeFile(src / "plain.txt", "no attributes at all");
    writeFile(src / "tagged.bin", std::string(100000, 't'));
    writeFile(src / "folder/inner/typed.swf", "FWS");
    writeFile(src / "read-only/locked.txt", "r");
    writeFile(src / "empty", "");
    // The attributes include binary bytes with an embedded zero, a 3000-byte value, one on a
    // folder and an empty value.
    setAttribute(src / "tagged.bin", "user.comment", "a comment");
    setAttribute(src / "tagged.bin", "user.binary", std::string("\0\1\2\377", 4));
    setAttribute(src / "tagged.bin", "user.large", std::string(3000, 'x'));
    setAttribute(src / "folder", "user.folder", "on a folder");
    setAttribute(src / "empty", "user.empty-value", "");
    {
        FSCatalogInfo info{};
        info.finderInfo.fileType = ZR_FourCC('S', 'W', 'F', 'L');
        info.finderInfo.fileCreator = ZR_FourCC('Z', 'R', 'Z', 'R');
        setInfo(src / "folder/inner/typed.swf", kFSCatInfoFinderInfo, info);
    }
    fs::create_symlink("plain.txt", src / "relative-link");
    fs::create_symlink(dir.path() / "elsewhere", src / "dangling-link");
    fs::create_symlink("../folder", src / "folder/inner/link-to-folder");
    ASSERT_EQ(chmod((src / "plain.txt").c_str(), 0604), 0);
    ASSERT_EQ(chmod((src / "tagged.bin").c_str(), 04751), 0);
    ASSERT_EQ(chmod((src / "read-only/locked.txt").c_str(), 0444), 0);
    // Ownership is changed only when running as root, which lchown to other ids requires;
    // otherwise the copy must carry the current user's ids.
    if (geteuid() == 0) {
        ASSERT_EQ(lchown((src / "plain.txt").c_str(), 1234, 4321), 0);
        ASSERT_EQ(lchown((src / "relative-link").c_str(), 1234, 4321), 0);
    }
    const std::vector<std::string> items = {"plain.txt",
                                            "tagged.bin",
                                            "empty",
                                            "relative-link",
                                            "dangling-link",
                                            "folder/inner/typed.swf",
                                            "folder/inner/link-to-folder",
                                            "read-only/locked.txt",
                                            "folder/inner",
                                            "folder",
                                            "read-only",
                                            ""};
    // Items are a day (86400 s) apart, and nanoseconds vary with second % 1000: the first gets
    // 123456789, the second, at 1500086400, 123457189.
    long second = 1500000000;
    for (const std::string& item : items) { // deepest last-touched folders last
        setTimes(src / item, second, 123456789 + second % 1000);
        second += 86400;
    }
    // Write permission is taken from the folder only after everything inside it is set up; the
    // copy must still fill it with locked.txt and finish with mode 0555.
    ASSERT_EQ(chmod((src / "read-only").c_str(), 0555), 0);
    std::vector<ItemRecord> before;
    for (const std::string& item : items) {
        before.push_back(recordOf(src / item));
    }

    // Each record must match, including both times to the nanosecond, owners, mode bits such as
    // setuid 04751, link targets and extended attributes.
    ASSERT_EQ(copyItem(src, dst), noErr);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(recordOf(dst / "tree" / items[i]), before[i]) << "'" << items[i] << "'";
    }
    EXPECT_EQ(listTree(dst / "tree"), listTree(src));
    EXPECT_EQ(readFile(dst / "tree/tagged.bin"), std::string(100000, 't'));
}

// Names of one file within the tree stay names of one file in the copy, as `cp -a` keeps them,
// across folders and levels; a file linked from outside the tree is copied once inside it.
TEST_F(CopyEngineTest, HardLinksWithinTheTreeStayLinks) {
    // a.txt gets three names across levels and c.txt two; outside-link.txt shares its file with a
    // name outside the tree, so the copy must make it a separate file with one link.
    fs::create_hard_link(src / "a.txt", src / "sub/a-again.txt");
    fs::create_hard_link(src / "a.txt", src / "sub/deeper/a-third.txt");
    fs::create_hard_link(src / "sub/deeper/c.txt", src / "c-again.txt");
    fs::create_hard_link(dir.path() / "outside.txt", src / "sub/outside-link.txt");
    // The copy is repeated with a filter that returns the error it receives, to check that
    // installing a filter changes nothing about hard links.
    for (const bool withFilter : {false, true}) {
        SCOPED_TRACE(withFilter ? "with a filter" : "without a filter");
        // Removes the previous round's copy so kZRDuplicateFail does not refuse it.
        fs::remove_all(dst / "src");
        FSRef s = refOf(src), d = refOf(dst);
        const ZR_FsuCopyFilter filter = [](bool, UInt32, OSErr err, const FSCatalogInfo*,
                                           const FSRef*, const FSSpec*, const HFSUniStr255*,
                                           void*) { return err; };
        ASSERT_EQ(ZR_FsuObjectCopy(&s, &d, 0, 0, kZRDuplicateFail, nullptr, false, false,
                                   withFilter ? filter : nullptr, nullptr, nullptr, nullptr),
                  noErr);
        const fs::path copy = dst / "src";
        EXPECT_TRUE(fs::equivalent(copy / "a.txt", copy / "sub/a-again.txt"));
        EXPECT_TRUE(fs::equivalent(copy / "a.txt", copy / "sub/deeper/a-third.txt"));
        EXPECT_TRUE(fs::equivalent(copy / "sub/deeper/c.txt", copy / "c-again.txt"));
        EXPECT_EQ(fs::hard_link_count(copy / "a.txt"), 3u);
        EXPECT_EQ(fs::hard_link_count(copy / "c-again.txt"), 2u);
        EXPECT_EQ(fs::hard_link_count(copy / "sub/outside-link.txt"), 1u);
        // The copy's names are new files, not further links to the source.
        EXPECT_FALSE(fs::equivalent(copy / "a.txt", src / "a.txt"));
        EXPECT_EQ(readFile(copy / "sub/a-again.txt"), "alpha");
        EXPECT_EQ(readFile(copy / "sub/outside-link.txt"), "outside");
        EXPECT_EQ(fs::hard_link_count(copy / "sub/b.bin"), 1u);
    }
}

TEST_F(CopyEngineTest, CopiesAFileUnderANewName) {
    // The name argument gives the copy a new name, and spec receives the created item.
    FSRef s = refOf(src / "a.txt"), d = refOf(dst);
    HFSUniStr255 name{};
    ASSERT_TRUE(ZR_UTF8ToUniName("renamed.txt", &name));
    FSSpec spec{};
    ASSERT_EQ(ZR_FsuObjectCopy(&s, &d, 0, 0, kZRDuplicateFail, &name, false, false, nullptr,
                               nullptr, nullptr, &spec),
              noErr);
    EXPECT_EQ(readFile(dst / "renamed.txt"), "alpha");
    EXPECT_EQ(ZR_FSSpecGetPOSIXPath(&spec), (dst / "renamed.txt").string());
}

TEST_F(CopyEngineTest, DuplicateActions) {
    // With Fail, an existing name gives dupFNErr and the old file stays; Replace overwrites a.txt
    // but neither touches the existing .DeleteMe nor creates ".DeleteMe 1"; Unique skips the taken
    // "a 1.txt" and picks "a 2.txt".
    writeFile(dst / "a.txt", "old");
    EXPECT_EQ(copyItem(src / "a.txt", dst, kZRDuplicateFail), dupFNErr);
    EXPECT_EQ(readFile(dst / "a.txt"), "old");

    writeFile(dst / ".DeleteMe", "left over from an earlier run");
    ASSERT_EQ(copyItem(src / "a.txt", dst, kZRDuplicateReplace), noErr);
    EXPECT_EQ(readFile(dst / "a.txt"), "alpha");
    EXPECT_EQ(readFile(dst / ".DeleteMe"), "left over from an earlier run");
    EXPECT_FALSE(fs::exists(dst / ".DeleteMe 1"));

    writeFile(dst / "a 1.txt", "taken");
    FSRef made{};
    ASSERT_EQ(copyItem(src / "a.txt", dst, kZRDuplicateUnique, &made), noErr);
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&made), (dst / "a 2.txt").string());

    // A folder replaces a file of its name.
    writeFile(dst / "sub", "a file");
    ASSERT_EQ(copyItem(src / "sub", dst, kZRDuplicateReplace), noErr);
    EXPECT_EQ(readFile(dst / "sub/deeper/c.txt"), "gamma");
}

TEST_F(CopyEngineTest, ReplaceNeverDeletesTheSource) {
    // Replacing the folder "sub" with b.bin would delete the source itself, so the copy is refused
    // with dupFNErr and b.bin keeps its 70000 bytes.
    FSRef s = refOf(src / "sub/b.bin"), d = refOf(src);
    HFSUniStr255 name{};
    ASSERT_TRUE(ZR_UTF8ToUniName("sub", &name));
    EXPECT_EQ(ZR_FsuObjectCopy(&s, &d, 0, 0, kZRDuplicateReplace, &name, false, false, nullptr,
                               nullptr, nullptr, nullptr),
              dupFNErr);
    EXPECT_EQ(readFile(src / "sub/b.bin"), std::string(70000, 'b'));

    // Onto itself: the item ends up as its own copy.
    FSRef a = refOf(src / "a.txt");
    // Source and destination are the same file here; the file keeps its content and no .DeleteMe
    // is left behind in src.
    ASSERT_EQ(ZR_FsuObjectCopy(&a, &d, 0, 0, kZRDuplicateReplace, nullptr, false, false, nullptr,
                               nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(readFile(src / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(src / ".DeleteMe"));
}

TEST_F(CopyEngineTest, FailedReplaceRestoresTheExistingItem) {
    fs::create_directories(dst / "src");
    writeFile(dst / "src/keep.txt", "keep");
    // Every read of c.txt fails with EIO, so the replace fails with ioErr and the earlier dst/src
    // with keep.txt is restored as it was.
    ZR_ScopedFileFault fault([](ZR_FileOp op, const std::string& path) {
        return op == ZR_FileOp::Read && path.ends_with("c.txt") ? EIO : 0;
    });
    EXPECT_EQ(copyItem(src, dst, kZRDuplicateReplace), ioErr);
    EXPECT_EQ(listTree(dst), (std::vector<std::string>{"src", "src/keep.txt"}));
    EXPECT_EQ(readFile(dst / "src/keep.txt"), "keep");
}

TEST_F(CopyEngineTest, AnErrorInsideAFolderFailsTheCopyAndLeavesNoHalfCopy) {
    const auto sourceTree = listTree(src);
    const struct {
        ZR_FileOp op;
        const char* file;
        int err;
        OSErr status;
    } cases[] = {
        {ZR_FileOp::Open, "b.bin", EACCES, permErr},  // unreadable file
        {ZR_FileOp::Open, "deeper", EACCES, permErr}, // unreadable folder
        {ZR_FileOp::Write, "c.txt", ENOSPC, dskFulErr},
        {ZR_FileOp::Create, "b.bin", EROFS, wPrErr}, // read-only destination
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The fault fires only for the case's operation on a path ending in its name, with Write
        // and Create matched inside dst and Open in the source; each errno maps to the status
        // checked below, and afterwards dst is empty and the source untouched.
        ZR_ScopedFileFault fault([&c, this](ZR_FileOp op, const std::string& path) {
            const bool inDest = path.starts_with(dst.string());
            const bool wantDest = c.op == ZR_FileOp::Write || c.op == ZR_FileOp::Create;
            return op == c.op && path.ends_with(c.file) && inDest == wantDest ? c.err : 0;
        });
        EXPECT_EQ(copyItem(src, dst), c.status);
        EXPECT_TRUE(fs::is_empty(dst));
        EXPECT_EQ(listTree(src), sourceTree);
        EXPECT_EQ(readFile(src / "sub/b.bin"), std::string(70000, 'b'));
    }
}

TEST_F(CopyEngineTest, ASpecialFileFailsTheCopyWithoutWaiting) {
    // Opening a FIFO for reading would block until a writer appears; the copy must instead fail
    // with notAFileErr and leave dst empty.
    ASSERT_EQ(mkfifo((src / "sub/pipe").c_str(), 0600), 0);
    EXPECT_EQ(copyItem(src, dst), notAFileErr);
    EXPECT_TRUE(fs::is_empty(dst));
}

TEST_F(CopyEngineTest, AFolderIsNeverCopiedIntoItself) {
    // Refused for a target below the source, for the source itself, and for a path through the
    // symlink "alias" that resolves into src/sub.
    EXPECT_EQ(copyItem(src, src / "sub/deeper"), kZRDestinationInsideSourceErr);
    EXPECT_EQ(copyItem(src, src), kZRDestinationInsideSourceErr);
    fs::create_symlink(src / "sub", dir.path() / "alias");
    EXPECT_EQ(copyItem(src, dir.path() / "alias/deeper"), kZRDestinationInsideSourceErr);
    EXPECT_FALSE(fs::exists(src / "sub/deeper/src"));
    EXPECT_FALSE(fs::exists(src / "src"));
}

TEST_F(CopyEngineTest, LevelLimitCreatesButDoesNotFillDeepFolders) {
    // With one level, top-level items are copied and the folder sub is created but left empty.
    ASSERT_EQ(copyItem(src, dst, kZRDuplicateFail, nullptr, 1), noErr);
    EXPECT_EQ(listTree(dst / "src"), (std::vector<std::string>{"a.txt", "empty", "sub"}));
}

// Records the level and name of each item the filter sees; a non-negative stopAfter makes the
// filter stop the copy once more items than that are logged.
struct FilterLog {
    std::vector<std::pair<UInt32, std::string>> items;
    int stopAfter = -1;
};

// In these tests the filter is expected to be called with noErr and a non-null ref; the HFS name
// is converted to UTF-8 for the log.
OSErr recordingFilter(bool, UInt32 level, OSErr err, const FSCatalogInfo*, const FSRef* ref,
                      const FSSpec*, const HFSUniStr255* name, void* data) {
    auto* log = static_cast<FilterLog*>(data);
    std::string text;
    ZR_UniNameToUTF8(name->length, name->unicode, text);
    log->items.emplace_back(level, text);
    EXPECT_EQ(err, noErr);
    EXPECT_NE(ref, nullptr);
    // With stopAfter 2 the third call returns kStopCopy.
    if (log->stopAfter >= 0 && static_cast<int>(log->items.size()) > log->stopAfter) {
        return kStopCopy;
    }
    return noErr;
}

TEST_F(CopyEngineTest, FilterSeesEveryItemDepthFirstAndCanStop) {
    FilterLog log;
    FSRef s = refOf(src), d = refOf(dst);
    // The root is level 0 and each folder's items follow it before the next sibling, so sub's
    // contents, and then c.txt at level 3, come after the top-level items.
    ASSERT_EQ(ZR_FsuObjectCopy(&s, &d, 0, kFSCatInfoDataSizes, kZRDuplicateFail, nullptr, false,
                               true, recordingFilter, &log, nullptr, nullptr),
              noErr);
    const std::vector<std::pair<UInt32, std::string>> expected = {
        {0, "src"},   {1, "a.txt"},  {1, "empty"}, {1, "sub"},
        {2, "b.bin"}, {2, "deeper"}, {3, "c.txt"}};
    EXPECT_EQ(log.items, expected);

    FilterLog stopping;
    stopping.stopAfter = 2;
    HFSUniStr255 other{};
    ZR_UTF8ToUniName("other", &other);
    // Stopped after two items under the name "other", the copy returns kStopCopy and leaves
    // nothing named other in dst.
    EXPECT_EQ(ZR_FsuObjectCopy(&s, &d, 0, 0, kZRDuplicateFail, &other, false, true, recordingFilter,
                               &stopping, nullptr, nullptr),
              kStopCopy);
    EXPECT_FALSE(fs::exists(dst / "other"));
}

TEST_F(CopyEngineTest, FolderRemoveDeletesLockedItemsAndNeverFollowsLinks) {
    // Locked items must still be deleted, and the link to keep is removed as a link, so
    // keep/sentinel survives; a file gives dirNFErr, and null gives paramErr, as it does for
    // ZR_FsuCopyUndoItem.
    FSCatalogInfo locked{};
    locked.nodeFlags = kFSNodeLockedMask;
    setInfo(src / "sub/b.bin", kFSCatInfoNodeFlags, locked);
    setInfo(src / "empty", kFSCatInfoNodeFlags, locked);
    fs::create_directories(dir.path() / "keep");
    writeFile(dir.path() / "keep/sentinel", "s");
    fs::create_symlink(dir.path() / "keep", src / "sub/link-to-folder");

    FSRef file = refOf(src / "a.txt");
    EXPECT_EQ(ZR_FsuFolderRemove(&file), dirNFErr);
    FSRef folder = refOf(src);
    ASSERT_EQ(ZR_FsuFolderRemove(&folder), noErr);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(readFile(dir.path() / "keep/sentinel"), "s");
    EXPECT_EQ(ZR_FsuFolderRemove(nullptr), paramErr);
    EXPECT_EQ(ZR_FsuCopyUndoItem(nullptr), paramErr);
}

TEST_F(CopyEngineTest, FolderEmptyKeepsTheFolder) {
    FSRef folder = refOf(src);
    // Removes the folder's content but keeps the folder itself.
    ASSERT_EQ(ZR_FsuFolderEmpty(&folder), noErr);
    EXPECT_TRUE(fs::is_directory(src));
    EXPECT_TRUE(fs::is_empty(src));
}

} // namespace
