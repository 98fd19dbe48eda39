/*
 * Keeps a project in memory: its window tree, which window the editor shows, and its build
 * outputs. The main record owns its sub-windows, and current_data points into that tree. The
 * inherited CZR_ProjectOutputs fields hold the folder, targets, icon paths and file names. Output
 * setters go through SetPathMember, SetTextMember or CZR_VistrobeData::Change, while Copy,
 * Exchange and ExchangeSubWindows move whole parts in and out without counting a change. Whenever
 * output_default_filenames is on, SetDefaultFilenames rewrites the five file names from
 * project_name, so a name change, a flag change or an outputs swap recomputes them.
 */
#include "projector_model/ZR_VistrobeDataList.h"

#include "foundation/ZR_SpecialFolders.h"

#include <algorithm>
#include <iterator>
#include <utility>

// element_name is the tag WriteProject writes around the project; Reset then gives every other
// field a new project's value.
CZR_VistrobeDataList::CZR_VistrobeDataList()
    : main_data(std::make_unique<CZR_VistrobeData>(nullptr)), element_name("vistrobe_datalist") {
    Reset();
}

// Deleting the main window deletes the whole tree; a Reset here would only move the change
// counter and look up the Desktop.
CZR_VistrobeDataList::~CZR_VistrobeDataList() = default;

void CZR_VistrobeDataList::Reset() {
    main_data->SetDefaults();
    main_data->SetWindowName("MainWindow");
    main_data->SetWindowIsVisible(true);
    // Cleared because it may still point at a sub-window of the previous project.
    current_data = nullptr;
    output_mac_appicon_path.Assign(nullptr);
    output_macppc = false;
    output_macintel = false;
    output_macuniversal = false;
    output_mac_appicon = false;
    output_win_appicon_path.Assign(nullptr);
    output_win = false;
    output_win_appicon = false;
    output_linux_appicon_path.Assign(nullptr);
    output_linux = false;
    output_linux_appicon = false;
    output_macuniversal = true;
    output_folder = ZR_GetDesktopFolder();
    output_default_filenames = true;
    project_name = "Untitled";
    // Runs after project_name and the flag are set, so a new project gets UntitledPPC.app,
    // UntitledIntel.app, Untitled.app, Untitled.exe and Untitledrh.
    SetDefaultFilenames();
}

void CZR_VistrobeDataList::SetDefaultFilenames() {
    // Falls back to "Untitled" when derived names are off or the name is empty; a project named
    // "Demo" gives DemoPPC.app, DemoIntel.app, Demo.app, Demo.exe and Demorh.
    const std::string base = (!output_default_filenames || project_name.empty())
                                 ? std::string("Untitled")
                                 : project_name;
    output_macppc_filename = base + "PPC.app";
    output_macintel_filename = base + "Intel.app";
    output_macuniversal_filename = base + ".app";
    output_win_filename = base + ".exe";
    output_linux_filename = base + "rh";
}

void CZR_VistrobeDataList::SetPathMember(CZR_Path& member, const CZR_Path& path) {
    // A path equal by ZR_PathsDiffer is neither stored nor counted, so setting the same folder
    // twice leaves the document unmodified.
    if (ZR_PathsDiffer(member, path)) {
        member = path;
        CZR_VistrobeData::CountChange();
    }
}

void CZR_VistrobeDataList::SetTextMember(std::string& member, const char* text) {
    // A null text is stored as an empty string, so nullptr clears a file name.
    CZR_VistrobeData::Change(member, std::string(text ? text : ""));
}

void CZR_VistrobeDataList::SetOutputFolder(const CZR_Path& path) {
    SetPathMember(output_folder, path);
}

bool CZR_VistrobeDataList::SetMacAppIconPath(const CZR_Path& path) {
    SetPathMember(output_mac_appicon_path, path);
    return true;
}

bool CZR_VistrobeDataList::SetWinAppIconPath(const CZR_Path& path) {
    SetPathMember(output_win_appicon_path, path);
    return true;
}

bool CZR_VistrobeDataList::SetLinuxAppIconPath(const CZR_Path& path) {
    SetPathMember(output_linux_appicon_path, path);
    return true;
}

void CZR_VistrobeDataList::SetOutputMacAppIcon(bool value) {
    CZR_VistrobeData::Change(output_mac_appicon, value);
}
void CZR_VistrobeDataList::SetOutputMacPpc(bool value) {
    CZR_VistrobeData::Change(output_macppc, value);
}
void CZR_VistrobeDataList::SetOutputMacIntel(bool value) {
    CZR_VistrobeData::Change(output_macintel, value);
}
void CZR_VistrobeDataList::SetOutputMacUniversal(bool value) {
    CZR_VistrobeData::Change(output_macuniversal, value);
}
void CZR_VistrobeDataList::SetOutputWinAppIcon(bool value) {
    CZR_VistrobeData::Change(output_win_appicon, value);
}
void CZR_VistrobeDataList::SetOutputWin(bool value) {
    CZR_VistrobeData::Change(output_win, value);
}
void CZR_VistrobeDataList::SetOutputLinuxAppIcon(bool value) {
    CZR_VistrobeData::Change(output_linux_appicon, value);
}
void CZR_VistrobeDataList::SetOutputLinux(bool value) {
    CZR_VistrobeData::Change(output_linux, value);
}

void CZR_VistrobeDataList::SetOutputMacPpcFilename(const char* name) {
    SetTextMember(output_macppc_filename, name);
}
void CZR_VistrobeDataList::SetOutputMacIntelFilename(const char* name) {
    SetTextMember(output_macintel_filename, name);
}
void CZR_VistrobeDataList::SetOutputMacUniversalFilename(const char* name) {
    SetTextMember(output_macuniversal_filename, name);
}
void CZR_VistrobeDataList::SetOutputWinFilename(const char* name) {
    SetTextMember(output_win_filename, name);
}
void CZR_VistrobeDataList::SetOutputLinuxFilename(const char* name) {
    SetTextMember(output_linux_filename, name);
}

void CZR_VistrobeDataList::SetOutputDefaultFilenames(bool value) {
    CZR_VistrobeData::Change(output_default_filenames, value);
    // Turning the flag off keeps the current names; turning or leaving it on derives them again
    // and overwrites names typed by hand.
    if (output_default_filenames) {
        SetDefaultFilenames();
    }
}

void CZR_VistrobeDataList::SetProjectName(const char* name) {
    // A null name becomes empty, which SetDefaultFilenames turns into the "Untitled" names.
    project_name = name ? name : "";
    if (output_default_filenames) {
        SetDefaultFilenames();
    }
}

bool CZR_VistrobeDataList::OutputPath(CZR_Path& out, const std::string& filename) const {
    // The file name is joined onto output_folder by ZR_PathCombineAbsolute; the result is reported
    // as true in every case.
    ZR_PathCombineAbsolute(out, filename.c_str(), output_folder);
    return true;
}

bool CZR_VistrobeDataList::GetMacPpcOutputPath(CZR_Path& out) const {
    return OutputPath(out, output_macppc_filename);
}
bool CZR_VistrobeDataList::GetMacIntelOutputPath(CZR_Path& out) const {
    return OutputPath(out, output_macintel_filename);
}
bool CZR_VistrobeDataList::GetMacUniversalOutputPath(CZR_Path& out) const {
    return OutputPath(out, output_macuniversal_filename);
}
bool CZR_VistrobeDataList::GetWinOutputPath(CZR_Path& out) const {
    return OutputPath(out, output_win_filename);
}
bool CZR_VistrobeDataList::GetLinuxOutputPath(CZR_Path& out) const {
    return OutputPath(out, output_linux_filename);
}

CZR_ProjectCopy CZR_VistrobeDataList::Copy() const {
    // Slices *this to its CZR_ProjectOutputs part and stores the current window as an index,
    // because a pointer would not lead into the copied tree.
    return {main_data->CopyTree(nullptr), *this, IndexOfData(current_data)};
}

void CZR_VistrobeDataList::Exchange(CZR_ProjectCopy& copy) {
    // The index is taken before the trees are swapped; afterwards current_data would point at a
    // record outside this tree and IndexOfData would give -1.
    const int32_t current = IndexOfData(current_data);
    main_data->ExchangeTree(*copy.windows);
    SetCurrentDataIndex(copy.current);
    // The copy receives the old index, so exchanging the same copy again brings back the previous
    // current window.
    copy.current = current;
    ExchangeOutputs(copy.outputs);
}

void CZR_VistrobeDataList::ExchangeOutputs(CZR_ProjectOutputs& outputs) {
    // Only the inherited output fields are swapped, and project_name and the replace flags stay.
    // With derived names on, file names taken from the copy are recomputed from this project's
    // name.
    std::swap(static_cast<CZR_ProjectOutputs&>(*this), outputs);
    if (output_default_filenames) {
        SetDefaultFilenames();
    }
}

CZR_WindowRecords CZR_VistrobeDataList::ExchangeSubWindows(size_t at, size_t count,
                                                           CZR_WindowRecords records) {
    auto& subs = main_data->sub_data;
    // Out-of-range arguments are clamped. With 3 sub-windows, at 5 becomes 3 with count 0, so
    // records are appended. At 1 with count 10, the last two are taken out.
    at = std::min(at, subs.size());
    count = std::min(count, subs.size() - at);
    const auto first = subs.begin() + std::ptrdiff_t(at);
    const auto last = first + std::ptrdiff_t(count);
    CZR_WindowRecords taken(std::make_move_iterator(first), std::make_move_iterator(last));
    const auto place = subs.erase(first, last);
    // Incoming records are re-parented to this main window before insertion so their parent
    // pointers match their new owner.
    for (const auto& record : records) {
        record->parent = main_data.get();
    }
    subs.insert(place, std::make_move_iterator(records.begin()),
                std::make_move_iterator(records.end()));
    // Any removal clears the current window, whichever it was, since it may have been among those
    // taken out.
    if (count > 0) {
        current_data = nullptr;
    }
    return taken;
}

CZR_VistrobeData* CZR_VistrobeDataList::AddSubWindow() {
    return main_data->AddSubWindow();
}

bool CZR_VistrobeDataList::DeleteSubWindow(CZR_VistrobeData* data) {
    // The main window is never deleted; a pointer not found among the direct sub-windows changes
    // nothing and still answers true.
    if (data == nullptr || IsMainWindow(data)) {
        return false;
    }
    auto& subs = main_data->sub_data;
    const auto found = std::find_if(subs.begin(), subs.end(),
                                    [data](const auto& sub) { return sub.get() == data; });
    if (found != subs.end()) {
        subs.erase(found);
        current_data = nullptr;
    }
    return true;
}

bool CZR_VistrobeDataList::DeleteAllSubWindows() {
    main_data->DeleteSubWindows();
    current_data = nullptr;
    return true;
}

// Gives 0 for the main window, i+1 for the direct sub-window at position i, and -1 for null or for
// any deeper window.
int32_t CZR_VistrobeDataList::IndexOfData(const CZR_VistrobeData* data) const {
    if (data == nullptr) {
        return -1;
    }
    if (IsMainWindow(data)) {
        return 0;
    }
    const auto& subs = main_data->sub_data;
    for (size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].get() == data) {
            return static_cast<int32_t>(i + 1);
        }
    }
    return -1;
}

bool CZR_VistrobeDataList::SetCurrentData(CZR_VistrobeData* data) {
    // A window outside the indexed set, deeper windows included, clears the current window.
    if (IndexOfData(data) < 0) {
        current_data = nullptr;
        return false;
    }
    current_data = data;
    return true;
}

bool CZR_VistrobeDataList::SetCurrentDataIndex(int32_t index) {
    const auto& subs = main_data->sub_data;
    if (index == 0) {
        current_data = main_data.get();
        return true;
    }
    // With 2 sub-windows, index 1 picks subs[0] and index 2 picks subs[1]; 3 or -1 clear the
    // current window and answer false.
    if (index < 0 || static_cast<size_t>(index) > subs.size()) {
        current_data = nullptr;
        return false;
    }
    current_data = subs[static_cast<size_t>(index) - 1].get();
    return true;
}

CZR_VistrobeData* CZR_VistrobeDataList::FindWindowByName(const char* name) const {
    // The main window is checked first and then the direct sub-windows in order, so with duplicate
    // names the earliest wins; a null name looks for an empty one.
    const std::string wanted = name ? name : "";
    if (main_data->window_name == wanted) {
        return main_data.get();
    }
    for (const auto& sub : main_data->sub_data) {
        if (sub->window_name == wanted) {
            return sub.get();
        }
    }
    return nullptr;
}
