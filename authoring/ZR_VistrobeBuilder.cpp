/*
 * Builds Mac projector bundles from a project, then hands the Windows target on. Build walks the
 * enabled Mac kinds in order, and each goes through BuildMacBundle. That method plans every
 * resource and checks the template before writing anything, assembles the bundle in a staging
 * folder inside the output folder, and swaps it into place with PlaceOutput. Each failure stores
 * its message in error_text through Fail or FailFile and returns false, which stops the whole
 * chain. Assembling records the staged and final paths so that Shown can word messages about
 * staged items by their destination.
 */
#include "authoring/ZR_VistrobeBuilder.h"

#include "authoring/ZR_BuilderFiles.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_String.h"
#include "media/ZR_Movie.h"
#include "platform/files/FileErrors.h"
#include "platform/files/SpecialFolders.h"
#include "platform/system/OwnModules.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <ctime>
#include <set>
#include <utility>

namespace {

using zr::builder::absoluteText;
using zr::builder::childPath;
using zr::builder::folderForm;
using zr::builder::itemExists;
using zr::builder::itemName;
using zr::builder::moveInto;
using zr::builder::StagingFolder;

// The executable taken from the template's per-kind folder into Contents/MacOS.
constexpr const char* kRuntimeName = "Vistrobe";
constexpr const char* kSettingsName = "vs.dat";
constexpr const char* kMaskFolderName = "_mask_";
constexpr const char* kLocalizationName = "English.lproj";
constexpr const char* kPluginName = "Flash Player.plugin";
constexpr const char* kDefaultIconName = "app.icns";

struct MacTarget {
    const char* status;
    const char* folder;
};
// Indexed directly by kind, so the entries follow the order of kMacPpc, kMacIntel and
// kMacUniversal.
constexpr MacTarget kMacTargets[] = {
    {"Building Mac PPC", "p"},
    {"Building Mac Intel", "i"},
    {"Building Mac Universal Binary", "u"},
};

std::string xmlEscaped(std::string_view text) {
    std::string out;
    ZR_AppendXmlEscaped(out, text);
    return out;
}

// Any kind other than PPC or Intel gives the universal name; callers keep kind within the three.
const std::string& outputName(const CZR_VistrobeDataList& project, int kind) {
    switch (kind) {
    case CZR_VistrobeBuilder::kMacPpc:
        return project.output_macppc_filename;
    case CZR_VistrobeBuilder::kMacIntel:
        return project.output_macintel_filename;
    default:
        return project.output_macuniversal_filename;
    }
}

// The kind indexes the array, so it must lie in 0..2; Build's loop and BuildMacBundle's check keep
// it there.
bool targetEnabled(const CZR_VistrobeDataList& project, int kind) {
    const bool flags[] = {project.output_macppc, project.output_macintel,
                          project.output_macuniversal};
    return flags[kind];
}

bool targetReplace(const CZR_VistrobeDataList& project, int kind) {
    const bool flags[] = {project.replace_macppc, project.replace_macintel,
                          project.replace_macuniversal};
    return flags[kind];
}

// Requires an item that exists and is not a folder, so a folder named as the icon falls back to
// the template's icon.
bool isRegularFile(const CZR_Path& path) {
    return ZR_FileExists(path) && !ZR_FolderExists(path);
}

// Whether the file opens with a picture to show, as the projector opens a mask.
bool IsPicture(const CZR_Path& path) {
    // A file that opens but reports a size of 0 by 0, such as a sound, counts as no picture.
    CZR_Movie movie;
    const std::string posix = zr::fileSystemPath(path);
    if (posix.empty() || !movie.OpenFile(posix.c_str())) {
        return false;
    }
    int width = 0;
    int height = 0;
    movie.GetSize(&width, &height);
    return width > 0 && height > 0;
}

} // namespace

// --- Names and texts -----------------------------------------------------------------------------

bool ZR_IsSafeOutputName(const std::string& name) {
    // Refuses what is not a single item name: "." and "..", any "/" that would make a path, and
    // control bytes. Bytes from 0x80 up pass, so UTF-8 names are accepted.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// Only the bundle name and the icon name come from the user, so only they are XML-escaped; every
// other value is fixed.
std::string ZR_MacInfoPlistText(const std::string& bundleName, const std::string& iconName) {
    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    text += "<plist version=\"1.0\">\n<dict>\n";
    text += "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n";
    text += "\t<key>CFBundleExecutable</key>\n\t<string>Vistrobe</string>\n";
    text += "\t<key>CFBundleName</key>\n\t<string>" + xmlEscaped(bundleName) + "</string>\n";
    text += "\t<key>CFBundleIdentifier</key>\n\t<string>com.orvane.vintrel.flash</string>\n";
    text += "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n";
    text += "\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n";
    text += "\t<key>CFBundleSignature</key>\n\t<string>QNvs</string>\n";
    text += "\t<key>CFBundleVersion</key>\n\t<string>1.0</string>\n";
    text += "\t<key>CFBundleIconFile</key>\n<string>" + xmlEscaped(iconName) + "</string>\n";
    text += "</dict>\n</plist>\n";
    return text;
}

bool ZR_NotifyFolderChanged(const CZR_Path& path) {
    return ZR_FolderExists(path);
}

// Sets the content-modification date to now. Returns false if the path has no file-system form,
// the clock cannot be read, or the catalog update fails.
bool ZR_TouchFileDate(const CZR_Path& path) {
    const std::string posix = zr::fileSystemPath(path);
    FSRef ref;
    if (posix.empty() || FSPathMakeRef(posix.c_str(), &ref, nullptr) != noErr) {
        return false;
    }
    std::timespec now{};
    if (std::timespec_get(&now, TIME_UTC) == 0) {
        return false;
    }
    FSCatalogInfo info{};
    info.contentModDate = ZR_UTCDateTimeFromTimespec(now);
    return FSSetCatalogInfo(&ref, kFSCatInfoContentMod, &info) == noErr;
}

// --- The run over all targets --------------------------------------------------------------------

bool CZR_VistrobeBuilder::Build(CZR_VistrobeDataList* projectToBuild, ZR_BuildStatusText status) {
    // The error is cleared so that a run which succeeds does not report the message of an earlier
    // one.
    project = projectToBuild;
    status_text = std::move(status);
    error_text.clear();
    if (!project) {
        return Fail("There is no project to build.");
    }
    const bool anyMac =
        project->output_macppc || project->output_macintel || project->output_macuniversal;
    if (!anyMac && !project->output_win) {
        return Fail("No projector is built: only Mac and Windows projectors can be built here.");
    }
    // Targets are built in the order PPC, Intel, Universal. The first failure stops the run, so
    // later targets are not built, while earlier ones stay in place.
    for (int kind = kMacPpc; kind <= kMacUniversal; ++kind) {
        if (!targetEnabled(*project, kind)) {
            continue;
        }
        ShowStatus(kMacTargets[kind].status);
        if (!BuildMacBundle(project, kind, targetReplace(*project, kind))) {
            return false;
        }
    }
    // Windows is handled after all Mac targets, so a Mac failure prevents it.
    if (project->output_win && !BuildWindowsExe(project, project->replace_win)) {
        return false;
    }
    (void)ZR_NotifyFolderChanged(project->output_folder);
    return true;
}

bool CZR_VistrobeBuilder::Fail(const std::string& text) {
    error_text = text;
    return false;
}

bool CZR_VistrobeBuilder::FailFile(const std::string& text) {
    // Callers clear the last file error before the operation, so the reason belongs to that
    // operation. The message is "text: reason." when a reason is known and "text." otherwise.
    const std::string reason = ZR_FileErrorText(OSErr(ZR_GetLastFileError()));
    return Fail(reason.empty() ? text + "." : text + ": " + reason + ".");
}

void CZR_VistrobeBuilder::ClearFileError() {
    ZR_SetLastFileError(noErr);
}

// The staging folder's name means nothing to the user: an item in it is named by the place the
// output goes to.
std::string CZR_VistrobeBuilder::Shown(const CZR_Path& path) const {
    // With staged "/o/s/built/App.app" and placed "/o/App.app", "/o/s/built/App.app/Contents" is
    // shown as "/o/App.app/Contents". The '/' test keeps "/o/s/built/App.app2" from matching. A
    // path outside the staged bundle keeps its own text.
    const std::string text = absoluteText(path);
    const size_t length = staged_output.size();
    if (length == 0 || text.compare(0, length, staged_output) != 0 ||
        (text.size() > length && text[length] != '/')) {
        return path.text;
    }
    return placed_output + text.substr(length);
}

void CZR_VistrobeBuilder::Assembling(const CZR_Path& staged, const CZR_Path& placed) {
    staged_output = absoluteText(staged);
    placed_output = absoluteText(placed);
}

// The status callback is optional.
void CZR_VistrobeBuilder::ShowStatus(const char* text) const {
    if (status_text) {
        status_text(text);
    }
}

// --- One Mac target ------------------------------------------------------------------------------

bool CZR_VistrobeBuilder::BuildMacBundle(CZR_VistrobeDataList* projectToBuild, int kind,
                                         bool replace) {
    // This may also be called directly rather than through Build, so the project and the kind are
    // checked again here.
    project = projectToBuild;
    if (!project || kind < kMacPpc || kind > kMacUniversal) {
        return Fail("There is no project to build.");
    }
    const std::string& name = outputName(*project, kind);
    if (!ZR_IsSafeOutputName(name)) {
        return Fail("The projector name \"" + name + "\" is not a valid file name.");
    }
    const CZR_Path outputFolder = folderForm(project->output_folder);
    if (project->output_folder.IsEmpty() || !ZR_FolderExists(outputFolder)) {
        return Fail("The output folder \"" + project->output_folder.text + "\" does not exist.");
    }
    // An existing output that is not to be replaced counts as success, and nothing is built for
    // it.
    const bool exists = itemExists(childPath(outputFolder, name));
    if (exists && !replace) {
        return true;
    }
    // Planning and checking the template happen before the staging folder exists, so these
    // failures write nothing to disk.
    ResourcePlan plan;
    if (!PlanResources(plan) || !CheckTemplate(kind, plan)) {
        return false;
    }
    return AssembleAndPlace(outputFolder, name, kind, exists, plan);
}

bool CZR_VistrobeBuilder::AssembleAndPlace(const CZR_Path& outputFolder, const std::string& name,
                                           int kind, bool exists, const ResourcePlan& plan) {
    StagingFolder staging;
    if (std::string problem; !staging.Create(outputFolder, problem)) {
        return Fail("Cannot create a build folder in \"" + outputFolder.text + "\": " + problem +
                    ".");
    }
    CZR_Path builtFolder;
    CZR_Path bundle;
    CZR_Path contents;
    if (!MakeFolder(staging.path(), zr::builder::kBuiltFolderName, builtFolder)) {
        return false;
    }
    // This is called before the bundle's folders are made, so messages from here on name the
    // destination rather than the staging path.
    Assembling(childPath(builtFolder, name), childPath(outputFolder, name));
    if (!MakeFolder(builtFolder, name.c_str(), bundle) ||
        !MakeFolder(bundle, "Contents", contents) || !FillContents(contents, kind, name, plan)) {
        return false;
    }
    return PlaceOutput(staging, bundle, outputFolder, name, exists);
}

// The previous output is parked in the staging folder until the new one is in place, and put
// back when that fails.
bool CZR_VistrobeBuilder::PlaceOutput(StagingFolder& staging, const CZR_Path& built,
                                      const CZR_Path& outputFolder, const std::string& name,
                                      bool exists) {
    // With an existing output the steps run in order: park the old item in the staging folder,
    // move the new one in, and on failure move the old one back.
    const CZR_Path destination = childPath(outputFolder, name);
    CZR_Path parked;
    if (exists) {
        CZR_Path previousFolder;
        if (!MakeFolder(staging.path(), zr::builder::kPreviousFolderName, previousFolder)) {
            return false;
        }
        // This clears any earlier error so that FailFile reports this move's own failure.
        ClearFileError();
        if (!moveInto(destination, previousFolder, name)) {
            return FailFile("Cannot move the previous \"" + destination.text + "\" out of the way");
        }
        parked = childPath(previousFolder, name);
    }
    ClearFileError();
    if (!moveInto(built, outputFolder, name)) {
        const std::string failed = "Cannot put \"" + destination.text + "\" in place";
        // The move back below may overwrite the last file error, so the first failure's code is
        // kept and restored before FailFile reads it.
        const int why = ZR_GetLastFileError();
        if (exists && !moveInto(parked, outputFolder, name)) {
            // The old output could not be restored, so the staging folder is kept and the message
            // tells where the previous item lies.
            staging.Keep();
            return Fail(failed + "; the previous one is kept in \"" + parked.text + "\".");
        }
        ZR_SetLastFileError(why);
        return FailFile(failed);
    }
    (void)ZR_TouchFileDate(destination);
    return true;
}

// --- Deciding what goes where --------------------------------------------------------------------

bool CZR_VistrobeBuilder::PlanResources(ResourcePlan& plan) {
    // The icon first: the files are checked against its name.
    const CZR_Path& custom = project->output_mac_appicon_path;
    // A custom icon is used only when it is switched on and names a plain file.
    if (project->output_mac_appicon && isRegularFile(custom)) {
        plan.icon = custom;
        plan.icon_name = itemName(custom);
    } else {
        // No icon, or a custom one whose file is gone: the template's, so the bundle never
        // names an icon it does not hold.
        plan.icon = childPath(template_folder, kDefaultIconName);
        plan.icon_name = kDefaultIconName;
    }
    // The icon is copied into Resources beside these items, so sharing a name with any of them
    // would let one replace the other.
    static const std::set<std::string> reserved = {kSettingsName, kMaskFolderName,
                                                   kLocalizationName, kPluginName};
    if (reserved.count(plan.icon_name) != 0) {
        return Fail("The icon file may not be named \"" + plan.icon_name + "\".");
    }
    // Files are planned before masks, and both go into separate lists of the plan.
    return PlanMovieAndFiles(*project->main_data, plan) && PlanMasks(plan);
}

// This walks sub_data recursively, so files of windows at any depth are collected; a window with
// no movie adds only its other files.
bool CZR_VistrobeBuilder::PlanMovieAndFiles(const CZR_VistrobeData& window, ResourcePlan& plan) {
    if (!window.swf.IsEmpty() && !AddItem(plan.files, window.swf, plan.icon_name)) {
        return false;
    }
    for (const auto& file : window.more_files.paths) {
        if (!AddItem(plan.files, *file, plan.icon_name)) {
            return false;
        }
    }
    for (const auto& sub : window.sub_data) {
        if (!PlanMovieAndFiles(*sub, plan)) {
            return false;
        }
    }
    return true;
}

bool CZR_VistrobeBuilder::PlanMasks(ResourcePlan& plan) {
    // Only the main window and its direct sub-windows are searched for masks.
    std::vector<const CZR_VistrobeData*> windows = {project->main_data.get()};
    for (const auto& sub : project->main_data->sub_data) {
        windows.push_back(sub.get());
    }
    for (const CZR_VistrobeData* window : windows) {
        if (window->window_type != CZR_VistrobeData::kTypeMask || window->window_mask.IsEmpty()) {
            continue;
        }
        // The projector refuses to start over a mask that is missing or has no picture (a
        // sound, say), so the build says so rather than finishing.
        if (!IsPicture(window->window_mask)) {
            return Fail("The mask \"" + window->window_mask.text + "\" of the window \"" +
                        window->window_name + "\" is missing or is no picture.");
        }
        // An empty icon name marks the item as a mask, so AddItem skips the reserved-name test;
        // masks go into their own folder.
        if (!AddItem(plan.masks, window->window_mask, "")) {
            return false;
        }
    }
    return true;
}

// The same file named twice is copied once; two different files of one name, or a file named
// like an item the bundle makes itself, would replace one another and are refused.
bool CZR_VistrobeBuilder::AddItem(std::vector<Item>& items, const CZR_Path& source,
                                  const std::string& iconName) {
    const std::string name = itemName(source);
    if (name.empty()) {
        return Fail("\"" + source.text + "\" has no file name.");
    }
    // Masks have a folder of their own; the files lie beside what the builder makes.
    const bool beside = !iconName.empty();
    if (beside && (name == kSettingsName || name == kMaskFolderName || name == kLocalizationName ||
                   name == kPluginName || name == iconName)) {
        return Fail("\"" + source.text + "\" cannot be added: the projector makes its own \"" +
                    name + "\".");
    }
    if (!itemExists(source)) {
        return Fail("\"" + source.text + "\" is missing.");
    }
    const std::string absolute = absoluteText(source);
    // The scan is linear and matches by name first. The same absolute path gives one copy, for
    // example a file listed by two windows. The same name from another path is refused.
    for (const Item& item : items) {
        if (item.name != name) {
            continue;
        }
        if (absoluteText(item.source) == absolute) {
            return true;
        }
        return Fail("Two different files are named \"" + name + "\": \"" + item.source.text +
                    "\" and \"" + source.text + "\".");
    }
    items.push_back(Item{source, name});
    return true;
}

bool CZR_VistrobeBuilder::CheckTemplate(int kind, const ResourcePlan& plan) {
    if (template_folder.IsEmpty() || !ZR_FolderExists(folderForm(template_folder))) {
        return Fail("The projector template folder \"" + template_folder.text + "\" is missing.");
    }
    // The runtime lies in the per-kind subfolder, while the localization, plugin and default icon
    // lie at the template's top level.
    const CZR_Path runtime =
        childPath(folderForm(childPath(template_folder, kMacTargets[kind].folder)), kRuntimeName);
    const CZR_Path needed[] = {runtime, childPath(template_folder, kLocalizationName),
                               childPath(template_folder, kPluginName), plan.icon};
    for (const CZR_Path& item : needed) {
        if (!itemExists(item)) {
            return Fail("The projector template lacks \"" + item.text + "\".");
        }
    }
    return true;
}

// --- Assembling ----------------------------------------------------------------------------------

bool CZR_VistrobeBuilder::FillContents(const CZR_Path& contents, int kind, const std::string& name,
                                       const ResourcePlan& plan) {
    CZR_Path macOS;
    CZR_Path resources;
    // The && chain stops at the first failing step, and that step has already set error_text.
    return WriteInfoPlist(contents, name, plan) && WritePkgInfo(contents) &&
           MakeFolder(contents, "MacOS", macOS) && CopyRuntimeExecutable(macOS, kind) &&
           MakeFolder(contents, "Resources", resources) && FillResources(resources, plan);
}

bool CZR_VistrobeBuilder::WriteInfoPlist(const CZR_Path& contents, const std::string& name,
                                         const ResourcePlan& plan) {
    // The bundle's name is its file name without the text after the last ".".
    const std::string bundleName = name.substr(0, name.rfind('.'));
    return SaveText(contents, "Info.plist", ZR_MacInfoPlistText(bundleName, plan.icon_name));
}

bool CZR_VistrobeBuilder::WritePkgInfo(const CZR_Path& contents) {
    return SaveText(contents, "PkgInfo", "APPLQNvs");
}

bool CZR_VistrobeBuilder::CopyRuntimeExecutable(const CZR_Path& macOS, int kind) {
    // Only the modules present in the kind's folder are copied; a missing one is skipped without
    // error.
    const CZR_Path folder = folderForm(childPath(template_folder, kMacTargets[kind].folder));
    if (!CopyInto(childPath(folder, kRuntimeName), macOS)) {
        return false;
    }
    // The modules the runtime loads when a movie or sound first plays; a template without them
    // gives a projector that shows no movie files.
    for (const char* module : zr::platform::kProgramModules) {
        const CZR_Path path = childPath(folder, module);
        if (itemExists(path) && !CopyInto(path, macOS)) {
            return false;
        }
    }
    return true;
}

bool CZR_VistrobeBuilder::FillResources(const CZR_Path& resources, const ResourcePlan& plan) {
    CZR_Path maskFolder;
    // The settings are written after the user's files, into the same Resources folder, under a
    // name that AddItem keeps those files from using.
    return CopyInto(childPath(template_folder, kLocalizationName), resources) &&
           CopyInto(childPath(template_folder, kPluginName), resources) &&
           CopyItems(plan.files, resources) && WriteMacSettings(resources) &&
           MakeFolder(resources, kMaskFolderName, maskFolder) &&
           CopyItems(plan.masks, maskFolder) && CopyInto(plan.icon, resources);
}

bool CZR_VistrobeBuilder::CopyItems(const std::vector<Item>& items, const CZR_Path& folder) {
    for (const Item& item : items) {
        if (!CopyInto(item.source, folder)) {
            return false;
        }
    }
    return true;
}

bool CZR_VistrobeBuilder::WriteMacSettings(const CZR_Path& resources) {
    const CZR_Path settings = childPath(resources, kSettingsName);
    ClearFileError();
    // The file error is cleared first so that FailFile reports only what this write set.
    if (!project->WriteRuntimeSettings(settings)) {
        return FailFile("Cannot write the projector settings \"" + Shown(settings) + "\"");
    }
    return true;
}

// The bundle holds copies of what links name, never links to the author's disk.
bool CZR_VistrobeBuilder::CopyInto(const CZR_Path& source, const CZR_Path& folder) {
    std::string problem;
    // The copy keeps the source's own item name inside the target folder.
    if (!zr::builder::copyStandalone(source, folder, itemName(source), problem)) {
        return Fail("Cannot copy \"" + source.text + "\" into \"" + Shown(folder) +
                    "\": " + problem);
    }
    return true;
}

bool CZR_VistrobeBuilder::MakeFolder(const CZR_Path& parent, const char* name, CZR_Path& made) {
    // made is set before the checks, so on failure it still holds the path that was attempted.
    made = childPath(folderForm(parent), name);
    // Fail when the name exists: a fresh staging folder holds nothing yet, so an existing item here
    // is a fault.
    if (itemExists(made)) {
        return Fail("Cannot create the folder \"" + Shown(made) + "\": it exists already.");
    }
    ClearFileError();
    if (!ZR_FolderCreate(made)) {
        return FailFile("Cannot create the folder \"" + Shown(made) + "\"");
    }
    // The path is returned in folder form so that callers can join child names to it directly.
    made = folderForm(made);
    return true;
}

bool CZR_VistrobeBuilder::SaveText(const CZR_Path& folder, const char* name,
                                   const std::string& text) {
    ZR_FILEINFO info;
    info.creator = ZR_FourCC(' ', ' ', ' ', ' ');
    info.type = ZR_FourCC('T', 'E', 'X', 'T');
    const CZR_Path path = childPath(folder, name);
    ClearFileError();
    // The text is written through the atomic save, with type TEXT and a blank creator code.
    if (!ZR_FileSaveAtomically(path, text.data(), text.size(), &info, true)) {
        return FailFile("Cannot write \"" + Shown(path) + "\"");
    }
    return true;
}
