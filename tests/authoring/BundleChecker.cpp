/*
 * Judges a built Mac projector bundle against the project and template without using the builder's
 * code. checkMacBundle goes through the expected layout from the top: the bundle's age, the items
 * in Contents and MacOS, the Info.plist and PkgInfo text, each copied tree, the items in Resources
 * and _mask_, and finally the settings file read back and compared window by window. Problems pile
 * up as strings in one vector that compareItem, compareWindows and the local same lambda all
 * append to, so a single call reports every difference instead of stopping at the first.
 * compareTrees and snapshotTree are also offered to tests that compare trees or need to detect any
 * change under a folder.
 */
#include "tests/authoring/BundleChecker.h"

#include "platform/media/Movies.h"
#include "platform/system/OwnModules.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zr::test {
namespace {

// Uses symlink_status, so a link is reported as "link" even when it points at a folder. Only a
// path that does not exist at all is "missing".
std::string kindOf(const fs::path& item) {
    const fs::file_status status = fs::symlink_status(item);
    if (fs::is_symlink(status)) {
        return "link";
    }
    if (fs::is_directory(status)) {
        return "folder";
    }
    if (fs::is_regular_file(status)) {
        return "file";
    }
    return fs::exists(status) ? "other" : "missing";
}

// lstat does not follow links. Only permission and special bits are kept, and the result is 0 when
// lstat fails, so two missing items compare as equal modes.
unsigned modeOf(const fs::path& item) {
    struct stat info {};
    return lstat(item.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The error_code overload makes a missing or unreadable folder yield an empty set instead of
// throwing.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Trailing slashes are stripped first, so "/src/kit/" gives "kit". With no slash, rfind returns
// npos, npos + 1 wraps to 0, and the whole string is returned.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path.substr(path.rfind('/') + 1);
}

// Kinds are compared first; on a mismatch nothing deeper is compared, because it would not be
// meaningful. Links are compared by their target text without following them, and their modes are
// ignored. For folders, the name sets are compared and then the recursion goes only into names
// present on both sides, so one missing item yields one problem rather than a cascade.
void compareItem(const fs::path& expected, const fs::path& actual,
                 std::vector<std::string>& problems) {
    const std::string kind = kindOf(expected);
    if (kind != kindOf(actual)) {
        problems.push_back(actual.string() + ": a " + kindOf(actual) + ", expected a " + kind);
        return;
    }
    if (modeOf(expected) != modeOf(actual) && kind != "link") {
        problems.push_back(actual.string() + ": mode differs from " + expected.string());
    }
    if (kind == "link") {
        if (fs::read_symlink(expected) != fs::read_symlink(actual)) {
            problems.push_back(actual.string() + ": link target differs");
        }
    } else if (kind == "file") {
        if (readFile(expected) != readFile(actual)) {
            problems.push_back(actual.string() + ": bytes differ from " + expected.string());
        }
    } else if (kind == "folder") {
        const auto want = namesIn(expected);
        const auto have = namesIn(actual);
        if (want != have) {
            problems.push_back(actual.string() + ": holds other items than " + expected.string());
        }
        for (const auto& name : want) {
            if (have.count(name) != 0) {
                compareItem(expected / name, actual / name, problems);
            }
        }
    }
}

// The plist text as the bundle layout publishes it, with the name escaped for XML.
std::string expectedInfoPlist(const std::string& name, const std::string& icon) {
    // Only &, < and > are escaped, which is enough for element text. For example, "R&D <One>"
    // becomes "R&amp;D &lt;One&gt;".
    const auto escape = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        }
        return out;
    };
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         << "<plist version=\"1.0\">\n"
         << "<dict>\n"
         << "\t<key>CFBundleDevelopmentRegion</key>\n"
         << "\t<string>English</string>\n"
         << "\t<key>CFBundleExecutable</key>\n"
         << "\t<string>Vistrobe</string>\n"
         << "\t<key>CFBundleName</key>\n"
         << "\t<string>" << escape(name) << "</string>\n"
         << "\t<key>CFBundleIdentifier</key>\n"
         << "\t<string>com.orvane.vintrel.flash</string>\n"
         << "\t<key>CFBundleInfoDictionaryVersion</key>\n"
         << "\t<string>6.0</string>\n"
         << "\t<key>CFBundlePackageType</key>\n"
         << "\t<string>BNDL</string>\n"
         << "\t<key>CFBundleSignature</key>\n"
         << "\t<string>QNvs</string>\n"
         << "\t<key>CFBundleVersion</key>\n"
         << "\t<string>1.0</string>\n"
         << "\t<key>CFBundleIconFile</key>\n"
         << "<string>" << escape(icon) << "</string>\n"
         << "</dict>\n"
         << "</plist>\n";
    return text.str();
}

// A file's name as it must appear in Resources, and the source path its bytes must match.
struct Source {
    std::string name;
    fs::path path;
};

// Movies and extra files, depth first; a name's first source stands.
void collectFiles(const CZR_VistrobeData& window, std::vector<Source>& out) {
    // Visits the window's movie, then its extra files, then its sub-windows depth first. A later
    // source with an already-seen name is dropped, so a movie shared by two windows is expected
    // once. A folder path ending in '/' is named by its last component.
    std::vector<std::string> paths;
    if (!window.swf.IsEmpty()) {
        paths.push_back(window.swf.text);
    }
    for (const auto& file : window.more_files.paths) {
        paths.push_back(file->text);
    }
    for (const auto& path : paths) {
        const std::string name = lastComponent(path);
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](const Source& s) { return s.name == name; });
        if (!seen) {
            out.push_back({name, fs::path(path)});
        }
    }
    for (const auto& sub : window.sub_data) {
        collectFiles(*sub, out);
    }
}

// Masks of mask windows (main and its direct sub-windows) whose file opens as a picture.
std::vector<Source> expectedMasks(const CZR_VistrobeDataList& project) {
    // Only the main window and its direct sub-windows are considered; deeper sub-windows are not.
    std::vector<const CZR_VistrobeData*> windows = {project.main_data.get()};
    for (const auto& sub : project.main_data->sub_data) {
        windows.push_back(sub.get());
    }
    std::vector<Source> masks;
    for (const auto* window : windows) {
        // Only windows of type 1 that name a mask file count.
        if (window->window_type != 1 || window->window_mask.IsEmpty()) {
            continue;
        }
        // A mask that cannot be opened as a picture is not expected in _mask_.
        if (!zr::media::NewMovieFromFile(window->window_mask.text)) {
            continue;
        }
        masks.push_back({lastComponent(window->window_mask.text), window->window_mask.text});
    }
    return masks;
}

// The file a settings path names; a folder (an empty name read back against its base) names none.
std::string fileNameOf(const std::string& path) {
    // Keeps only the last component, so a source path and its read-back path compare by file name
    // alone. For example, "/src/main.swf" gives "main.swf", while "/src/" and "" both give "".
    return path.empty() || path.back() == '/' ? "" : lastComponent(path);
}

void compareWindows(const CZR_VistrobeData& want, const CZR_VistrobeData& have,
                    const std::string& where, std::vector<std::string>& problems) {
    // A generic lambda, so one helper reports any field type by its name.
    const auto differs = [&](const char* field, const auto& a, const auto& b) {
        if (!(a == b)) {
            problems.push_back("vs.dat " + where + ": " + field + " differs");
        }
    };
    differs("window_name", want.window_name, have.window_name);
    differs("window_title", want.window_title, have.window_title);
    differs("window_type", want.window_type, have.window_type);
    differs("window_style", want.window_style, have.window_style);
    differs("window_width", want.window_width, have.window_width);
    differs("window_height", want.window_height, have.window_height);
    differs("window_is_visible", want.window_is_visible, have.window_is_visible);
    differs("swf", fileNameOf(want.swf.text), fileNameOf(have.swf.text));
    differs("window_mask", fileNameOf(want.window_mask.text), fileNameOf(have.window_mask.text));
    // On a count mismatch the recursion stops, because pairing sub-windows by index would compare
    // the wrong windows.
    if (want.sub_data.size() != have.sub_data.size()) {
        problems.push_back("vs.dat " + where + ": sub-window count differs");
        return;
    }
    for (size_t i = 0; i < want.sub_data.size(); ++i) {
        // The location grows as main/1/2, so a report points at the exact nested window.
        compareWindows(*want.sub_data[i], *have.sub_data[i], where + "/" + std::to_string(i + 1),
                       problems);
    }
}

} // namespace

std::vector<std::string> compareTrees(const fs::path& expected, const fs::path& actual) {
    std::vector<std::string> problems;
    compareItem(expected, actual, problems);
    return problems;
}

// Any iteration error ends the walk quietly. When skip is reached, it is neither listed nor
// descended into.
std::string snapshotTree(const fs::path& root, const fs::path& skip) {
    std::ostringstream out;
    std::error_code ec;
    std::vector<fs::path> items;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!skip.empty() && it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        items.push_back(it->path());
    }
    // Sorting makes the listing independent of iteration order, so two snapshots of an unchanged
    // tree are equal.
    std::sort(items.begin(), items.end());
    for (const auto& item : items) {
        struct stat info {};
        lstat(item.c_str(), &info);
        // Modification time in nanoseconds and the inode number are included, so a replaced item
        // with the same bytes still shows up as a change. Only regular files get a content hash.
        out << item.string() << ' ' << kindOf(item) << ' ' << (info.st_mode & 07777) << ' '
            << info.st_size << ' ' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec << ' '
            << info.st_ino << ' '
            << std::hash<std::string>{}(kindOf(item) == "file" ? readFile(item) : "") << '\n';
    }
    return out.str();
}

std::vector<std::string> checkMacBundle(const CZR_VistrobeDataList& project,
                                        const BundleExpectation& expected) {
    std::vector<std::string> problems;
    const fs::path& bundle = expected.bundle;
    const fs::path contents = bundle / "Contents";
    const fs::path resources = contents / "Resources";
    // Without a bundle folder nothing else can be checked, so this single problem is returned
    // alone.
    if (kindOf(bundle) != "folder") {
        return {bundle.string() + ": no bundle folder"};
    }
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(bundle);
    // The bundle folder's modification time must be within two minutes of now in either direction,
    // so an old bundle left in place fails this check.
    if (age > std::chrono::minutes(2) || age < -std::chrono::minutes(2)) {
        problems.push_back("the bundle's modification time is not the time of the build");
    }
    // Contents must hold exactly these four items, nothing more.
    if (namesIn(contents) != std::set<std::string>{"Info.plist", "PkgInfo", "MacOS", "Resources"}) {
        problems.push_back("Contents holds other items than expected");
    }
    // The runtime, and the modules the template holds beside it.
    const fs::path runtimeFolder = expected.templateFolder / expected.runtimeFolder;
    // The expected MacOS set is the runtime plus every listed program module that exists next to
    // it in the template's runtime folder.
    std::set<std::string> runtimeNames = {"Vistrobe"};
    for (const char* module : zr::platform::kProgramModules) {
        if (fs::exists(runtimeFolder / module)) {
            runtimeNames.insert(module);
        }
    }
    if (namesIn(contents / "MacOS") != runtimeNames) {
        problems.push_back("MacOS holds other items than the runtime and its modules");
    }

    const std::string fileName = bundle.filename().string();
    // The bundle name drops only the last extension, so "R&D <One>.v2.app" gives "R&D <One>.v2".
    const std::string name = fileName.substr(0, fileName.rfind('.'));
    const fs::path customIcon(project.output_mac_appicon_path.text);
    // The custom icon is expected only when its flag is on and the file is a regular file;
    // otherwise the template's app.icns is expected.
    const bool customIconUsed = project.output_mac_appicon && fs::is_regular_file(customIcon);
    const std::string iconName = customIconUsed ? customIcon.filename().string() : "app.icns";
    const fs::path iconSource = customIconUsed ? customIcon : expected.templateFolder / "app.icns";
    if (readFile(contents / "Info.plist") != expectedInfoPlist(name, iconName)) {
        problems.push_back("Info.plist differs from the expected text");
    }
    if (readFile(contents / "PkgInfo") != "APPLQNvs") {
        problems.push_back("PkgInfo is not APPLQNvs");
    }

    const auto same = [&](const fs::path& want, const fs::path& have) {
        const auto found = compareTrees(want, have);
        problems.insert(problems.end(), found.begin(), found.end());
    };
    for (const std::string& item : runtimeNames) {
        same(runtimeFolder / item, contents / "MacOS" / item);
    }
    same(expected.templateFolder / "English.lproj", resources / "English.lproj");
    same(expected.templateFolder / "Flash Player.plugin", resources / "Flash Player.plugin");
    same(iconSource, resources / iconName);

    // _mask_ is always expected in Resources, even when there are no masks, and below it must be a
    // folder.
    std::set<std::string> resourceNames = {"English.lproj", "Flash Player.plugin", "vs.dat",
                                           "_mask_", iconName};
    std::vector<Source> files;
    collectFiles(*project.main_data, files);
    for (const auto& file : files) {
        resourceNames.insert(file.name);
        same(file.path, resources / file.name);
    }
    if (namesIn(resources) != resourceNames) {
        problems.push_back("Resources holds other items than expected");
    }
    std::set<std::string> maskNames;
    for (const auto& mask : expectedMasks(project)) {
        maskNames.insert(mask.name);
        same(mask.path, resources / "_mask_" / mask.name);
    }
    if (kindOf(resources / "_mask_") != "folder" || namesIn(resources / "_mask_") != maskNames) {
        problems.push_back("_mask_ holds other masks than expected");
    }

    CZR_VistrobeDataList readBack;
    // Reads the settings back through the model's own reader. On failure, its load_error code goes
    // into the report.
    if (!readBack.ReadRuntimeSettings(CZR_Path((resources / "vs.dat").string()))) {
        problems.push_back("vs.dat does not read back (error " +
                           std::to_string(readBack.load_error) + ")");
    } else {
        compareWindows(*project.main_data, *readBack.main_data, "main", problems);
    }
    return problems;
}

} // namespace zr::test
