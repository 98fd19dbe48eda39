/*
 * Checks CZR_Path and the ZR_Path helpers, first on text alone and then against a temporary tree
 * installed as the main bundle. The text tests cover path styles, with ZR_PathGetAbsolute writing
 * style 0 with slashes, 1 with colons as in "Root:a:b" and 2 with backslashes, and also trailing
 * separators, joining, components, relative forms and file URLs. The fixture tests check that
 * relative texts resolve against the bundle folder, what the existence checks leave in
 * ZR_GetLastFileError, and how paths convert to and from FSRef and FSSpec records, including names
 * that are not UTF-8, a switched C-string encoding and links.
 */
#include "foundation/ZR_CFString.h"
#include "foundation/ZR_Path.h"
#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(PathText, StylesSeparatorsAndTrailingSlashes) {
    struct Case {
        const char* path;
        int style;
        // Texts starting with a slash or backslash, and the empty text, are not relative; every
        // other text here is, colon texts included.
        bool relative;
        // Ensuring turns any trailing run of separators into one slash, "a//" to "a/" and "/a/b\\"
        // to "/a/b/", and adds a slash even after a colon, "Vol:folder:" to "Vol:folder:/"; an
        // empty text stays empty.
        const char* ensured;
        // Removing drops just one trailing separator, slash, backslash or colon, so "///" becomes
        // "//" and "/" becomes empty.
        const char* removed;
    } cases[] = {
        {"", 0, false, "", ""},
        {"/", 0, false, "/", ""},
        {"///", 0, false, "/", "//"},
        {"a//", 0, true, "a/", "a/"},
        {"/a/b\\", 0, false, "/a/b/", "/a/b"},
        {"\\server\\x", 0, false, "\\server\\x/", "\\server\\x"},
        {"Macintosh HD:Users:me:a.swf", 1, true, "Macintosh HD:Users:me:a.swf/",
         "Macintosh HD:Users:me:a.swf"},
        {"Vol:folder:", 1, true, "Vol:folder:/", "Vol:folder"},
        {"http://x:80", 0, true, "http://x:80/", "http://x:80"},
        {"C:\\dir", 1, true, "C:\\dir/", "C:\\dir"},
        {"a:b/c", 0, true, "a:b/c/", "a:b/c"},
    };
    for (const auto& c : cases) {
        CZR_Path p(c.path);
        EXPECT_EQ(ZR_PathGetStyle(p), c.style) << c.path;
        EXPECT_EQ(ZR_PathIsRelative(p), c.relative) << c.path;
        CZR_Path ensured = p;
        ZR_PathEnsureTrailingSlash(ensured);
        EXPECT_EQ(ensured.text, c.ensured) << c.path;
        CZR_Path removed = p;
        ZR_PathRemoveTrailingSeparator(removed);
        EXPECT_EQ(removed.text, c.removed) << c.path;
    }
    // Each conversion treats colon, backslash and slash alike as separators.
    EXPECT_EQ(ZR_PathToPosixSeparators("a:b\\c/d"), "a/b/c/d");
    EXPECT_EQ(ZR_PathToHFSSeparators("a:b\\c/d"), "a:b:c:d");
    EXPECT_EQ(ZR_PathToWindowsSeparators("a:b\\c/d"), "a\\b\\c\\d");
}

TEST(PathText, AssignAndCombine) {
    CZR_Path p("/a/b");
    // The text assigned points into p's own buffer, so Assign must copy it before overwriting:
    // "/a/b" assigned from its second character gives "a/b".
    p.Assign(p.text.c_str() + 1);
    EXPECT_EQ(p.text, "a/b");
    p.Assign(nullptr);
    EXPECT_TRUE(p.IsEmpty());
    // Assigning or constructing from a null pointer leaves an empty path.
    EXPECT_TRUE(CZR_Path(static_cast<const char*>(nullptr)).IsEmpty());
    struct Case {
        const char* folder;
        const char* name;
        const char* out;
    } cases[] = {{"", "x.txt", "x.txt"},
                 {"/a", "x.txt", "/a/x.txt"},
                 {"/a//", "x", "/a/x"},
                 {"/", "x", "/x"},
                 {"rel", "x", "rel/x"}};
    for (const auto& c : cases) {
        // out starts as "junk" to show that combining replaces the text instead of appending to
        // it; an empty folder gives the bare name, and "/a//" with "x" gives "/a/x".
        CZR_Path out("junk");
        EXPECT_TRUE(ZR_PathCombine(out, c.name, CZR_Path(c.folder)));
        EXPECT_EQ(out.text, c.out);
    }
    CZR_Path same("/f");
    // Here the output and the folder are the same object, so the folder text has to be read before
    // out is written.
    ZR_PathCombine(same, "n", same);
    EXPECT_EQ(same.text, "/f/n");
}

TEST(PathText, ComponentsParentsAndNames) {
    struct Case {
        const char* path;
        // A trailing slash is ignored when naming the last component, "/a/b/" giving "b", and the
        // root text "/" is its own last component, parent and name.
        const char* last;
        const char* parent;
        // parentSlash is the parent with a slash appended unless it already ends in one, even
        // after a colon: "Root:Users:" gives "Root:" and "Root:/".
        const char* parentSlash;
        const char* name;      // without extension
        const char* extension; // with dot
    } cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b", "/a/b/", "c", ".txt"},
        {"/a/b/", "b", "/a", "/a/", "b", ""},
        {"/a/b.tar.gz", "b.tar.gz", "/a", "/a/", "b.tar", ".gz"},
        {"/x", "x", "/", "/", "x", ""},
        {"/", "/", "/", "/", "/", ""},
        {"", "", "", "", "", ""},
        {"rel/f.swf", "f.swf", "rel", "rel/", "f", ".swf"},
        {"/\xC3\x9C"
         "ber/\xE6\x97\xA5\xE6\x9C\xAC.swf",
         "\xE6\x97\xA5\xE6\x9C\xAC.swf",
         "/\xC3\x9C"
         "ber",
         "/\xC3\x9C"
         "ber/",
         "\xE6\x97\xA5\xE6\x9C\xAC", ".swf"},
        {"Macintosh HD:Users:me:a.swf", "a.swf", "Macintosh HD:Users:me", "Macintosh HD:Users:me/",
         "a", ".swf"},
        {"Root:Users:", "Users", "Root:", "Root:/", "Users", ""},
    };
    for (const auto& c : cases) {
        CZR_Path p(c.path);
        EXPECT_EQ(ZR_PathGetLastComponent(p), c.last) << c.path;
        EXPECT_EQ(ZR_PathGetParent(p, false), c.parent) << c.path;
        EXPECT_EQ(ZR_PathGetParent(p, true), c.parentSlash) << c.path;
        EXPECT_EQ(ZR_PathGetFileName(p, true), c.name) << c.path;
        // Only the last dot starts the extension, so "b.tar.gz" splits into "b.tar" and ".gz"; the
        // UTF-8 bytes in folder and file names pass through unchanged.
        EXPECT_EQ(ZR_PathGetExtension(p, true), c.extension) << c.path;
    }
    EXPECT_EQ(ZR_PathGetExtension(CZR_Path("/a/b.tar.gz"), false), "gz");
    // The component form finds an extension on a folder text with a trailing slash, ".app" here,
    // where ZR_PathGetExtension gives "" for "/a/b/".
    EXPECT_EQ(ZR_PathGetComponentExtension(CZR_Path("/a/pkg.app/"), true), ".app");
}

TEST(PathText, ReplacingExtensionsAndNames) {
    struct Case {
        const char* path;
        const char* suffix;
        // A dot in a folder name is not an extension, and a name that only starts with a dot has
        // none: "/a/.cfg" with ".x" becomes "/a/.cfg.x". An empty suffix just removes the
        // extension.
        const char* replaced;
    } extensions[] = {{"/a/b.txt", ".swf", "/a/b.swf"}, {"/a/b.txt", "", "/a/b"},
                      {"/a/b", ".swf", "/a/b.swf"},     {"/a/b.c/d", ".e", "/a/b.c/d.e"},
                      {"/a/.cfg", ".x", "/a/.cfg.x"},   {"Vol:dir:m.swf", ".mov", "Vol:dir:m.mov"}};
    for (const auto& c : extensions) {
        CZR_Path p(c.path);
        ZR_PathReplaceExtension(p, c.suffix);
        EXPECT_EQ(p.text, c.replaced) << c.path;
    }
    struct NameCase {
        const char* path;
        const char* name;
        // A text ending in a slash is a folder, so the new name goes under it: "/a/b/" gives
        // "/a/b/d.txt"; the old extension goes with the old name, "/c.txt" and "d" giving "/d".
        const char* out;
    } names[] = {{"/a/b/c.txt", "d.txt", "/a/b/d.txt"},
                 {"/a/b/", "d.txt", "/a/b/d.txt"},
                 {"", "d.txt", "d.txt"},
                 {"/c.txt", "d", "/d"}};
    for (const auto& c : names) {
        CZR_Path p(c.path);
        ZR_PathReplaceFileName(p, c.name);
        EXPECT_EQ(p.text, c.out) << c.path;
    }
}

TEST(PathText, RelativeForms) {
    struct Case {
        const char* base;
        const char* target;
        // The base is a file whose folder is the starting point; targets in or under that folder
        // start with "./", the same folder as a whole gives ".", and an empty target gives an
        // empty result.
        const char* relative;
    } cases[] = {
        {"/a/b/doc.xml", "/a/b/c.txt", "./c.txt"},
        {"/a/b/doc.xml", "/a/x.txt", "../x.txt"},
        {"/a/b/doc.xml", "/a/c/d.txt", "../c/d.txt"},
        {"/a/b/doc.xml", "/a/b/sub/x.txt", "./sub/x.txt"},
        {"/a/b/doc.xml", "/x.txt", "../../x.txt"},
        {"/a/b/", "/a/b/", "."},
        {"/a/b/doc.xml", "", ""},
        {"/a/bc/doc.xml", "/a/b/x", "../b/x"},
    };
    // The last case shows folders are matched as whole names: "bc" and "b" share a first letter
    // but not a folder, so the answer climbs out with "../b/x".
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_PathGetRelative(CZR_Path(c.base), CZR_Path(c.target)), c.relative)
            << c.base << " -> " << c.target;
        EXPECT_EQ(ZR_PathMakeRelative(CZR_Path(c.base), CZR_Path(c.target)), c.relative);
        // ZR_PathRelativeTo takes the target first and the base second, the other two take the
        // base first, and all three must agree.
        EXPECT_EQ(ZR_PathRelativeTo(CZR_Path(c.target), CZR_Path(c.base)), c.relative);
    }
    // Comparison ignores letter case in both folder and file names.
    EXPECT_TRUE(ZR_PathsEqual(CZR_Path("/A/b.swf"), CZR_Path("/a/B.SWF")));
    EXPECT_TRUE(ZR_PathsDiffer(CZR_Path("/a/b.swf"), CZR_Path("/a/c.swf")));
}

TEST(PathText, UrlsInTheirStyle) {
    struct Case {
        const char* path;
        const char* url;
        // Spaces and non-ASCII bytes are percent-encoded; the "Root" volume of an HFS text maps to
        // "/", another volume name to "/Volumes/<name>", and a relative text stays a relative URL.
        // folderForm is whether the text ends in a slash or colon.
        bool folderForm;
    } cases[] = {
        {"/a/b c/", "file:///a/b%20c/", true},
        {"/a/\xC3\xA9.txt", "file:///a/%C3%A9.txt", false},
        {"Root:Users:me:", "file:///Users/me/", true},
        {"Root:a:b", "file:///a/b", false},
        {"Other Disk:x", "file:///Volumes/Other%20Disk/x", false},
        {"rel/x", "rel/x", false},
    };
    for (const auto& c : cases) {
        const zr::cf::URLHolder url(ZR_PathCopyURL(CZR_Path(c.path)));
        ASSERT_NE(url, nullptr) << c.path;
        char text[256];
        // Conversion into the 256-byte buffer fails on a longer URL, which this assertion would
        // report.
        ASSERT_TRUE(CFStringGetCString(CFURLGetString(url.get()), text, sizeof(text),
                                       kCFStringEncodingUTF8));
        EXPECT_STREQ(text, c.url) << c.path;
        EXPECT_EQ(ZR_PathIsFolderForm(CZR_Path(c.path)), c.folderForm) << c.path;
    }
    // An empty path gives no URL.
    EXPECT_EQ(ZR_PathCopyURL(CZR_Path("")), nullptr);
    const zr::cf::URLHolder folder(
        CFURLCreateWithString(nullptr, CFSTR("file:///tmp/x%20y/"), nullptr));
    // From a file URL the escapes are decoded and the trailing slash of a folder is kept.
    EXPECT_EQ(CZR_Path(folder.get()).text, "/tmp/x y/");
    EXPECT_EQ(CZR_Path(CFSTR("/from/string")).text, "/from/string");
}

// A temporary tree with an application bundle "Tool.app" installed as the main bundle.
class PathFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root is made canonical because expected texts are built from it and compared with paths
        // given back from FSRef records and the main bundle.
        root = fs::canonical(dir.path()).string();
        bundle = root + "/Tool.app/";
        zr::test::writeFile(bundle + "Contents/Resources/data.txt", "x");
        zr::test::writeFile(root + "/a/b/c/file.txt", "x");
        zr::test::writeFile(root + "/a/b/movie.swf", "x");
        // Installing Tool.app as the main bundle is what relative texts in these tests resolve
        // against.
        zr::cf::setMainBundleFolder(bundle);
    }
    void TearDown() override {
        // Both settings outlive the fixture, so they are put back for the next test; one test here
        // switches the encoding to MacRoman.
        zr::cf::setMainBundleFolder("");
        ZR_SetCStringEncoding(kCFStringEncodingUTF8);
    }
    // relative is appended to root as it stands, so callers pass it with its leading slash.
    CZR_Path at(const std::string& relative) const { return CZR_Path((root + relative).c_str()); }

    zr::test::TempDir dir;
    std::string root;
    std::string bundle;
};

TEST_F(PathFileSystemTest, ApplicationLocationAndRelativePaths) {
    // The application path is the bundle folder with its trailing slash; the application folder is
    // the folder holding the bundle, without one.
    EXPECT_EQ(ZR_GetApplicationPath().text, bundle);
    EXPECT_EQ(ZR_GetApplicationFolder().text, root);
    // A relative text is made absolute against the bundle folder; the second argument picks output
    // style 0.
    EXPECT_EQ(ZR_PathGetAbsolute(CZR_Path("Contents/Resources/data.txt"), 0),
              bundle + "Contents/Resources/data.txt");
    EXPECT_TRUE(ZR_FileExists(CZR_Path("Contents/Resources/data.txt")));
    EXPECT_TRUE(ZR_FileExists(CZR_Path(":Contents:Resources:data.txt"))); // relative HFS text
    // A leading colon marks a relative HFS text, and the file-system form drops the trailing
    // separator.
    EXPECT_EQ(zr::fileSystemPath(CZR_Path(":Contents:Resources:")), bundle + "Contents/Resources");
    // An HFS text counts as relative for the absolute form.
    EXPECT_EQ(ZR_PathGetAbsolute(CZR_Path("Macintosh HD:Users:me:a.swf"), 0),
              bundle + "Macintosh HD:Users:me:a.swf");
    // Style 1 names the leading slash as the volume "Root" and drops the trailing slash: "/a/b/"
    // gives "Root:a:b"; style 2 gives "\\a\\b".
    EXPECT_EQ(ZR_PathGetAbsolute(CZR_Path("/a/b/"), 1), "Root:a:b");
    EXPECT_EQ(ZR_PathGetAbsolute(CZR_Path("/a/b"), 2), "\\a\\b");
    CZR_Path out;
    ZR_PathMakeAbsolute(out, CZR_Path("x"));
    EXPECT_EQ(out.text, bundle + "x");
    ASSERT_TRUE(ZR_PathCombineAbsolute(out, "n", CZR_Path("Contents")));
    EXPECT_EQ(out.text, bundle + "Contents/n");
    CZR_Path changed("Contents/old.txt");
    // Changing the extension of a relative text also makes it absolute against the bundle.
    ZR_PathChangeExtension(changed, ".new");
    EXPECT_EQ(changed.text, bundle + "Contents/old.new");
}

TEST_F(PathFileSystemTest, RelativePathsNeverUseTheCurrentFolder) {
    // a/b/movie.swf exists under the current folder but the bundle folder does not exist, so
    // finding the file would mean the current folder was used; the current folder is restored
    // afterwards since later tests share it.
    zr::cf::setMainBundleFolder("/nonexistent/None.app");
    const fs::path saved = fs::current_path();
    fs::current_path(root);
    EXPECT_FALSE(ZR_FileExists(CZR_Path("a/b/movie.swf")));
    fs::current_path(saved);
}

TEST_F(PathFileSystemTest, ExistenceAndFolderTests) {
    struct Case {
        std::string path;
        bool exists;
        bool folder;
        // error is what ZR_GetLastFileError holds after the four checks: 0 on success, -43 when
        // the item or a folder on the way is missing, -120 when the path runs through a file.
        int error;
    } cases[] = {
        {"/a/b", true, true, 0},
        {"/a/b/", true, true, 0},
        {"/a/b/movie.swf", true, false, 0},
        {"/a/b/missing.swf", false, false, -43},
        {"/a/missing/x", false, false, -43},
        {"/a/b/movie.swf/x", false, false, -120},
    };
    for (const auto& c : cases) {
        const CZR_Path p = at(c.path);
        EXPECT_EQ(ZR_FileExists(p), c.exists) << c.path;
        EXPECT_EQ(ZR_PathExists(p), c.exists) << c.path;
        EXPECT_EQ(ZR_FolderExists(p), c.folder) << c.path;
        EXPECT_EQ(ZR_PathIsFolder(p), c.folder) << c.path;
        EXPECT_EQ(ZR_GetLastFileError(), c.error) << c.path;
    }
    EXPECT_FALSE(ZR_FileExists(CZR_Path("")));
    EXPECT_FALSE(ZR_PathIsFolder(CZR_Path("")));
    CZR_Path parent;
    EXPECT_TRUE(ZR_PathGetParentFolder(at("/a/b/movie.swf"), parent));
    EXPECT_EQ(parent.text, root + "/a/b");
    // The parent of this path is movie.swf, a file, so no parent folder is given.
    EXPECT_FALSE(ZR_PathGetParentFolder(at("/a/b/movie.swf/x"), parent)); // a file, not a folder
}

TEST_F(PathFileSystemTest, HfsTextsReachTheSameItems) {
    const std::string hfs = ZR_PathGetAbsolute(at("/a/b/movie.swf"), 1);
    // rfind with start 0 tests that the HFS text begins with the "Root:" volume.
    ASSERT_EQ(hfs.rfind("Root:", 0), 0u) << hfs;
    const CZR_Path p(hfs.c_str());
    EXPECT_EQ(ZR_PathGetStyle(p), 1);
    EXPECT_TRUE(ZR_FileExists(p));
    EXPECT_EQ(ZR_PathGetLastComponent(p), "movie.swf");
    EXPECT_EQ(ZR_PathGetParent(p, false), ZR_PathGetAbsolute(at("/a/b"), 1));
    FSRef viaHfs, viaPosix;
    ASSERT_TRUE(ZR_PathGetFSRef(p, &viaHfs));
    ASSERT_TRUE(ZR_PathGetFSRef(at("/a/b/movie.swf"), &viaPosix));
    // Both texts must name the same item, so their FSRef records compare equal.
    EXPECT_EQ(FSCompareFSRefs(&viaHfs, &viaPosix), noErr);
    // An unknown volume name finds nothing.
    EXPECT_FALSE(ZR_FileExists(CZR_Path("No Such Volume:a:b")));
}

TEST_F(PathFileSystemTest, NonAsciiNamesInEitherStringEncoding) {
    const std::string cjkName = "\xC3\x9C"
                                "ber \xE6\x97\xA5.swf"; // "Über 日.swf" in UTF-8
    const std::string utf8Name = "\xC3\x9C"
                                 "ber.swf"; // "Über.swf" in UTF-8
    const std::string romanName = "\x86"
                                  "ber.swf"; // the same in MacRoman
    ASSERT_TRUE(zr::test::writeFile(root + "/a/" + cjkName, "x"));
    ASSERT_TRUE(zr::test::writeFile(root + "/a/" + utf8Name, "x"));
    EXPECT_TRUE(ZR_FileExists(at("/a/" + cjkName)));
    EXPECT_EQ(ZR_PathGetFileName(at("/a/" + cjkName), false), cjkName);

    // Under MacRoman, C-string paths are read in that encoding, so the MacRoman text finds the
    // file written with the UTF-8 name and a reference turns back into MacRoman text.
    ZR_SetCStringEncoding(kCFStringEncodingMacRoman);
    EXPECT_TRUE(ZR_FileExists(at("/a/" + romanName)));
    FSRef ref;
    ASSERT_TRUE(ZR_PathGetFSRef(at("/a/" + romanName), &ref));
    EXPECT_EQ(CZR_Path(&ref).text, root + "/a/" + romanName);
    // A name the string encoding cannot hold gives no path, never a part of it.
    ASSERT_EQ(FSPathMakeRef((root + "/a/" + cjkName).c_str(), &ref, nullptr), noErr);
    EXPECT_EQ(CZR_Path(&ref).text, "");
    EXPECT_EQ(ZR_PathGetLastComponent(CZR_Path(&ref)), "");
}

// Linux names are bytes: names that are not UTF-8 (or not whole UTF-8) are taken apart, joined
// and found like any other, never lost to a character conversion.
TEST_F(PathFileSystemTest, NamesThatAreNotUtf8) {
    // The names hold a lone 0xFF byte, a lead byte 0xC3 with nothing after it, and 0xC3 followed
    // by bytes that cannot continue it; the folder name also holds 0xFE.
    for (const std::string name : {"m\xFF.swf", "\xFF", "a\xC3.swf", "\xC3\x28\xFF.png"}) {
        const std::string folder = root + "/a/\xFE dir";
        ASSERT_TRUE(zr::test::writeFile(folder + "/" + name, "x"));
        // Each name is checked as it exists and with a "missing " prefix, which does not exist.
        for (const std::string& leaf : {name, "missing " + name}) {
            const CZR_Path p((folder + "/" + leaf).c_str());
            const bool exists = leaf == name;
            EXPECT_EQ(ZR_FileExists(p), exists) << leaf;
            EXPECT_EQ(ZR_PathGetLastComponent(p), leaf);
            EXPECT_EQ(ZR_PathGetFileName(p, false), leaf);
            EXPECT_EQ(ZR_PathGetParent(p, false), folder);
            CZR_Path replaced = p;
            ZR_PathReplaceFileName(replaced, "n");
            EXPECT_EQ(replaced.text, folder + "/n");
            replaced = p;
            ZR_PathReplaceExtension(replaced, ".x");
            EXPECT_EQ(ZR_PathGetParent(replaced, true), folder + "/");
            EXPECT_EQ(ZR_PathGetExtension(replaced, true), ".x");
            FSRef ref;
            ASSERT_TRUE(ZR_PathGetFSRef(p, &ref));
            // A reference to a missing item is its folder, so it turns back into the folder text
            // with a trailing slash.
            EXPECT_EQ(CZR_Path(&ref).text, exists ? p.text : folder + "/");
        }
        EXPECT_TRUE(ZR_PathIsFolder(CZR_Path(folder.c_str())));
        // ZR_PathIsFolderForm answers from the trailing slash, as it does for the nonexistent
        // texts in UrlsInTheirStyle.
        EXPECT_TRUE(ZR_PathIsFolderForm(CZR_Path((folder + "/").c_str())));
    }
}

// What the file-name and folder helpers answer for each kind of item. A link is named by its
// own name and tested by its target, so a dangling link is a missing item.
TEST_F(PathFileSystemTest, NamesAndFolderTestsOfEachKindOfItem) {
    fs::create_directories(root + "/links");
    ASSERT_EQ(symlink((root + "/a/b/movie.swf").c_str(), (root + "/links/to-file").c_str()), 0);
    ASSERT_EQ(symlink((root + "/a/b").c_str(), (root + "/links/to-folder").c_str()), 0);
    ASSERT_EQ(symlink((root + "/gone.swf").c_str(), (root + "/links/dangling.swf").c_str()), 0);
    ASSERT_TRUE(zr::test::writeFile(root + "/a/m\xFF.swf", "x"));
    struct Case {
        std::string path;
        std::string name;
        bool exists;
        bool folder;
        // Names come from the text with "." and ".." worked out first: "/a/b/.." is named "a" and
        // "/a/b/." is named "b"; relative texts are looked up in the bundle folder.
        int error;
    } cases[] = {
        {root + "/a/b/movie.swf", "movie.swf", true, false, 0},
        {root + "/a/b", "b", true, true, 0},
        {root + "/links/to-file", "to-file", true, false, 0},
        {root + "/links/to-folder", "to-folder", true, true, 0},
        {root + "/links/to-folder/", "to-folder", true, true, 0},
        {root + "/links/to-folder/movie.swf", "movie.swf", true, false, 0},
        {root + "/links/dangling.swf", "dangling.swf", false, false, -43},
        {root + "/a/b/", "b", true, true, 0},
        {root + "/a/b//", "b", true, true, 0},
        {root + "/a/b/..", "a", true, true, 0},
        {root + "/a/b/.", "b", true, true, 0},
        {root + "/a/m\xFF.swf", "m\xFF.swf", true, false, 0},
        {root + "/a/missing.swf", "missing.swf", false, false, -43},
        {"Contents/Resources/data.txt", "data.txt", true, false, 0},
        {"Contents/", "Contents", true, true, 0},
        {"missing/x.swf", "x.swf", false, false, -43},
        {"/", "/", true, true, 0},
    };
    for (const auto& c : cases) {
        const CZR_Path p(c.path.c_str());
        EXPECT_EQ(ZR_PathGetFileName(p, false), c.name) << c.path;
        EXPECT_EQ(ZR_FileExists(p), c.exists) << c.path;
        EXPECT_EQ(ZR_FolderExists(p), c.folder) << c.path;
        EXPECT_EQ(ZR_PathIsFolder(p), c.folder) << c.path;
        EXPECT_EQ(ZR_GetLastFileError(), c.error) << c.path;
    }
}

TEST_F(PathFileSystemTest, ResolvingRelativeTexts) {
    fs::create_directories(root + "/a/b/x");
    struct Case {
        const char* relative;
        std::string base;
        // Dot components are worked out against the base; a base ending in a slash is a folder
        // even when missing, otherwise its last component is dropped; an existing folder result
        // gets a trailing slash, a backslash separates like a slash, an absolute text comes back
        // unchanged, and ".." stops at the root, so four of them from "/a/" give "/y.swf".
        std::string resolved;
    } cases[] = {
        {"../x/./y.swf", root + "/a/b/c/", root + "/a/b/x/y.swf"}, // x exists, y does not
        {"../z/y.swf", root + "/a/b/c/", root + "/a/b/z/y.swf"},   // z does not exist
        {"../x", root + "/a/b/c/file.txt", root + "/a/b/x/"},      // an existing folder
        {"sub\\deep/", root + "/a/b/c/file.txt", root + "/a/b/c/sub/deep/"},
        {"../../../../y.swf", "/a/", "/y.swf"},
        {"..", "/a", "/"},
        {"/abs/olute", "/a/", "/abs/olute"},
        {"movie.swf", root + "/a/b/new/", root + "/a/b/new/movie.swf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZR_PathResolve(CZR_Path(c.relative), CZR_Path(c.base.c_str())), c.resolved)
            << c.relative << " against " << c.base;
        // ZR_PathFromRelative must give the same answer as ZR_PathResolve.
        EXPECT_EQ(ZR_PathFromRelative(CZR_Path(c.relative), CZR_Path(c.base.c_str())), c.resolved);
    }
    // The relative form resolves back to its target.
    const std::string base = root + "/a/b/doc.xml";
    // The targets mix existing and missing files with two existing folders, and the folders come
    // back with their trailing slash.
    for (const std::string& target : {root + "/a/b/c/file.txt", root + "/a/other.swf",
                                      root + "/top.txt", root + "/a/b/x/", root + "/a/b/"}) {
        const std::string relative =
            ZR_PathGetRelative(CZR_Path(base.c_str()), CZR_Path(target.c_str()));
        EXPECT_EQ(ZR_PathResolve(CZR_Path(relative.c_str()), CZR_Path(base.c_str())), target)
            << relative;
    }
}

TEST_F(PathFileSystemTest, ReferencesOfItemsAndOfMissingItems) {
    FSRef ref, folder;
    ASSERT_EQ(FSPathMakeRef((root + "/a/b").c_str(), &folder, nullptr), noErr);
    // For a missing file the reference is to its folder, which must exist; a missing folder fails
    // and leaves a null reference.
    ASSERT_TRUE(ZR_PathGetFSRef(at("/a/b/new.txt"), &ref)); // missing: its folder
    EXPECT_EQ(FSCompareFSRefs(&ref, &folder), noErr);
    ASSERT_TRUE(ZR_PathGetParentFSRef(at("/a/b/movie.swf"), &ref));
    EXPECT_EQ(FSCompareFSRefs(&ref, &folder), noErr);
    EXPECT_FALSE(ZR_PathGetFSRef(at("/none/new.txt"), &ref));
    EXPECT_TRUE(ZR_FSRefIsNull(&ref));
    EXPECT_FALSE(ZR_PathGetFSRef(CZR_Path(""), &ref));

    // A reference to a folder turns into text with a trailing slash.
    EXPECT_EQ(CZR_Path(&folder).text, root + "/a/b/");
    ASSERT_TRUE(ZR_PathGetFSRef(at("/a/b/movie.swf"), &ref));
    EXPECT_EQ(CZR_Path(&ref).text, root + "/a/b/movie.swf");
    EXPECT_EQ(ZR_GetLastFileError(), 0);
    CZR_Path combined;
    ASSERT_TRUE(ZR_PathCombineFSRef(combined, "n.txt", &folder));
    EXPECT_EQ(combined.text, root + "/a/b/n.txt");
}

TEST_F(PathFileSystemTest, AliasesParentsAndSpecifications) {
    ASSERT_EQ(symlink((root + "/a/b").c_str(), (root + "/link").c_str()), 0);
    FSRef link, target;
    ASSERT_EQ(FSPathMakeRef((root + "/link").c_str(), &link, nullptr), noErr);
    ASSERT_EQ(FSPathMakeRef((root + "/a/b").c_str(), &target, nullptr), noErr);
    // Converting a link's reference gives the link's own path, while ZR_FSRefResolveAlias gives
    // the folder it points to.
    EXPECT_EQ(CZR_Path(&link).text, root + "/link"); // the alias file itself
    FSRef resolved = ZR_FSRefResolveAlias(&link);
    EXPECT_EQ(FSCompareFSRefs(&resolved, &target), noErr);

    FSRef rootRef, parent;
    ASSERT_EQ(FSPathMakeRef("/", &rootRef, nullptr), noErr);
    // parent is filled with 0xFF first, so a null result proves the root's parent was written as
    // null.
    std::memset(&parent, 0xFF, sizeof(parent));
    EXPECT_TRUE(ZR_FSRefGetParent(&rootRef, &parent));
    EXPECT_TRUE(ZR_FSRefIsNull(&parent));
    ASSERT_TRUE(ZR_FSRefGetParent(&target, &parent));
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&parent), root + "/a");

    FSSpec spec;
    ASSERT_TRUE(ZR_FSRefGetFSSpec(&target, &spec));
    // The FSSpec of a folder turns into its POSIX text with a trailing slash.
    EXPECT_EQ(CZR_Path(&spec).text, root + "/a/b/");
    const std::string hfsFolder = ZR_PathGetAbsolute(at("/a/b/"), 1) + ":";
    char buffer[1024];
    // The full path is the HFS form with a colon after the folder, and the return is its length; a
    // buffer of exactly that length, with no byte left for the terminating null, gives 0.
    EXPECT_EQ(ZR_FSSpecGetFullPath(&spec, buffer, sizeof(buffer)),
              static_cast<int>(hfsFolder.size()));
    EXPECT_EQ(buffer, hfsFolder);
    EXPECT_EQ(ZR_FSSpecGetFullPath(&spec, buffer, static_cast<int>(hfsFolder.size())), 0);

    // A specification of a file that does not exist yet.
    FSSpec missing;
    // A Pascal string: the length byte 7, then the seven characters of "new.swf".
    const unsigned char name[] = {7, 'n', 'e', 'w', '.', 's', 'w', 'f'};
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&target, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
    // FSMakeFSSpec reports fnfErr for the missing file, yet the spec it filled names the file in
    // folder b, as the next lines check.
    EXPECT_EQ(FSMakeFSSpec(spec.vRefNum, static_cast<SInt32>(info.nodeID), name, &missing), fnfErr);
    EXPECT_EQ(CZR_Path(&missing).text, root + "/a/b/new.swf");
    ASSERT_GT(ZR_FSSpecGetFullPath(&missing, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::string(buffer), ZR_PathGetAbsolute(at("/a/b/new.swf"), 1));

    FSSpec volume{};
    volume.parID = fsRtParID;
    // A spec whose parent is fsRtParID stands for the volume itself, whose full path is "Root:", 5
    // characters.
    ASSERT_EQ(ZR_FSSpecGetFullPath(&volume, buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "Root:");
    FSSpec zero{};
    EXPECT_EQ(CZR_Path(&zero).text.empty(), true);
}

TEST_F(PathFileSystemTest, ApplicationReferences) {
    FSRef app, expected, folder;
    ASSERT_EQ(FSPathMakeRef(bundle.c_str(), &expected, nullptr), noErr);
    // app is zeroed first so the comparison shows ZR_GetMainBundleFSRef filled it, and the call
    // returns the pointer it was given.
    std::memset(&app, 0, sizeof(app));
    EXPECT_EQ(ZR_GetMainBundleFSRef(&app), &app);
    EXPECT_EQ(FSCompareFSRefs(&app, &expected), noErr);
    ASSERT_TRUE(ZR_GetApplicationFSRef(&app, true));
    EXPECT_EQ(FSCompareFSRefs(&app, &expected), noErr);
    ASSERT_TRUE(ZR_GetApplicationFolderFSRef(&folder));
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&folder), root);
    // With false the reference is to the running test program, compared through /proc/self/exe.
    ASSERT_TRUE(ZR_GetApplicationFSRef(&app, false)); // the test program itself
    EXPECT_EQ(ZR_FSRefGetPOSIXPath(&app), fs::canonical("/proc/self/exe").string());
}

} // namespace
