#pragma once
// The projector builder: turns a project into Mac projector bundles (PowerPC, Intel, universal)
// assembled from the template folder "pr_tmp" and the project's files, and into a Windows
// projector: the template "w/vsx.dat" with the project's data block appended
// (projector_model/ZR_VistrobeDataTags.h).
//
// A bundle is assembled in a private folder made inside the output folder and renamed into
// place only once every copy and write succeeded; an existing bundle of that name is kept until
// then, and deleted only when the project's replace flag says the user agreed. Output names must
// be one path component, and files that would land on one another in the bundle are refused, so
// a build never overwrites anything silently. A failure leaves a message in GetErrorText.
#include "foundation/ZR_Path.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CZR_VistrobeData;
class CZR_VistrobeDataList;
class CZR_VistrobeDataTagMask;
class CZR_VistrobeDataWriter;
namespace zr::builder {
class StagingFolder;
}

// Where the builder shows its progress ("Building Mac PPC", ...); the Build command passes a
// function that sets its status text.
using ZR_BuildStatusText = std::function<void(const char* text)>;

class CZR_VistrobeBuilder {
public:
    enum MacKind : int { kMacPpc = 0, kMacIntel = 1, kMacUniversal = 2 };

    void SetTemplateFolder(const CZR_Path& folder) { template_folder = folder; }
    // Every enabled target in the order PowerPC, Intel, universal, Windows; stops at the first
    // that fails. A build that has no target it can produce fails.
    [[nodiscard]] bool Build(CZR_VistrobeDataList* project, ZR_BuildStatusText status);
    // One Mac target; an existing output without `replace` is skipped and counts as built.
    [[nodiscard]] bool BuildMacBundle(CZR_VistrobeDataList* project, int kind, bool replace);
    // The Windows target, the same way. Every name the block stores must be one plain path
    // component of at most 255 bytes, and the extra folders at most 32 levels deep; the
    // movies and extra files are stored once each under their own names, which must differ.
    [[nodiscard]] bool BuildWindowsExe(CZR_VistrobeDataList* project, bool replace);
    // Why the last build failed ("" after a success).
    const std::string& GetErrorText() const { return error_text; }

private:
    // One file or folder copied into the bundle under its own name.
    struct Item {
        CZR_Path source;
        std::string name;
        bool folder = false;
    };
    // What the Windows block holds, decided (and refused) before anything is written.
    struct WindowsPlan {
        std::vector<std::unique_ptr<CZR_VistrobeDataTagMask>> masks;
        std::vector<Item> files;
        WindowsPlan();
        ~WindowsPlan();
    };
    // What goes into Resources, decided (and refused) before anything is written.
    struct ResourcePlan {
        std::vector<Item> files;
        std::vector<Item> masks;
        CZR_Path icon;
        std::string icon_name;
    };

    [[nodiscard]] bool Fail(const std::string& text);
    // A file operation's failure: the text and the system's reason, where the file layer left
    // one since the last ClearFileError.
    [[nodiscard]] bool FailFile(const std::string& text);
    static void ClearFileError();
    // Where an item of the output being assembled will stand once the output is in place; any
    // other path as it is.
    std::string Shown(const CZR_Path& path) const;
    void Assembling(const CZR_Path& staged, const CZR_Path& placed);
    void ShowStatus(const char* text) const;
    [[nodiscard]] bool CheckTemplate(int kind, const ResourcePlan& plan);
    [[nodiscard]] bool PlanResources(ResourcePlan& plan);
    [[nodiscard]] bool PlanMovieAndFiles(const CZR_VistrobeData& window, ResourcePlan& plan);
    [[nodiscard]] bool PlanMasks(ResourcePlan& plan);
    // `iconName` empty: the item goes into the mask folder, where nothing else lies.
    [[nodiscard]] bool AddItem(std::vector<Item>& items, const CZR_Path& source,
                               const std::string& iconName);
    [[nodiscard]] bool PlaceOutput(zr::builder::StagingFolder& staging, const CZR_Path& built,
                                   const CZR_Path& outputFolder, const std::string& name,
                                   bool exists);
    [[nodiscard]] bool AssembleAndPlace(const CZR_Path& outputFolder, const std::string& name,
                                        int kind, bool exists, const ResourcePlan& plan);

    [[nodiscard]] bool FillContents(const CZR_Path& contents, int kind, const std::string& name,
                                    const ResourcePlan& plan);
    [[nodiscard]] bool WriteInfoPlist(const CZR_Path& contents, const std::string& name,
                                      const ResourcePlan& plan);
    [[nodiscard]] bool WritePkgInfo(const CZR_Path& contents);
    [[nodiscard]] bool CopyRuntimeExecutable(const CZR_Path& macOS, int kind);
    [[nodiscard]] bool FillResources(const CZR_Path& resources, const ResourcePlan& plan);
    [[nodiscard]] bool CopyItems(const std::vector<Item>& items, const CZR_Path& folder);
    [[nodiscard]] bool WriteMacSettings(const CZR_Path& resources);
    [[nodiscard]] bool CopyInto(const CZR_Path& source, const CZR_Path& folder);
    [[nodiscard]] bool MakeFolder(const CZR_Path& parent, const char* name, CZR_Path& made);
    [[nodiscard]] bool SaveText(const CZR_Path& folder, const char* name, const std::string& text);

    [[nodiscard]] bool ReadWindowsTemplate(std::vector<unsigned char>& bytes);
    [[nodiscard]] bool PlanWindowsFiles(const CZR_VistrobeData& window, WindowsPlan& plan);
    [[nodiscard]] bool AddWindowsItem(WindowsPlan& plan, const CZR_Path& source);
    [[nodiscard]] bool CheckStorable(const CZR_Path& item, const std::string& name, bool folder,
                                     int depth);
    [[nodiscard]] bool CheckFolderContents(const CZR_Path& folder, int depth);
    [[nodiscard]] bool AddMaskTags(const CZR_VistrobeData& main, WindowsPlan& plan);
    [[nodiscard]] bool AddMaskTag(const CZR_VistrobeData& window, int32_t index, WindowsPlan& plan);
    void AddFileTags(const WindowsPlan& plan, CZR_VistrobeDataWriter& writer);
    [[nodiscard]] bool AddSettingsTag(const CZR_Path& folder, CZR_VistrobeDataWriter& writer);
    [[nodiscard]] bool WriteWindowsExe(const CZR_Path& path,
                                       const std::vector<unsigned char>& templateBytes,
                                       const CZR_Path& stagingFolder, WindowsPlan& plan);

    CZR_Path template_folder;
    CZR_VistrobeDataList* project = nullptr;
    ZR_BuildStatusText status_text;
    std::string error_text;
    // The output assembled in the staging folder, and where it is put.
    std::string staged_output;
    std::string placed_output;
};

// True when `name` can name an output: one non-empty path component, not "." or "..", no
// control characters.
[[nodiscard]] bool ZR_IsSafeOutputName(const std::string& name);
// The Info.plist text of a bundle named `bundleName` (its file name without extension) whose
// icon file is `iconName`.
std::string ZR_MacInfoPlistText(const std::string& bundleName, const std::string& iconName);
// Tells watchers of the folder that its contents changed; true when the folder exists (file
// managers here watch folders themselves).
[[nodiscard]] bool ZR_NotifyFolderChanged(const CZR_Path& path);
// Sets the item's modification date to now.
[[nodiscard]] bool ZR_TouchFileDate(const CZR_Path& path);
