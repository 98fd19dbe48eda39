#pragma once

// Open, save, choose-file and choose-folder panels, run application-modally through the toolbox's
// file-panel service, answering POSIX paths (folders end in "/"). A filter list of named filters
// (type codes with their extension lists from the file type table) fills the panel's pop-up and
// decides, through the object filter, which files the panel shows: a file passes a filter by its
// type code (kept as an extended attribute where the file system has one) or by its extension,
// ignoring case. Cancelling is not success: Run answers false.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Services.h"

#include <memory>
#include <string>
#include <vector>

// The type of an entry that matches every file.
constexpr OSType kZR_AllFilesType = ZR_FourCC('X', 'x', 'X', 'x');
// The index the adders take to append.
constexpr int kZR_FilterAppend = 0xFFFF;

class CZR_FileFilterEntry {
public:
    // A ';'-separated list of extensions without dots (at most 255 characters); empty pieces
    // are skipped.
    CZR_FileFilterEntry(const char* extensionList, OSType type);

    OSType GetType() const { return type; }
    const std::vector<std::string>& GetExtensions() const { return extensions; }

private:
    std::vector<std::string> extensions;
    OSType type;
};

class CZR_FileFilter {
public:
    explicit CZR_FileFilter(const char* name) : name(name ? name : "") {}

    void AddEntry(const char* extensionList, OSType type);
    // True at the first entry of that type or of the all-files type.
    bool MatchesType(OSType type) const;
    bool MatchesExtension(const char* extension) const;

    const std::string& GetName() const { return name; }
    size_t GetEntryCount() const { return entries.size(); }
    const CZR_FileFilterEntry* GetEntry(size_t index) const;

private:
    std::string name;
    std::vector<std::unique_ptr<CZR_FileFilterEntry>> entries;
};

class CZR_FileFilterList {
public:
    // Index rule of the adders: negative inserts at the front, below the count inserts before that
    // filter, anything else appends. A type without a name is named by its description.
    bool AddType(OSType type, const char* name, int reserved, int index);
    bool AddGroup(const char* name, int count, const OSType* types, int index);
    bool AddAllFiles(int index);
    bool AddTextTypes();
    bool AddFlaTypes();
    bool AddSwfTypes();
    bool AddVideoTypes();
    bool AddSoundTypes();
    bool AddImageTypes();

    CZR_FileFilter* GetFilter(int index) const;
    int GetCount() const { return int(filters.size()); }
    // Filters carry no default extension.
    const char* GetDefaultExtension(int) const { return nullptr; }
    // The filters' names, in list order.
    bool FillPopup(std::vector<std::string>* names) const;
    void Clear() { filters.clear(); }

private:
    void Insert(std::unique_ptr<CZR_FileFilter> filter, int index);

    std::vector<std::unique_ptr<CZR_FileFilter>> filters;
};

// What a caller asks of a panel; the caller owns every text and the filter list.
struct CZR_FileDialogOptions {
    const char* defaultExtension = nullptr; // without the dot
    CZR_FileFilterList* filters = nullptr;
    OSType creator = ZR_FourCC('*', '*', '*', '*');
    OSType type = ZR_FourCC('*', '*', '*', '*');
    const char* fileName = nullptr;    // save: the proposed name
    const char* startFolder = nullptr; // the folder shown first; null: the panel's own choice
    const char* windowTitle = nullptr;
    const char* actionButtonLabel = nullptr;
    const char* cancelButtonLabel = nullptr;
    const char* message = nullptr;
    bool allowMultiple = false;
};

struct CZR_FileDialogResult {
    int filterIndex = 0;
    int count = 0;
    CZR_Path path;                // the first item
    std::vector<CZR_Path> others; // the later items, in the panel's order
    bool hasPath = false;
};

enum ZR_FileDialogMode {
    kZR_FileDialogSave = 0,
    kZR_FileDialogOpen = 1,
    kZR_FileDialogChooseFile = 2,
    kZR_FileDialogChooseFolder = 3
};

class CZR_FileDialog {
public:
    explicit CZR_FileDialog(int mode) : mode(mode) {}
    CZR_FileDialog(const CZR_FileDialog&) = delete;
    CZR_FileDialog& operator=(const CZR_FileDialog&) = delete;

    static void GetDefaultOptions(CZR_FileDialogOptions* options);
    void SetOptions(const CZR_FileDialogOptions* options);
    // True when the user confirmed and every chosen item became a path.
    [[nodiscard]] bool Run(CZR_FileDialogResult* result, zr::tb::WindowRef parent,
                           const CZR_FileDialogOptions* options);

    // Whether the panel shows the item (folders always).
    bool FilterItem(const std::string& path, bool isFolder) const;
    void OnFilterChanged(int index);
    int GetSelectedFilter() const { return selectedFilter; }
    int GetMode() const { return mode; }

private:
    zr::tb::FilePanelRequest MakeRequest(zr::tb::WindowRef parent);
    bool StoreItems(const zr::tb::FilePanelResult& reply, CZR_FileDialogResult* result) const;
    std::string WithDefaultExtension(const std::string& name) const;

    int selectedFilter = -1;
    int mode;
    CZR_FileDialogOptions options;
};

class CZR_SaveFileDialog : public CZR_FileDialog {
public:
    CZR_SaveFileDialog() : CZR_FileDialog(kZR_FileDialogSave) {}
};
class CZR_OpenFileDialog : public CZR_FileDialog {
public:
    CZR_OpenFileDialog() : CZR_FileDialog(kZR_FileDialogOpen) {}
};
class CZR_ChooseFileDialog : public CZR_FileDialog {
public:
    CZR_ChooseFileDialog() : CZR_FileDialog(kZR_FileDialogChooseFile) {}
};
class CZR_ChooseFolderDialog : public CZR_FileDialog {
public:
    CZR_ChooseFolderDialog() : CZR_FileDialog(kZR_FileDialogChooseFolder) {}

    // A choose-folder panel with the default options on the window, opened in `startIn` when that
    // names a folder that exists; false when cancelled.
    [[nodiscard]] static bool Choose(zr::tb::WindowRef parent, CZR_Path& out,
                                     const CZR_Path* startIn = nullptr);
};
