// The Windows target of the projector builder: the template executable with the project's data
// block appended, assembled in a private folder beside the output and moved into place whole.
#include "authoring/ZR_BuilderFiles.h"
#include "authoring/ZR_VistrobeBuilder.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_FolderEnum.h"
#include "media/ZR_Image.h"
#include "media/ZR_Movie.h"
#include "projector_model/ZR_Region.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "projector_model/ZR_VistrobeDataTags.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

using zr::builder::absoluteText;
using zr::builder::childPath;
using zr::builder::folderForm;
using zr::builder::isRealFolder;
using zr::builder::itemExists;
using zr::builder::itemName;
using zr::builder::StagingFolder;

constexpr const char* kWindowsTemplateFolder = "w";
constexpr const char* kWindowsTemplateName = "vsx.dat";
constexpr const char* kSettingsName = "vs.dat";

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<FILE, FileCloser>;

// A regular file, after following links: anything else (a FIFO, a device) would block or
// change the block between two reads.
bool isRegularFile(const CZR_Path& path) {
    const std::string posix = zr::fileSystemPath(path);
    std::error_code error;
    return !posix.empty() && std::filesystem::is_regular_file(posix, error);
}

bool isReadable(const CZR_Path& path) {
    return FileHolder(ZR_FileOpen(path, "rb")) != nullptr;
}

} // namespace

CZR_VistrobeBuilder::WindowsPlan::WindowsPlan() = default;
CZR_VistrobeBuilder::WindowsPlan::~WindowsPlan() = default;

bool CZR_VistrobeBuilder::BuildWindowsExe(CZR_VistrobeDataList* projectToBuild, bool replace) {
    project = projectToBuild;
    if (!project) {
        return Fail("There is no project to build.");
    }
    const std::string& name = project->output_win_filename;
    if (!ZR_IsSafeOutputName(name)) {
        return Fail("The projector name \"" + name + "\" is not a valid file name.");
    }
    const CZR_Path outputFolder = folderForm(project->output_folder);
    if (project->output_folder.IsEmpty() || !ZR_FolderExists(outputFolder)) {
        return Fail("The output folder \"" + project->output_folder.text + "\" does not exist.");
    }
    const CZR_Path destination = childPath(outputFolder, name);
    const bool exists = itemExists(destination);
    if (exists && !replace) {
        return true;
    }
    if (exists && isRealFolder(destination)) {
        return Fail("\"" + destination.text + "\" is a folder; it is not replaced.");
    }
    std::vector<unsigned char> templateBytes;
    WindowsPlan plan;
    if (!ReadWindowsTemplate(templateBytes) || !PlanWindowsFiles(*project->main_data, plan) ||
        !AddMaskTags(*project->main_data, plan)) {
        return false;
    }
    StagingFolder staging;
    CZR_Path builtFolder;
    if (std::string problem; !staging.Create(outputFolder, problem)) {
        return Fail("Cannot create a build folder in \"" + outputFolder.text + "\": " + problem +
                    ".");
    }
    if (!MakeFolder(staging.path(), zr::builder::kBuiltFolderName, builtFolder)) {
        return false;
    }
    const CZR_Path built = childPath(builtFolder, name);
    Assembling(built, destination);
    return WriteWindowsExe(built, templateBytes, staging.path(), plan) &&
           PlaceOutput(staging, built, outputFolder, name, exists);
}

bool CZR_VistrobeBuilder::ReadWindowsTemplate(std::vector<unsigned char>& bytes) {
    const CZR_Path path = childPath(folderForm(childPath(template_folder, kWindowsTemplateFolder)),
                                    kWindowsTemplateName);
    FileHolder file(isRegularFile(path) ? ZR_FileOpen(path, "rb") : nullptr);
    if (!file) {
        return Fail("The projector template lacks \"" + path.text + "\".");
    }
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file.get())) {
        return Fail("Cannot read the projector template \"" + path.text + "\".");
    }
    return true;
}

// --- Deciding what the block holds ---------------------------------------------------------------

// Depth first: the window's movie, its extra files in list order, then its sub-windows. A window
// without a movie stores none (an empty name could not be extracted).
bool CZR_VistrobeBuilder::PlanWindowsFiles(const CZR_VistrobeData& window, WindowsPlan& plan) {
    if (!window.swf.IsEmpty() && !AddWindowsItem(plan, window.swf)) {
        return false;
    }
    for (const auto& file : window.more_files.paths) {
        if (!AddWindowsItem(plan, *file)) {
            return false;
        }
    }
    for (const auto& sub : window.sub_data) {
        if (!PlanWindowsFiles(*sub, plan)) {
            return false;
        }
    }
    return true;
}

// The items are extracted side by side with the settings file: the same item named twice is
// stored once, two different items of one name, or one named like the settings file, would
// replace one another and are refused.
bool CZR_VistrobeBuilder::AddWindowsItem(WindowsPlan& plan, const CZR_Path& source) {
    const std::string name = itemName(source);
    const bool folder = isRealFolder(source);
    if (!CheckStorable(source, name, folder, 0)) {
        return false;
    }
    if (name == kSettingsName) {
        return Fail("\"" + source.text + "\" cannot be added: the projector makes its own \"" +
                    name + "\".");
    }
    const std::string absolute = absoluteText(source);
    for (const Item& item : plan.files) {
        if (item.name != name) {
            continue;
        }
        if (absoluteText(item.source) == absolute) {
            return true;
        }
        return Fail("Two different files are named \"" + name + "\": \"" + item.source.text +
                    "\" and \"" + source.text + "\".");
    }
    plan.files.push_back(Item{source, name, folder});
    return true;
}

// What the block can carry: names of one plain component of at most 255 bytes, regular files
// that can be read, and folders at most kMaxFolderDepth deep holding nothing else.
bool CZR_VistrobeBuilder::CheckStorable(const CZR_Path& item, const std::string& name, bool folder,
                                        int depth) {
    if (!ZR_IsPlainDataTagName(name)) {
        return Fail("\"" + item.text +
                    "\" cannot be stored in a Windows projector: its name must " +
                    "be one file name of 1 to " + std::to_string(kMaxDataTagName) + " bytes.");
    }
    if (folder) {
        return CheckFolderContents(folderForm(item), depth);
    }
    // The block has no links, and the folder listing does not follow them.
    if (ZR_FolderExists(item)) {
        return Fail("\"" + item.text + "\" is a link to a folder; a Windows projector cannot " +
                    "store it.");
    }
    if (!isRegularFile(item)) {
        return Fail("\"" + item.text + "\" is missing or is not a regular file.");
    }
    if (!isReadable(item)) {
        return Fail("\"" + item.text + "\" cannot be read.");
    }
    return true;
}

bool CZR_VistrobeBuilder::CheckFolderContents(const CZR_Path& folder, int depth) {
    if (depth >= kMaxFolderDepth) {
        return Fail("\"" + folder.text + "\" is nested too deeply for a Windows projector.");
    }
    // The listing is process-wide: finish it before looking inside.
    std::vector<std::pair<CZR_Path, bool>> items;
    CZR_Path item;
    bool isFolder = false;
    for (bool found = ZR_FindFirstFile(folder, item, &isFolder, "*"); found;
         found = ZR_FindNextFile(item, &isFolder)) {
        items.emplace_back(item, isFolder);
    }
    (void)ZR_FindClose();
    for (const auto& [entry, entryIsFolder] : items) {
        const std::string name = itemName(entry);
        if (name == "." || name == "..") {
            continue;
        }
        if (!CheckStorable(entry, name, entryIsFolder, depth + 1)) {
            return false;
        }
    }
    return true;
}

// The main window's mask with index 0, then its sub-windows' with 1, 2, ...
bool CZR_VistrobeBuilder::AddMaskTags(const CZR_VistrobeData& main, WindowsPlan& plan) {
    if (!AddMaskTag(main, 0, plan)) {
        return false;
    }
    int32_t index = 1;
    for (const auto& sub : main.sub_data) {
        if (!AddMaskTag(*sub, index++, plan)) {
            return false;
        }
    }
    return true;
}

// Every window whose mask opens as a picture gets the mask's region, white being outside the
// window; a mask that does not open is left out and the window opens plain. False only for a
// mask whose name the block cannot carry.
bool CZR_VistrobeBuilder::AddMaskTag(const CZR_VistrobeData& window, int32_t index,
                                     WindowsPlan& plan) {
    const std::string posix = zr::fileSystemPath(window.window_mask);
    CZR_Movie movie;
    if (window.window_mask.IsEmpty() || posix.empty() || !movie.OpenFile(posix.c_str())) {
        return true;
    }
    CZR_Image image;
    CZR_RectList rects;
    int32_t length = 0;
    if (!movie.GetFrameImage(0, &image, nullptr, 24)) {
        return true;
    }
    auto region = BuildMaskRegion(rects, image, 255, 255, 255, &length);
    if (!region) {
        return true;
    }
    const std::string name = itemName(window.window_mask);
    if (!ZR_IsPlainDataTagName(name)) {
        return Fail("The mask \"" + window.window_mask.text +
                    "\" cannot be stored in a Windows projector: its name must be one file " +
                    "name of 1 to " + std::to_string(kMaxDataTagName) + " bytes.");
    }
    auto tag = std::make_unique<CZR_VistrobeDataTagMask>();
    tag->SetWindowIndex(index);
    tag->SetRegionData(std::move(region), length);
    tag->SetName(name);
    plan.masks.push_back(std::move(tag));
    return true;
}

// --- Writing -------------------------------------------------------------------------------------

// The block: an End tag (where a reader reading backwards stops), the masks, the movies and extra
// files, the settings; the writer adds the trailer and saves the file whole.
bool CZR_VistrobeBuilder::WriteWindowsExe(const CZR_Path& path,
                                          const std::vector<unsigned char>& templateBytes,
                                          const CZR_Path& stagingFolder, WindowsPlan& plan) {
    ClearFileError();
    if (!ZR_FileSaveAtomically(path, templateBytes.data(), templateBytes.size(), nullptr, false)) {
        return FailFile("Cannot write \"" + Shown(path) + "\"");
    }
    CZR_VistrobeDataWriter writer;
    if (!writer.Open(path)) {
        return FailFile("Cannot write \"" + Shown(path) + "\"");
    }
    CZR_VistrobeDataTagEnd end;
    writer.AddTag(end);
    for (const auto& mask : plan.masks) {
        writer.AddTag(*mask);
    }
    AddFileTags(plan, writer);
    if (!AddSettingsTag(stagingFolder, writer)) {
        writer.Fail();
        (void)writer.Close();
        return false;
    }
    ClearFileError();
    if (!writer.Close()) {
        const std::string failed = "Cannot write the Windows projector \"" + Shown(path) + "\"";
        if (ZR_GetLastFileError() != noErr) {
            return FailFile(failed);
        }
        return Fail(failed + ": a file could not be read, or it would exceed 2 GB.");
    }
    return true;
}

void CZR_VistrobeBuilder::AddFileTags(const WindowsPlan& plan, CZR_VistrobeDataWriter& writer) {
    for (const Item& item : plan.files) {
        if (item.folder) {
            CZR_VistrobeDataTagFolder folder;
            folder.SetPath(folderForm(item.source));
            writer.AddTag(folder);
        } else {
            CZR_VistrobeDataTagFile file;
            file.SetPath(item.source);
            writer.AddTag(file);
        }
    }
}

// The settings file is written into the private staging folder, embedded, and deleted.
bool CZR_VistrobeBuilder::AddSettingsTag(const CZR_Path& folder, CZR_VistrobeDataWriter& writer) {
    const CZR_Path settings = childPath(folder, kSettingsName);
    ClearFileError();
    if (!project->WriteRuntimeSettings(settings)) {
        return FailFile("Cannot write the projector settings \"vs.dat\" of \"" + placed_output +
                        "\"");
    }
    CZR_VistrobeDataTagVsData tag;
    tag.SetPath(settings);
    writer.AddTag(tag);
    (void)ZR_FileDelete(settings, false);
    return true;
}
