/*
 * Builds the filter lists that fill a file panel's pop-up, and runs open, save, choose-file and
 * choose-folder panels through the toolbox's file-panel service. A CZR_FileFilterList holds named
 * CZR_FileFilter objects, and each filter is made of CZR_FileFilterEntry type codes with their
 * extension lists. MakeRequest turns the caller's options and that list into a panel request whose
 * callbacks reach back into the dialog. While the panel is open, OnFilterChanged records the
 * pop-up choice and FilterItem judges each file against the chosen filter. After the panel closes,
 * Run keeps the final selection and StoreItems turns the reply's paths into the result record.
 */
#include "ui/ZR_FileDialog.h"

#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_FileTypes.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace tb = zr::tb;

namespace {

// The longest extension list an entry reads; longer input is cut to this many characters before it
// is split.
constexpr size_t kMaxExtensionList = 255;

// Packs the four characters of a literal such as "TEXT" into a type code; the literal's
// terminating NUL is not used.
constexpr OSType Code(const char (&s)[5]) {
    return ZR_FourCC(s[0], s[1], s[2], s[3]);
}

// The type's extension list from the file type table, or an empty string when the table has none,
// which gives an entry with no extensions.
std::string ExtensionListOf(OSType type) {
    char list[kZR_FileTypeExtensionListSize] = {};
    if (!ZR_FileTypeGetExtensionList(type, list, sizeof list))
        return {};
    return list;
}

// The table's description, else the code's four characters, so no filter goes without a name.
std::string DescriptionOf(OSType type) {
    char description[kZR_FileTypeDescriptionSize] = {};
    if (ZR_FileTypeGetDescription(type, description, sizeof description))
        return description;
    std::string code;
    // Takes the highest byte first, so the characters come out in the order the code is written.
    for (int shift = 24; shift >= 0; shift -= 8)
        code.push_back(char((type >> shift) & 0xFF));
    return code;
}

// The file's type code from its Finder information; unknown where none is kept.
OSType TypeOfFile(const std::string& path) {
    FSRef ref;
    OSType creator = kZRUnknownType;
    OSType type = kZRUnknownType;
    // A path that gives no FSRef, or a file whose Finder information cannot be read, counts as
    // unknown, so only an all-files entry, or one of the unknown type, matches it by type.
    if (!ZR_PathGetFSRef(CZR_Path(path), &ref) || !ZR_FSRefGetCreatorAndType(&ref, &creator, &type))
        return kZRUnknownType;
    return type;
}

// One path component: no separator, not "." or "..".
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Turns null option texts into the fallback; MakeRequest always passes an empty string.
const char* Or(const char* text, const char* fallback) {
    return text ? text : fallback;
}

} // namespace

// Splits at each ';'. For "jpg;;jpeg": end 3 pushes "jpg"; end 4 equals start and is skipped; end
// 9 pushes "jpeg"; start 10 ends the loop. A null or empty list gives end 0, pushes nothing and
// stops at start 1.
CZR_FileFilterEntry::CZR_FileFilterEntry(const char* extensionList, OSType type) : type(type) {
    std::string list = extensionList ? extensionList : "";
    if (list.size() > kMaxExtensionList)
        list.resize(kMaxExtensionList);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = std::min(list.find(';', start), list.size());
        if (end > start)
            extensions.push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

void CZR_FileFilter::AddEntry(const char* extensionList, OSType type) {
    entries.push_back(std::make_unique<CZR_FileFilterEntry>(extensionList, type));
}

// An all-files entry makes the filter accept every type, so a filter from AddAllFiles passes any
// file before its extension is looked at.
bool CZR_FileFilter::MatchesType(OSType type) const {
    return std::any_of(entries.begin(), entries.end(), [type](const auto& entry) {
        return entry->GetType() == kZR_AllFilesType || entry->GetType() == type;
    });
}

// Compares without regard to case against every entry's extensions in turn; a null extension never
// matches.
bool CZR_FileFilter::MatchesExtension(const char* extension) const {
    if (!extension)
        return false;
    for (const auto& entry : entries) {
        for (const std::string& candidate : entry->GetExtensions()) {
            if (strcasecmp(candidate.c_str(), extension) == 0)
                return true;
        }
    }
    return false;
}

const CZR_FileFilterEntry* CZR_FileFilter::GetEntry(size_t index) const {
    return index < entries.size() ? entries[index].get() : nullptr;
}

// With 3 filters, index 1 inserts before the second filter, index 3 appends, and kZR_FilterAppend
// also appends while the list holds fewer filters than that value.
void CZR_FileFilterList::Insert(std::unique_ptr<CZR_FileFilter> filter, int index) {
    if (index < 0)
        filters.insert(filters.begin(), std::move(filter));
    else if (index < GetCount())
        filters.insert(filters.begin() + index, std::move(filter));
    else
        filters.push_back(std::move(filter));
}

bool CZR_FileFilterList::AddType(OSType type, const char* name, int, int index) {
    // A given name wins; otherwise the table's description, or else the code's four characters.
    std::string description = name ? std::string(name) : DescriptionOf(type);
    auto filter = std::make_unique<CZR_FileFilter>(description.c_str());
    filter->AddEntry(ExtensionListOf(type).c_str(), type);
    Insert(std::move(filter), index);
    return true;
}

// Null types or a count of zero give a named filter with no entries, which matches no file by type
// or by extension.
bool CZR_FileFilterList::AddGroup(const char* name, int count, const OSType* types, int index) {
    auto filter = std::make_unique<CZR_FileFilter>(name);
    for (int i = 0; types && i < count; ++i)
        filter->AddEntry(ExtensionListOf(types[i]).c_str(), types[i]);
    Insert(std::move(filter), index);
    return true;
}

bool CZR_FileFilterList::AddAllFiles(int index) {
    auto filter = std::make_unique<CZR_FileFilter>("All Files");
    // The "*" extension is stored, but MakeRequest shows this filter with no extensions, and
    // FilterItem passes every file through its all-files type.
    filter->AddEntry("*", kZR_AllFilesType);
    Insert(std::move(filter), index);
    return true;
}

// Each preset appends one filter for its type and then All Files, after any filters already in the
// list.
bool CZR_FileFilterList::AddTextTypes() {
    AddType(Code("TEXT"), nullptr, 0, kZR_FilterAppend);
    return AddAllFiles(kZR_FilterAppend);
}

bool CZR_FileFilterList::AddFlaTypes() {
    AddType(Code("SPA "), nullptr, 0, kZR_FilterAppend);
    return AddAllFiles(kZR_FilterAppend);
}

bool CZR_FileFilterList::AddSwfTypes() {
    AddType(Code("SWFL"), nullptr, 0, kZR_FilterAppend);
    return AddAllFiles(kZR_FilterAppend);
}

namespace {

// Appends a group filter covering all the types, then one filter per type, then All Files; the
// sound preset gives five filters: "All Sounds", three single-type filters and "All Files".
bool AddGroupAndEach(CZR_FileFilterList& list, const char* name, const std::vector<OSType>& types) {
    list.AddGroup(name, int(types.size()), types.data(), kZR_FilterAppend);
    for (OSType type : types)
        list.AddType(type, nullptr, 0, kZR_FilterAppend);
    return list.AddAllFiles(kZR_FilterAppend);
}

} // namespace

bool CZR_FileFilterList::AddVideoTypes() {
    return AddGroupAndEach(*this, "All Videos",
                           {Code("VfW "), Code("MooV"), Code("MPG "), Code("mpg4"), Code("ASF_")});
}

bool CZR_FileFilterList::AddSoundTypes() {
    return AddGroupAndEach(*this, "All Sounds", {Code("AIFC"), Code("Mp3 "), Code("WAVE")});
}

bool CZR_FileFilterList::AddImageTypes() {
    return AddGroupAndEach(*this, "All Images",
                           {Code("BMPf"), Code("GIFf"), Code("JPEG"), Code("PICT"), Code("PNGf"),
                            Code("8BPS"), Code("TIFF"), Code("TPIC")});
}

// Out-of-range indices, including the initial selection of -1, answer null.
CZR_FileFilter* CZR_FileFilterList::GetFilter(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return filters[size_t(index)].get();
}

// Appends to `names` without clearing it first.
bool CZR_FileFilterList::FillPopup(std::vector<std::string>* names) const {
    if (!names)
        return false;
    for (const auto& filter : filters)
        names->push_back(filter->GetName());
    return true;
}

void CZR_FileDialog::GetDefaultOptions(CZR_FileDialogOptions* out) {
    if (out)
        *out = CZR_FileDialogOptions{};
}

void CZR_FileDialog::SetOptions(const CZR_FileDialogOptions* given) {
    if (given)
        options = *given;
}

// Called by the panel when the pop-up changes; FilterItem reads the new index on its next call.
void CZR_FileDialog::OnFilterChanged(int index) {
    selectedFilter = index;
}

// Folders always pass, so the user can move through them; without a filter list every file passes.
// A selection that names no filter hides every file. A file passes by its type code first, then by
// its extension.
bool CZR_FileDialog::FilterItem(const std::string& path, bool isFolder) const {
    if (isFolder || !options.filters)
        return true;
    const CZR_FileFilter* filter = options.filters->GetFilter(selectedFilter);
    if (!filter)
        return false;
    if (filter->MatchesType(TypeOfFile(path)))
        return true;
    return filter->MatchesExtension(ZR_PathGetExtension(CZR_Path(path), false).c_str());
}

// A typed name without an extension gets the default one, whichever panel took it.
std::string CZR_FileDialog::WithDefaultExtension(const std::string& name) const {
    // With "txt" as the default, "report" gives "report.txt" while "report.pdf" stays as typed; an
    // unset or empty default leaves every name unchanged.
    if (!options.defaultExtension || !*options.defaultExtension ||
        !ZR_PathGetExtension(CZR_Path(name), false).empty())
        return name;
    return name + "." + options.defaultExtension;
}

tb::FilePanelRequest CZR_FileDialog::MakeRequest(tb::WindowRef parent) {
    // Indexed by mode, so the order must follow ZR_FileDialogMode's values 0 to 3; the clamp keeps
    // other modes in range, with negative values picking Save and values above 3 picking
    // ChooseFolder.
    static constexpr tb::FilePanelMode kModes[] = {tb::FilePanelMode::Save, tb::FilePanelMode::Open,
                                                   tb::FilePanelMode::ChooseFile,
                                                   tb::FilePanelMode::ChooseFolder};
    tb::FilePanelRequest request;
    request.mode = kModes[std::clamp(mode, 0, 3)];
    request.allowMultiple = options.allowMultiple;
    request.windowTitle = Or(options.windowTitle, "");
    request.message = Or(options.message, "");
    request.actionButtonLabel = Or(options.actionButtonLabel, "");
    request.cancelButtonLabel = Or(options.cancelButtonLabel, "");
    request.saveFileName = Or(options.fileName, "");
    // Only save panels get the default extension; StoreItems also adds it to the typed name.
    if (mode == kZR_FileDialogSave)
        request.defaultExtension = Or(options.defaultExtension, "");
    request.startFolder = Or(options.startFolder, "");
    request.parent = parent;
    // The pop-up appears only for save and open panels, and only when there is at least one
    // filter.
    bool popup = (mode == kZR_FileDialogSave || mode == kZR_FileDialogOpen) && options.filters &&
                 options.filters->GetCount() > 0;
    if (popup) {
        for (int i = 0; i < options.filters->GetCount(); ++i) {
            const CZR_FileFilter* filter = options.filters->GetFilter(i);
            tb::FilePanelFilter shown{filter->GetName(), {}};
            // A filter that matches the all-files type is shown with an empty extension list;
            // other filters show the extensions of all their entries in order, duplicates kept.
            bool everyFile = filter->MatchesType(kZR_AllFilesType);
            for (size_t e = 0; !everyFile && e < filter->GetEntryCount(); ++e) {
                for (const std::string& ext : filter->GetEntry(e)->GetExtensions())
                    shown.extensions.push_back(ext);
            }
            request.filters.push_back(std::move(shown));
        }
        request.selectedFilter = std::max(selectedFilter, 0);
        // This lambda and the object filter capture `this`, so the dialog must outlive every use
        // of the request.
        request.filterChanged = [this](int index) { OnFilterChanged(index); };
    }
    // Only open and choose-file panels get the object filter; save and choose-folder panels judge
    // items themselves.
    if (mode == kZR_FileDialogOpen || mode == kZR_FileDialogChooseFile)
        request.objectFilter = [this](const std::string& path, bool isFolder) {
            return FilterItem(path, isFolder);
        };
    return request;
}

bool CZR_FileDialog::StoreItems(const tb::FilePanelResult& reply,
                                CZR_FileDialogResult* result) const {
    bool allStored = true;
    for (size_t n = 0; n < reply.paths.size(); ++n) {
        std::string item = reply.paths[n];
        // In save mode each reply path is the chosen folder, joined with the typed name and its
        // default extension; a typed name that is not a plain component rejects the item.
        if (mode == kZR_FileDialogSave) {
            if (!IsPlainName(reply.saveFileName)) {
                allStored = false;
                continue;
            }
            CZR_Path folder(item);
            ZR_PathEnsureTrailingSlash(folder);
            item = folder.text + WithDefaultExtension(reply.saveFileName);
        }
        // Only absolute paths are kept; any other path marks failure, but the loop goes on, so
        // items already stored stay in the result.
        if (item.empty() || item[0] != '/') {
            allStored = false;
            continue;
        }
        CZR_Path path(item);
        // A chosen folder always ends in "/", and in open and choose-file modes so does any item
        // that is a folder; save paths never get one, since they name a file to be written.
        if (mode == kZR_FileDialogChooseFolder ||
            (mode != kZR_FileDialogSave && ZR_FolderExists(path)))
            ZR_PathEnsureTrailingSlash(path);
        // The first stored item fills `path` and later ones go to `others`; `count` includes only
        // the items that were stored.
        if (!result->hasPath)
            result->path = path;
        else
            result->others.push_back(path);
        result->hasPath = true;
        ++result->count;
    }
    return allStored;
}

bool CZR_FileDialog::Run(CZR_FileDialogResult* result, tb::WindowRef parent,
                         const CZR_FileDialogOptions* given) {
    if (!result)
        return false;
    // A record used before starts empty, so its count and later items are this run's only.
    *result = CZR_FileDialogResult{};
    // A null `given` keeps the options from an earlier call.
    SetOptions(given);
    // The object filter reads the selection from its first call on: start on the first filter.
    if (selectedFilter < 0 && options.filters && options.filters->GetCount() > 0)
        selectedFilter = 0;
    tb::FilePanelRequest request = MakeRequest(parent);
    tb::FilePanelResult reply;
    if (!tb::RunFilePanel(request, &reply) || !reply.accepted)
        return false;
    // With a pop-up, the reply's selection is both reported and kept in selectedFilter for the
    // next run; without one, the current selection is reported unchanged.
    result->filterIndex = request.filters.empty() ? selectedFilter : reply.selectedFilter;
    if (!request.filters.empty())
        selectedFilter = reply.selectedFilter;
    // An accepted panel that returns no paths still counts as failure.
    if (reply.paths.empty())
        return false;
    return StoreItems(reply, result);
}

bool CZR_ChooseFolderDialog::Choose(zr::tb::WindowRef parent, CZR_Path& out,
                                    const CZR_Path* startIn) {
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    // `start` must stay alive until Run returns, because options.startFolder points into its
    // characters; a missing, empty or non-folder startIn leaves the panel to pick where it starts.
    const std::string start =
        startIn && !startIn->IsEmpty() && ZR_FolderExists(*startIn) ? startIn->text : "";
    if (!start.empty())
        options.startFolder = start.c_str();
    CZR_FileDialogResult result;
    CZR_ChooseFolderDialog panel;
    if (!panel.Run(&result, parent, &options))
        return false;
    // Only the first path is given back, and it ends in "/".
    out = result.path;
    return true;
}
