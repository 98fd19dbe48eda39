// The Windows target of the builder: the executable is the template followed by a data block,
// read back here by a reader of its own written from the block's description (every integer a
// little-endian int32; each piece's length behind its bytes, so everything reads from the end).
#include "tests/authoring/BuilderScene.h"

#include "platform/files/FileErrors.h"
#include "projector_model/ZR_VistrobeDataTags.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using zr::test::BuilderScene;
using zr::test::readFile;
using zr::test::snapshotTree;
using zr::test::writeFile;

namespace {

// Template contents written by each scene; a built executable must begin with exactly these bytes,
// and the block reader may not read below them.
constexpr const char* kTemplate = "MZtemplate";

// ---- An independent reader of the block -------------------------------------------------------

// One stored piece, in file order; a folder lists its contents.
struct Entry {
    // kind decides which other fields hold data: "file" fills name and bytes, "mask" fills
    // windowIndex, name and bytes, "settings" fills only bytes, and "folder" fills name and
    // contents.
    std::string kind; // "file", "folder", "mask", "settings"
    std::string name;
    std::string bytes;       // file contents, region data or settings
    // Window index read from a mask tag; the cases below expect 0 for the main window.
    int32_t windowIndex = 0; // masks
    // Folder items, in file order just like the top level.
    std::vector<Entry> contents;
};

// Walks the block backwards from the last byte of the file toward blockStart, so pieces come out
// last first and are inserted at the front to restore file order. Mismatches are recorded in
// problems rather than thrown, and reading stops at the first one.
class BlockReader {
public:
    // pos_ starts at the end of data and only moves down; every read takes the bytes just before
    // it.
    BlockReader(std::string data, size_t blockStart) : data_(std::move(data)), start_(blockStart) {
        pos_ = data_.size();
    }

    // The pieces in file order; problems say where the block does not match its description.
    std::vector<Entry> Read() {
        std::vector<Entry> entries;
        // The file must end with these four trailer bytes; without them nothing else is read.
        if (Bytes(4) != std::string("\xFF\xEE\x51\x4E", 4)) {
            Problem("no trailer");
            return entries;
        }
        // Each tag is read as its type, then its size, because on disk a tag's payload comes
        // first, then the size, then the type. The loop ends on the End tag, an unknown tag or any
        // problem.
        while (problems.empty()) {
            const int32_t type = Int();
            const int32_t size = Int();
            // A short read makes Int return 0, which would look like an End tag, so problems are
            // checked before the type is used.
            if (!problems.empty())
                break;
            // The outer End tag is eight zero bytes right after the template, so after reading it
            // pos_ must sit exactly at start_; anything left over is reported with its position.
            if (type == 0) {
                Expect(size == 0, "End tag with a size");
                Expect(pos_ == start_,
                       "End tag not at the end of the template: " + std::to_string(pos_));
                break;
            }
            std::optional<Entry> entry = Tag(type, size);
            if (!entry)
                break;
            // Inserting at the front turns the backward walk into file order.
            entries.insert(entries.begin(), std::move(*entry));
        }
        return entries;
    }

    std::vector<std::string> problems;

private:
    // Reads one tag's payload after its type and size were consumed, then checks that size equals
    // the payload bytes used. For "main.swf" holding an n-byte movie: name length 4 + name 8 +
    // contents length 4 + n, so size must be n + 16, as in the golden test.
    std::optional<Entry> Tag(int32_t type, int32_t size) {
        const size_t end = pos_;
        Entry entry;
        switch (type) {
        // Settings are one length-prefixed blob, so the size is its length plus 4.
        case 1:
            entry.kind = "settings";
            entry.bytes = Blob();
            break;
        case 5:
            entry.kind = "file";
            entry.name = Blob();
            entry.bytes = Blob();
            break;
        // Read backward, a mask gives its window index, its name, then its region data; on disk
        // that is data, data length, name, name length, index.
        case 7:
            entry.kind = "mask";
            entry.windowIndex = Int();
            entry.name = Blob();
            entry.bytes = Blob();
            break;
        case 8:
            // Folders check their own size, which counts differently from the other tags.
            return Folder(size);
        default:
            Problem("unknown tag type " + std::to_string(type));
            return std::nullopt;
        }
        // end - pos_ is the number of payload bytes this tag consumed; the int64_t cast keeps the
        // comparison signed against the int32 size.
        Expect(int64_t(end - pos_) == size, entry.kind + " tag size " + std::to_string(size) +
                                                " for " + std::to_string(end - pos_) + " bytes");
        return entry;
    }

    // Its name, its items back to the End tag that opens it; the size leaves that End tag out.
    std::optional<Entry> Folder(int32_t size) {
        // On disk a folder is its End tag (type 0, size 0), its items, its name blob, then size
        // and type; reading backward gives the name first and the End tag last.
        const size_t end = pos_;
        Entry folder;
        folder.kind = "folder";
        folder.name = Blob();
        // Items are read until the folder's own End tag; only files and further folders may appear
        // inside, and each goes through Tag as at the top level.
        for (;;) {
            const int32_t type = Int();
            const int32_t itemSize = Int();
            if (!problems.empty())
                return std::nullopt;
            if (type == 0) {
                Expect(itemSize == 0, "folder End tag with a size");
                break;
            }
            if (type != 5 && type != 8) {
                Problem("tag type " + std::to_string(type) + " inside a folder");
                return std::nullopt;
            }
            std::optional<Entry> item = Tag(type, itemSize);
            if (!item)
                return std::nullopt;
            // Front insertion again restores file order within the folder.
            folder.contents.insert(folder.contents.begin(), std::move(*item));
        }
        // The consumed bytes include the eight-byte inner End tag, which the stored size leaves
        // out. A folder "kit" holding a.txt with "a": name 4 + 3, file tag 8 + 4 + 5 + 4 + 1, End
        // tag 8, so 37 bytes are consumed and the size must be 29.
        Expect(int64_t(end - pos_) - 8 == size, "folder tag size " + std::to_string(size));
        return folder;
    }

    // Refuses to cross start_, so a bad length can never read template bytes; on refusal it
    // returns an empty string and pos_ stays where it was.
    std::string Bytes(size_t count) {
        if (count > pos_ - start_) {
            Problem("read before the block");
            return {};
        }
        pos_ -= count;
        return data_.substr(pos_, count);
    }
    // Rebuilds a little-endian int32 from the four bytes before pos_, highest byte first: Int32(8)
    // is "\x08\0\0\0", and v becomes 8 after the last step. A short read yields 0 with a problem
    // already recorded.
    int32_t Int() {
        const std::string b = Bytes(4);
        if (b.size() != 4)
            return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(b[size_t(i)]);
        return int32_t(v);
    }
    // The int32 length sits after the bytes it counts, so it is read first. A zero length gives an
    // empty string, as for an empty file.
    std::string Blob() {
        const int32_t length = Int();
        if (length < 0) {
            Problem("negative length");
            return {};
        }
        return Bytes(size_t(length));
    }
    void Expect(bool ok, const std::string& what) {
        if (!ok)
            Problem(what);
    }
    // problems is public so readBack can collect it after Read.
    void Problem(const std::string& what) { problems.push_back(what); }

    std::string data_;
    // Lowest position any read may reach: the first byte after the template.
    size_t start_;
    size_t pos_;
};

// "file main.swf", "mask 2 shape.bmp", "folder kit { file a.txt }", "settings".
std::string Outline(const std::vector<Entry>& entries) {
    // Joins entries with ", "; masks add their window index before the name, entries without a
    // name (settings) add nothing more, and folders recurse inside braces.
    std::string out;
    for (const Entry& e : entries) {
        if (!out.empty())
            out += ", ";
        out += e.kind;
        if (e.kind == "mask")
            out += " " + std::to_string(e.windowIndex);
        if (!e.name.empty())
            out += " " + e.name;
        if (e.kind == "folder")
            out += " { " + Outline(e.contents) + " }";
    }
    return out;
}

// Little-endian encoding, lowest byte first; going through uint32_t keeps negative values as their
// two's-complement bytes. Int32(1) is "\x01\0\0\0".
std::string Int32(int32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(value) >> (8 * i)) & 0xFF);
    return out;
}

// ---- The scene
// -----------------------------------------------------------------------------------

class WindowsScene : public BuilderScene {
public:
    // Each scene supplies its own template under templateFolder/w/vsx.dat and turns on the Windows
    // target named Win.exe; tests change these fields before build().
    WindowsScene() {
        writeFile(templateFolder / "w" / "vsx.dat", kTemplate);
        project.output_win = true;
        project.output_win_filename = "Win.exe";
    }
    // Path of the built executable, following whatever output name a test sets.
    fs::path exe() const { return output / project.output_win_filename; }
    // The settings file the model writes for this project.
    std::string settings() {
        // Asks the project model for its settings bytes through a separate file in the scene root;
        // the stored settings tag must match them byte for byte.
        const fs::path path = root.path() / "expected-vs.dat";
        EXPECT_TRUE(project.WriteRuntimeSettings(CZR_Path(path.string())));
        return readFile(path);
    }
    // Checks that the executable starts with the template, then runs BlockReader over everything
    // after it. Problems from both checks are appended to the caller's list, and the entries come
    // back in file order.
    std::vector<Entry> readBack(std::vector<std::string>& problems) const {
        const std::string data = readFile(exe());
        if (data.compare(0, std::string(kTemplate).size(), kTemplate) != 0)
            problems.push_back("the executable does not start with the template");
        // The block begins right after the template bytes, so the reader may not read into them.
        BlockReader reader(data, std::string(kTemplate).size());
        std::vector<Entry> entries = reader.Read();
        problems.insert(problems.end(), reader.problems.begin(), reader.problems.end());
        return entries;
    }
};

// ---- Built projectors --------------------------------------------------------------------------

TEST(WindowsBuilder, SmallestProjectIsTheTemplateAndTheGoldenBlock) {
    // Golden test: the expected file for the default project is assembled by hand.
    WindowsScene scene;
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    const std::string movie = readFile(scene.sources / "main.swf");
    const std::string settings = scene.settings();
    // A file tag as laid out on disk: contents, their length, name, its length, tag size, type 5.
    // The size counts the payload without the 8-byte header: n + 4 + 8 + 4 for an n-byte movie
    // named "main.swf".
    const std::string fileTag = movie + Int32(int32_t(movie.size())) + "main.swf" + Int32(8) +
                                Int32(int32_t(movie.size() + 4 + 8 + 4)) + Int32(5);
    // Settings tag: bytes, their length, size (length + 4), type 1.
    const std::string settingsTag =
        settings + Int32(int32_t(settings.size())) + Int32(int32_t(settings.size() + 4)) + Int32(1);
    // Template, then the eight zero bytes of the End tag, then the tags in file order, then the
    // trailer.
    const std::string expected =
        std::string(kTemplate) + std::string(8, '\0') + fileTag + settingsTag + "\xFF\xEE\x51\x4E";
    EXPECT_EQ(readFile(scene.exe()), expected);
    // No status text for the Windows target, and nothing left beside the output.
    EXPECT_EQ(scene.statuses, std::vector<std::string>{});
    EXPECT_EQ(scene.outputNames(), std::vector<std::string>{"Win.exe"});
}

// Region data of the 2x2 mask picture (black left column): one rectangle {0, 0, 1, 2}.
std::string TinyMaskRegion() {
    // 48 bytes: four header int32 values (32, 1, 1, 16), then eight int32 values that give {0, 0,
    // 1, 2} twice.
    std::string r = Int32(32) + Int32(1) + Int32(1) + Int32(16);
    for (const int32_t v : {0, 0, 1, 2, 0, 0, 1, 2})
        r += Int32(v);
    return r;
}

// One read-back case: a label for the trace, a setup run on a fresh scene before build(), and the
// Outline expected from the built executable.
struct BlockCase {
    const char* label;
    std::function<void(WindowsScene&)> setup;
    std::string outline;
};

const std::vector<BlockCase>& blockCases() {
    // Built on first call and shared by every iteration; each setup changes only the scene it
    // receives.
    static const std::vector<BlockCase> cases = {
        {"a mask only on the second sub-window",
         [](WindowsScene& s) {
             // Only the second sub-window is a mask window; its mask is expected with window index
             // 2 and, like every mask here, ahead of the files.
             s.project.AddSubWindow()->swf = CZR_Path(s.movie("one.swf").string());
             auto* second = s.project.AddSubWindow();
             second->swf = CZR_Path(s.movie("two.swf").string());
             second->window_type = CZR_VistrobeData::kTypeMask;
             second->window_mask = CZR_Path(s.maskPicture("shape.bmp").string());
         },
         "mask 2 shape.bmp, file main.swf, file one.swf, file two.swf, settings"},
        {"masks of the main window and of a transparent one, one mask that does not open",
         [](WindowsScene& s) {
             // The main window's mask gets index 0. The broken picture is expected to be left out
             // without failing the build, while the transparent window's picture is still stored
             // as a mask with index 2.
             auto& main = *s.project.main_data;
             main.window_type = CZR_VistrobeData::kTypeMask;
             main.window_mask = CZR_Path(s.maskPicture("main-shape.bmp").string());
             auto* broken = s.project.AddSubWindow();
             broken->window_type = CZR_VistrobeData::kTypeMask;
             broken->window_mask = CZR_Path(s.file("broken.png", "not a picture").string());
             auto* clear = s.project.AddSubWindow();
             clear->window_type = CZR_VistrobeData::kTypeTransparent;
             clear->window_mask = CZR_Path(s.maskPicture("kept.bmp").string());
         },
         "mask 0 main-shape.bmp, mask 2 kept.bmp, file main.swf, settings"},
        {"extra files and folders, depth first over the windows",
         [](WindowsScene& s) {
             // Files are expected window by window, each movie followed by that window's extra
             // files, with the nested window after its parent. kit is added with a trailing
             // separator and is still stored as folder "kit", with "deeper" ahead of a.txt.
             auto& main = *s.project.main_data;
             main.more_files.Append(CZR_Path(s.file("notes.txt", "notes").string()));
             s.file("kit/a.txt", "a");
             s.file("kit/deeper/b.txt", "b");
             main.more_files.Append(CZR_Path((s.sources / "kit").string() + "/"));
             auto* sub = s.project.AddSubWindow();
             sub->swf = CZR_Path(s.movie("sub.swf", "subs").string());
             sub->more_files.Append(CZR_Path(s.file("sub.txt", "sub").string()));
             auto* nested = sub->AddSubWindow();
             nested->swf = CZR_Path(s.movie("nested.swf", "subs").string());
         },
         "file main.swf, file notes.txt, folder kit { folder deeper { file b.txt }, file a.txt }, "
         "file sub.swf, file sub.txt, file nested.swf, settings"},
        {"one movie shared by two windows is stored once",
         [](WindowsScene& s) {
             // The same movie path on two windows, and the same data.txt listed by both windows,
             // must each appear once.
             auto* sub = s.project.AddSubWindow();
             sub->swf = s.project.main_data->swf;
             sub->more_files.Append(CZR_Path(s.file("data.txt", "data").string()));
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "data.txt").string()));
         },
         "file main.swf, file data.txt, settings"},
        {"windows without a movie store none",
         [](WindowsScene& s) {
             // An empty path means no movie; the sub-window's extra file and the settings are all
             // that remain.
             s.project.main_data->swf = CZR_Path();
             s.project.AddSubWindow()->more_files.Append(
                 CZR_Path(s.file("only.txt", "only").string()));
         },
         "file only.txt, settings"},
        {"a name of exactly 255 bytes is stored whole",
         [](WindowsScene& s) {
             // 251 bytes plus ".txt" make 255, the longest name accepted; the refused cases try
             // 256.
             s.project.main_data->more_files.Append(
                 CZR_Path(s.file(std::string(251, 'n') + ".txt", "long").string()));
         },
         "file main.swf, file " + std::string(251, 'n') + ".txt, settings"},
        {"names outside ASCII are stored byte for byte",
         [](WindowsScene& s) {
             // UTF-8 name bytes must be stored unchanged, so the outline is compared byte for
             // byte.
             s.project.main_data->more_files.Append(
                 CZR_Path(s.file("caf\xC3\xA9 \xE2\x82\xAC.txt", "menu").string()));
         },
         "file main.swf, file caf\xC3\xA9 \xE2\x82\xAC.txt, settings"},
        {"an empty file",
         [](WindowsScene& s) {
             // A zero-length file still gets its own file tag, with an empty contents blob.
             s.project.main_data->more_files.Append(CZR_Path(s.file("empty.bin", "").string()));
         },
         "file main.swf, file empty.bin, settings"},
    };
    return cases;
}

// Every file entry holds its source's bytes (found by name below the sources).
void ExpectContents(const std::vector<Entry>& entries, const fs::path& folder) {
    // Each file entry's source is found by name at any depth below folder; if several share a
    // name, the last one found is compared. Masks are compared with the known region of the test
    // picture, and settings are left to the caller.
    for (const Entry& e : entries) {
        if (e.kind == "file") {
            fs::path source;
            for (const auto& item : fs::recursive_directory_iterator(folder)) {
                if (item.path().filename() == e.name)
                    source = item.path();
            }
            // ASSERT in a void helper leaves only this call, skipping the remaining entries at
            // this level.
            ASSERT_FALSE(source.empty()) << e.name;
            EXPECT_EQ(e.bytes, readFile(source)) << e.name;
        } else if (e.kind == "folder") {
            ExpectContents(e.contents, folder);
        } else if (e.kind == "mask") {
            EXPECT_EQ(e.bytes, TinyMaskRegion()) << e.name;
        }
    }
}

// Every block case runs on a fresh scene: the block must match its description, the outline must
// match, contents must match their sources, and the last entry must be the settings.
TEST(WindowsBuilder, BlocksReadBackAsDescribed) {
    for (const BlockCase& c : blockCases()) {
        SCOPED_TRACE(c.label);
        WindowsScene scene;
        c.setup(scene);
        // Snapshot of the shared tmp folder before the build, compared afterwards to show the
        // build left it as it was.
        const std::string tmpBefore =
            snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path());
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        std::vector<std::string> problems;
        const std::vector<Entry> entries = scene.readBack(problems);
        EXPECT_EQ(problems, std::vector<std::string>{});
        EXPECT_EQ(Outline(entries), c.outline);
        ExpectContents(entries, scene.sources);
        // back() below needs at least one entry, so an empty list ends the test here.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().bytes, scene.settings());
        EXPECT_EQ(scene.outputNames(), std::vector<std::string>{"Win.exe"});
        // The settings file went through the private build folder, not the shared one.
        EXPECT_EQ(snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path()), tmpBefore);
    }
}

// Relative paths with their file contents, in sorted order.
std::vector<std::string> TreeContents(const fs::path& root) {
    // Directories get a trailing "/" and files "path: contents", so two trees compare equal only
    // with the same layout and bytes; sorting removes any dependence on iteration order.
    std::vector<std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).string();
        out.push_back(item.is_directory() ? relative + "/" : relative + ": " + readFile(item));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The settings model's own reader, as a projector would use it, gets back every file where the
// builder found it, nested folders included.
TEST(WindowsBuilder, TheBlockReaderExtractsWhatWasStored) {
    // A project with a main-window mask and a three-level folder is built, then unpacked with the
    // model's own reader into a fresh folder.
    WindowsScene scene;
    auto& main = *scene.project.main_data;
    main.window_type = CZR_VistrobeData::kTypeMask;
    main.window_mask = CZR_Path(scene.maskPicture("shape.bmp").string());
    scene.file("kit/a.txt", "a");
    scene.file("kit/deeper/b.txt", "b");
    scene.file("kit/deeper/deepest/c.txt", "c");
    // The folder is added without a trailing separator, unlike the read-back case.
    main.more_files.Append(CZR_Path((scene.sources / "kit").string()));
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();

    zr::test::TempDir extracted("zrextract");
    CZR_VistrobeDataReader reader;
    reader.SetExtractionFolder(CZR_Path(extracted.str(true)));
    ASSERT_TRUE(reader.Open(CZR_Path(scene.exe().string())));
    ASSERT_TRUE(reader.ReadAll()) << reader.GetError();
    EXPECT_EQ(TreeContents(extracted.path() / "kit"), TreeContents(scene.sources / "kit"));
    EXPECT_EQ(readFile(extracted.path() / "main.swf"), readFile(scene.sources / "main.swf"));
    // The settings come out under the name vs.dat, which is why an extra file of that name is
    // refused.
    EXPECT_EQ(readFile(extracted.path() / "vs.dat"), scene.settings());
    // The main window's mask is looked up by index 0; its tag is cast to the mask tag type to
    // reach the raw region bytes.
    const CZR_VistrobeDataEntry* mask = reader.FindMaskByWindow(0);
    ASSERT_NE(mask, nullptr);
    const auto* tag = static_cast<const CZR_VistrobeDataTagMask*>(mask->tag.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag->region_data.get()),
                          size_t(tag->region_length)),
              TinyMaskRegion());
}

TEST(WindowsBuilder, MacAndWindowsTargetsInOneBuild) {
    // The Mac target is turned on beside the Windows one, which the scene already enabled, so one
    // build must produce both outputs, each complete.
    WindowsScene scene;
    scene.enableOnly(CZR_VistrobeBuilder::kMacIntel, "Mac.app");
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    EXPECT_EQ(scene.outputNames(), (std::vector<std::string>{"Mac.app", "Win.exe"}));
    EXPECT_EQ(scene.check("Mac.app", "i"), std::vector<std::string>{});
    std::vector<std::string> problems;
    EXPECT_EQ(Outline(scene.readBack(problems)), "file main.swf, settings");
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// ---- Existing outputs ---------------------------------------------------------------------------

TEST(WindowsBuilder, ExistingOutputIsReplacedOnlyWithTheReplaceFlag) {
    // Runs once without and once with the replace flag, each time on a fresh scene whose output
    // path already holds a user file.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        WindowsScene scene;
        writeFile(scene.exe(), "the user's own file");
        scene.project.replace_win = replace;
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        std::vector<std::string> problems;
        if (replace) {
            EXPECT_EQ(Outline(scene.readBack(problems)), "file main.swf, settings");
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            // Without the flag the build still reports success but leaves the file untouched.
            EXPECT_EQ(readFile(scene.exe()), "the user's own file");
        }
        EXPECT_EQ(scene.outputNames(), std::vector<std::string>{"Win.exe"});
    }
}

TEST(WindowsBuilder, ReplacingALinkedOutputLeavesTheLinkTargetAlone) {
    // The output path is a symbolic link to a file outside the output folder; replacing must swap
    // out the link itself rather than write through it.
    WindowsScene scene;
    const fs::path elsewhere = scene.root.path() / "elsewhere.exe";
    writeFile(elsewhere, "keep me");
    fs::create_symlink(elsewhere, scene.exe());
    scene.project.replace_win = true;
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    EXPECT_EQ(readFile(elsewhere), "keep me");
    EXPECT_FALSE(fs::is_symlink(scene.exe()));
    std::vector<std::string> problems;
    EXPECT_EQ(Outline(scene.readBack(problems)), "file main.swf, settings");
}

// The builder's own folders inside its staging folder never stand in the way of an output.
TEST(WindowsBuilder, OutputsNamedLikeTheBuildersOwnFoldersAreReplaced) {
    // Names of the builder's staging folders, used in turn as the name of a Windows executable and
    // of a Mac bundle.
    for (const std::string name : {"previous", "exe", "new"}) {
        for (const bool mac : {false, true}) {
            SCOPED_TRACE(name + (mac ? " (Mac)" : " (Windows)"));
            WindowsScene scene;
            if (mac) {
                // For the Mac variant Windows is turned off, and an old bundle folder with a file
                // inside already sits at the output name.
                scene.project.output_win = false;
                scene.enableOnly(CZR_VistrobeBuilder::kMacPpc, name);
                scene.project.replace_macppc = true;
                writeFile(scene.output / name / "old.txt", "previous bundle");
            } else {
                // For the Windows variant an existing file of that name must be replaced.
                scene.project.output_win_filename = name;
                scene.project.replace_win = true;
                writeFile(scene.exe(), "previous build");
            }
            ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
            EXPECT_EQ(scene.outputNames(), std::vector<std::string>{name});
            if (mac) {
                EXPECT_EQ(scene.check(name, "p"), std::vector<std::string>{});
            } else {
                std::vector<std::string> problems;
                EXPECT_EQ(Outline(scene.readBack(problems)), "file main.swf, settings");
                EXPECT_EQ(problems, std::vector<std::string>{});
            }
        }
    }
}

// ---- Refused projects ---------------------------------------------------------------------------

struct RefusedCase {
    // Each setup must make build() fail with an error text that contains message.
    const char* label;
    std::function<void(WindowsScene&)> setup;
    const char* message; // part of the error text
};

const std::vector<RefusedCase>& refusedCases() {
    // Shared like blockCases; every setup targets a fresh scene.
    static const std::vector<RefusedCase> cases = {
        {"an extra file that is missing",
         [](WindowsScene& s) {
             // An extra file path that was never created.
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "gone.txt").string()));
         },
         "is missing or is not a regular file"},
        {"an extra file that is a dangling link",
         [](WindowsScene& s) {
             // A link whose target does not exist.
             fs::create_symlink(s.sources / "nowhere", s.sources / "dangling.txt");
             s.project.main_data->more_files.Append(
                 CZR_Path((s.sources / "dangling.txt").string()));
         },
         "is missing or is not a regular file"},
        {"an extra file that is a pipe (reading it would block)",
         [](WindowsScene& s) {
             // A FIFO; ASSERT here leaves only the lambda, so a failed mkfifo still lets the build
             // run.
             ASSERT_EQ(mkfifo((s.sources / "pipe").c_str(), 0600), 0);
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "pipe").string()));
         },
         "is missing or is not a regular file"},
        {"a link to a folder inside an extra folder",
         [](WindowsScene& s) {
             s.file("kit/a.txt", "a");
             s.file("other/b.txt", "b");
             // A link inside the extra folder points at another folder.
             fs::create_directory_symlink(s.sources / "other", s.sources / "kit" / "link");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "kit").string()));
         },
         "is a link to a folder"},
        {"an extra folder chosen through a link",
         [](WindowsScene& s) {
             s.file("real/inside.txt", "inside");
             // The extra folder itself is reached through a directory link.
             fs::create_directory_symlink(s.sources / "real", s.sources / "linked");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "linked").string()));
         },
         "is a link to a folder"},
        {"a name of 256 bytes",
         [](WindowsScene& s) {
             // 252 bytes plus ".txt" make 256. The file is never created, yet the expected message
             // is the name rule, not the missing-file one.
             s.project.main_data->more_files.Append(
                 CZR_Path((s.sources / (std::string(252, 'n') + ".txt")).string()));
         },
         "its name must be one file name of 1 to 255 bytes"},
        {"a name holding a backslash",
         [](WindowsScene& s) {
             s.project.main_data->more_files.Append(
                 CZR_Path(s.file("dir\\name.txt", "x").string()));
         },
         "its name must be one file name"},
        {"a file with a backslash inside an extra folder",
         [](WindowsScene& s) {
             // A backslash in a name found while walking an extra folder is refused like one named
             // directly.
             s.file("kit/bad\\name.txt", "x");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "kit").string()));
         },
         "its name must be one file name"},
        {"a mask name holding a backslash",
         [](WindowsScene& s) {
             s.project.main_data->window_mask = CZR_Path(s.maskPicture("odd\\shape.bmp").string());
         },
         "The mask"},
        {"folders nested 33 deep",
         [](WindowsScene& s) {
             // "top" followed by 33 "/d" levels, with a file at the bottom.
             std::string relative = "top";
             for (int i = 0; i < 33; ++i)
                 relative += "/d";
             s.file(relative + "/leaf.txt", "leaf");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "top").string()));
         },
         "nested too deeply"},
        {"a movie named like the settings file",
         [](WindowsScene& s) {
             // An extra file named vs.dat clashes with the settings file the builder stores under
             // that name.
             s.project.main_data->more_files.Append(CZR_Path(s.file("vs.dat", "x").string()));
         },
         "makes its own \"vs.dat\""},
        {"two different files of one name",
         [](WindowsScene& s) {
             auto* sub = s.project.AddSubWindow();
             // Same name as the main movie but different contents; the shared-movie read-back case
             // shows the same path is instead stored once.
             sub->swf = CZR_Path(s.movie("main.swf", "elsewhere").string());
         },
         "Two different files are named \"main.swf\""},
        {"no template", [](WindowsScene& s) { fs::remove(s.templateFolder / "w" / "vsx.dat"); },
         "lacks"},
        {"an output name that is a path",
         [](WindowsScene& s) { s.project.output_win_filename = "../Win.exe"; },
         "not a valid file name"},
        {"an empty output name", [](WindowsScene& s) { s.project.output_win_filename = ""; },
         "not a valid file name"},
        {"an output name of dots", [](WindowsScene& s) { s.project.output_win_filename = ".."; },
         "not a valid file name"},
        {"a folder where the output goes",
         [](WindowsScene& s) {
             // A folder with a file inside sits at the output path; even with the replace flag it
             // must be refused.
             writeFile(s.exe() / "inside.txt", "keep");
             s.project.replace_win = true;
         },
         "is a folder"},
    };
    return cases;
}

TEST(WindowsBuilder, RefusedProjectsChangeNothing) {
    // Each case runs on a fresh scene; snapshots of the scene root and the shared tmp folder,
    // taken after setup, must be unchanged by the failed build.
    for (const RefusedCase& c : refusedCases()) {
        SCOPED_TRACE(c.label);
        WindowsScene scene;
        c.setup(scene);
        const std::string before = snapshotTree(scene.root.path());
        const std::string tmpBefore =
            snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path());
        EXPECT_FALSE(scene.build());
        EXPECT_NE(scene.builder.GetErrorText().find(c.message), std::string::npos)
            << scene.builder.GetErrorText();
        EXPECT_EQ(snapshotTree(scene.root.path()), before);
        EXPECT_EQ(snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path()), tmpBefore);
    }
}

// The size check comes first so the compare offset never underflows.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A failed write anywhere leaves no executable behind, and a replaced one as it was.
TEST(WindowsBuilder, FailedWriteLeavesNoExecutableAndKeepsThePreviousOne) {
    // Which operation to fail, which paths it applies to, and how many matching operations pass
    // first.
    struct FaultCase {
        const char* label;
        ZR_FileOp op;
        std::function<bool(const std::string&)> matches;
        int skip; // matching operations let through before the one that fails
    };
    // Paths inside the builder's staging folder contain ".vintrel-build".
    const auto staged = [](const std::string& path) {
        return path.find(".vintrel-build") != std::string::npos;
    };
    // The same "/new/Win.exe" rename is matched at different counts: skip 1 fails the second
    // matching rename and skip 2 the third, tied by their labels to saving the block and to moving
    // the new executable in.
    const std::vector<FaultCase> cases = {
        {"staging folder", ZR_FileOp::Create,
         [=](const std::string& p) { return staged(p) && endsWith(p, "-XXXXXX"); }, 0},
        {"writing the template", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && p.find("/new/") != std::string::npos; },
         0},
        {"saving the settings", ZR_FileOp::Rename,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/vs.dat"); }, 0},
        {"saving the block", ZR_FileOp::Rename,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/new/Win.exe"); }, 1},
        {"moving the previous executable aside", ZR_FileOp::Rename,
         [](const std::string& p) { return endsWith(p, "/out/Win.exe"); }, 0},
        {"moving the new executable in", ZR_FileOp::Rename,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/new/Win.exe"); }, 2},
    };
    for (const FaultCase& c : cases) {
        for (const bool previous : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (previous ? ", replacing" : ", new"));
            // Without an earlier executable there is nothing to move aside, so that case runs only
            // in the replacing pass.
            if (!previous && std::string(c.label).find("previous") != std::string::npos)
                continue;
            WindowsScene scene;
            if (previous)
                writeFile(scene.exe(), "previous build");
            scene.project.replace_win = true;
            const std::string before = snapshotTree(scene.output);
            // seen counts matching operations so far; fired counts the failures injected.
            int seen = 0;
            int fired = 0;
            {
                // The fault hook lives only inside this block, so the checks below run with normal
                // file operations.
                ZR_ScopedFileFault fault([&](ZR_FileOp op, const std::string& path) {
                    // seen++ is evaluated only once op and path match, so skip counts matching
                    // operations only: skip 1 lets the first through (seen 0) and fails the second
                    // (seen 1). Returning 0 lets an operation proceed; ENOSPC fails it.
                    if (op != c.op || !c.matches(path) || seen++ < c.skip)
                        return 0;
                    ++fired;
                    return ENOSPC;
                });
                EXPECT_FALSE(scene.build());
            }
            // Proves the chosen operation was reached and failed, so the failed build comes from
            // this fault.
            EXPECT_GT(fired, 0);
            EXPECT_NE(scene.builder.GetErrorText(), "");
            // The output folder must look exactly as before: no new executable, and any previous
            // one unchanged.
            EXPECT_EQ(snapshotTree(scene.output), before);
        }
    }
}

} // namespace
