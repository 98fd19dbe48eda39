/*
 * Checks how CFURL values report their paths in POSIX, HFS and Windows styles, whether built from
 * file system paths, URL strings or raw path bytes. It also checks how the last component and the
 * extension are read and removed. Each test builds URLs through urlOf or a create call and reads
 * strings back through take, which also releases them. The utf8 helper turns a null or
 * unconvertible string into "<null>", the marker the tables use for "no value".
 */
#include "platform/cf/CFURL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(CFStringRef s) {
    std::string out;
    if (!s || !zr::cf::toUtf8(s, out)) {
        return "<null>";
    }
    return out;
}

// Takes over a string and gives its UTF-8 text.
std::string take(CFStringRef s) {
    // Only strings the caller owns, from Copy calls, go through take. Strings from CFURLGetString
    // go through utf8, which releases nothing.
    std::string out = utf8(s);
    if (s) {
        CFRelease(s);
    }
    return out;
}

CFURLRef urlOf(const char* path, CFURLPathStyle style, bool isDirectory = false) {
    CFStringRef text = zr::cf::createFromUtf8(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, style, isDirectory);
    CFRelease(text);
    return url;
}

TEST(CfUrl, PathTextsAcrossStyles) {
    // Each case gives a path in one style and the text expected back in every style. In HFS text a
    // full path starts with a volume name: "Root" stands for "/", and any other volume appears
    // under /Volumes. A ':' in a POSIX name becomes '/' in HFS and the reverse. A leading ':'
    // marks a relative path, and each extra ':' is a step up, shown as "..". Paths come back
    // without a trailing separator, except the root.
    struct Case {
        const char* text;
        CFURLPathStyle style;
        const char* posix;
        const char* hfs;
        const char* windows;
        bool directory;
    } cases[] = {
        {"/a/b.txt", kCFURLPOSIXPathStyle, "/a/b.txt", "Root:a:b.txt", "\\a\\b.txt", false},
        {"/a/b/", kCFURLPOSIXPathStyle, "/a/b", "Root:a:b", "\\a\\b", true},
        {"/", kCFURLPOSIXPathStyle, "/", "Root:", "\\", true},
        {"/a/x:y", kCFURLPOSIXPathStyle, "/a/x:y", "Root:a:x/y", "\\a\\x:y", false},
        {"/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5", kCFURLPOSIXPathStyle, "/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5",
         "Root:\xC3\xA9t\xC3\xA9:\xE6\x97\xA5", "\\\xC3\xA9t\xC3\xA9\\\xE6\x97\xA5", false},
        {"Root:Users:me:a.swf", kCFURLHFSPathStyle, "/Users/me/a.swf", "Root:Users:me:a.swf",
         "\\Users\\me\\a.swf", false},
        {"Root:Users:", kCFURLHFSPathStyle, "/Users", "Root:Users", "\\Users", true},
        {"Root:", kCFURLHFSPathStyle, "/", "Root:", "\\", true},
        {"Root:a/b", kCFURLHFSPathStyle, "/a:b", "Root:a/b", "\\a:b", false},
        {"Backup Disk:x", kCFURLHFSPathStyle, "/Volumes/Backup Disk/x", "Backup Disk:x",
         "\\Volumes\\Backup Disk\\x", false},
        {":a:b", kCFURLHFSPathStyle, "a/b", ":a:b", "a\\b", false},
        {"::a", kCFURLHFSPathStyle, "../a", "::a", "..\\a", false},
        {"name", kCFURLHFSPathStyle, "name", ":name", "name", false},
        {"C:\\dir\\f.txt", kCFURLWindowsPathStyle, "/C:/dir/f.txt", "Root:C/:dir:f.txt",
         "C:\\dir\\f.txt", false},
        {"rel\\sub\\", kCFURLWindowsPathStyle, "rel/sub", ":rel:sub", "rel\\sub", true},
        {"a/b", kCFURLPOSIXPathStyle, "a/b/", ":a:b", "a\\b", true},
    };
    for (const auto& c : cases) {
        // The only case whose posix text is "a/b/" is made as a directory. Its expected POSIX path
        // is then "a/b", since the trailing slash is dropped as in every other case.
        CFURLRef url = urlOf(c.text, c.style, c.posix == std::string("a/b/"));
        ASSERT_NE(url, nullptr) << c.text;
        const std::string posix = c.posix == std::string("a/b/") ? "a/b" : c.posix;
        EXPECT_EQ(take(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), posix) << c.text;
        EXPECT_EQ(take(CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle)), c.hfs) << c.text;
        EXPECT_EQ(take(CFURLCopyFileSystemPath(url, kCFURLWindowsPathStyle)), c.windows) << c.text;
        EXPECT_EQ(CFURLHasDirectoryPath(url), c.directory) << c.text;
        CFRelease(url);
    }
    // An empty path gives no URL.
    EXPECT_EQ(urlOf("", kCFURLPOSIXPathStyle), nullptr);
}

TEST(CfUrl, ComponentsParentsAndExtensions) {
    // Parent and stripped results are compared through path(), which keeps a directory's trailing
    // slash ("/a/pkg/"). The root is its own last component and parent. Names that start or end
    // with a dot have no extension, and only the last of several extensions is removed. Doubled
    // slashes are kept. The parent of a path ending in ".." appends "../" rather than dropping a
    // component.
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* withoutExtension;
        const char* extension;
    } cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b/", "/a/b/c", "txt"},
        {"/a/b/", "b", "/a/", "/a/b/", "<null>"},
        {"/a/pkg.app/", "pkg.app", "/a/", "/a/pkg/", "app"},
        {"/", "/", "/", "/", "<null>"},
        {"/a//b//", "b", "/a//", "/a//b/", "<null>"},
        {"/a/.hidden", ".hidden", "/a/", "/a/.hidden", "<null>"},
        {"/a/trailing.", "trailing.", "/a/", "/a/trailing.", "<null>"},
        {"/a.b/c", "c", "/a.b/", "/a.b/c", "<null>"},
        {"x.tar.gz", "x.tar.gz", "./", "x.tar", "gz"},
        {"a/..", "..", "a/../../", "a/..", "<null>"},
        {"..", "..", "../../", "..", "<null>"},
    };
    for (const auto& c : cases) {
        CFURLRef url = urlOf(c.path, kCFURLPOSIXPathStyle);
        ASSERT_NE(url, nullptr) << c.path;
        EXPECT_EQ(take(CFURLCopyLastPathComponent(url)), c.last) << c.path;
        EXPECT_EQ(take(CFURLCopyPathExtension(url)), c.extension) << c.path;
        CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(nullptr, url);
        CFURLRef stripped = CFURLCreateCopyDeletingPathExtension(nullptr, url);
        EXPECT_EQ(parent->path(), c.parent) << c.path;
        EXPECT_EQ(stripped->path(), c.withoutExtension) << c.path;
        CFRelease(parent);
        CFRelease(stripped);
        CFRelease(url);
    }
    CFURLRef folder = urlOf("/a", kCFURLPOSIXPathStyle, true);
    // Because folder was made as a directory, the new component is joined after a slash: "/a" plus
    // "n.txt" gives "/a/n.txt".
    CFURLRef child = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("n.txt"), false);
    EXPECT_EQ(child->path(), "/a/n.txt");
    CFRelease(child);
    CFRelease(folder);
}

TEST(CfUrl, FileUrlStrings) {
    // Escapes are decoded into UTF-8 path text, and the scheme matches in any case. A missing or
    // "localhost" host is accepted and any other host refused. Also refused: an incomplete or
    // non-hex escape, an escaped NUL, an escape that does not decode to valid UTF-8, and text with
    // no scheme.
    struct Case {
        const char* text;
        const char* path; // nullptr: rejected
    } cases[] = {
        {"file:///tmp/a%20b/%C3%A9.txt", "/tmp/a b/\xC3\xA9.txt"},
        {"file://localhost/tmp/", "/tmp/"},
        {"FILE:///x", "/x"},
        {"file:/x", "/x"},
        {"file://otherhost/x", nullptr},
        {"file:///bad%2", nullptr},
        {"file:///bad%zz", nullptr},
        {"file:///nul%00x", nullptr},
        {"file:///%FF", nullptr},
        {"no scheme", nullptr},
        {":x", nullptr},
    };
    for (const auto& c : cases) {
        CFStringRef text = zr::cf::createFromUtf8(c.text);
        CFURLRef url = CFURLCreateWithString(nullptr, text, nullptr);
        CFRelease(text);
        if (!c.path) {
            EXPECT_EQ(url, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(url, nullptr) << c.text;
        EXPECT_TRUE(url->isFile());
        EXPECT_EQ(url->path(), c.path) << c.text;
        CFRelease(url);
    }
    CFStringRef web = zr::cf::createFromUtf8("https://example.org/a?b=c");
    CFURLRef url = CFURLCreateWithString(nullptr, web, nullptr);
    ASSERT_NE(url, nullptr);
    // A non-file URL keeps its full text and its scheme but has no file system path, so asking for
    // one gives null.
    EXPECT_EQ(utf8(CFURLGetString(url)), "https://example.org/a?b=c");
    EXPECT_EQ(take(CFURLCopyScheme(url)), "https");
    EXPECT_EQ(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle), nullptr);
    CFRelease(url);
    CFRelease(web);
}

TEST(CfUrl, FileSystemRepresentation) {
    const std::string path = "/tmp/\xC3\xA9";
    // The path is 7 bytes: five ASCII characters and one two-byte UTF-8 character. With the
    // directory flag the URL string ends in a slash, and that character is percent-escaped.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const uint8_t*>(path.data()), static_cast<CFIndex>(path.size()),
        true);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(utf8(CFURLGetString(url)), "file:///tmp/%C3%A9/");
    uint8_t buffer[16];
    // The representation is written without the trailing slash but with a terminator. Its 7 + 1
    // bytes fit a buffer of 8 but not one of 7.
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, 8));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), path);
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, 7));
    CFRelease(url);
    // A byte that is not valid UTF-8 makes creation fail.
    const uint8_t notUtf8[] = {'/', 0xFF};
    EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(nullptr, notUtf8, 2, false), nullptr);
}

} // namespace
