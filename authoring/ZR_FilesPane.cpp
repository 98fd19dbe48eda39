/*
 * The files pane of one window record. It shows facts read from the bound movie and lists the
 * extra files and folders the window carries, with buttons to choose the movie and to add or
 * remove entries. SetData binds the pane to a record, or to none, and refreshes every control.
 * Each change runs through ZR_RunWindowEdit as an undo step for that window; the list is then
 * refilled from the record and a selection restored. OnCommand maps control signatures to these
 * actions.
 */
#include "authoring/ZR_FilesPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeData.h"
#include "swftk/ZR_SwfFileReader.h"
#include "ui/ZR_FileDialog.h"
#include "ui/ZR_HelpTag.h"

#include <cstdio>
#include <utility>

namespace tb = zr::tb;

namespace {

// Command signatures matched in OnCommand; the same signatures attach the controls in
// OnInitDialog.
constexpr tb::OSType kBrowse = tb::FourCC("bBrw");
constexpr tb::OSType kList = tb::FourCC("lvFl");
constexpr tb::OSType kAddFiles = tb::FourCC("bAfl");
constexpr tb::OSType kAddFolder = tb::FourCC("bAfd");
constexpr tb::OSType kRemove = tb::FourCC("bRem");
constexpr tb::OSType kRemoveAll = tb::FourCC("bRma");

// String id shown in every fact field when no movie can be read.
constexpr int kStringNone = 10021;
// The list's columns as wide as they would be in a list as wide as both.
constexpr int kNameWidth = 410;
constexpr int kTypeWidth = 160;
// The movie's frame size is read in twips; dividing by 20 gives pixels, so 11000 twips shows as
// 550.
constexpr int kTwipsPerPixel = 20;

void SetHelp(CZR_Control& control, int stringId) {
    // A text missing from the table leaves the control without a tag.
    (void)CZR_HelpTag::SetTextFromStringId(*control.GetControlRef(), stringId);
}

} // namespace

CZR_FilesPane::CZR_FilesPane(CZR_EditHost* host) : host(host) {}

CZR_FilesPane::~CZR_FilesPane() = default;

bool CZR_FilesPane::OnInitDialog() {
    const std::pair<tb::OSType, CZR_Control*> controls[] = {{tb::FourCC("sPth"), &pathText},
                                                            {tb::FourCC("bBrw"), &browseButton},
                                                            {tb::FourCC("sWid"), &widthText},
                                                            {tb::FourCC("sHei"), &heightText},
                                                            {tb::FourCC("sFps"), &rateText},
                                                            {tb::FourCC("sVer"), &versionText},
                                                            {tb::FourCC("bAfl"), &addFilesButton},
                                                            {tb::FourCC("bAfd"), &addFolderButton},
                                                            {tb::FourCC("bRem"), &removeButton},
                                                            {tb::FourCC("bRma"), &removeAllButton},
                                                            {tb::FourCC("lvFl"), &list}};
    for (const auto& [signature, control] : controls)
        AttachControl(signature, control);
    list.SetSingleSelection(true);

    // In a narrower list the two share its width in the same proportion: the type stays in
    // sight beside the name, with no horizontal scroll bar.
    const int room = list.GetWidth();
    // A width of zero or less is treated as unknown and keeps the fixed widths. Example: room 285
    // gives a name width of 410 * 285 / 570 = 205 and a type width of 80.
    const bool narrower = room > 0 && room < kNameWidth + kTypeWidth;
    const int nameWidth = narrower ? kNameWidth * room / (kNameWidth + kTypeWidth) : kNameWidth;
    _ZR_LVCOLUMN column;
    column.flags = kZR_LVCF_TEXT | kZR_LVCF_WIDTH;
    column.title = "Name";
    column.width = nameWidth;
    list.InsertColumn(0, &column);
    column.title = "Type";
    column.width = narrower ? room - nameWidth : kTypeWidth;
    list.InsertColumn(1, &column);
    // The pane starts with the no-movie text in every field.
    ShowMovieInfo(nullptr);

    SetHelp(pathText, 2032);
    SetHelp(widthText, 2033);
    SetHelp(heightText, 2034);
    SetHelp(versionText, 2035);
    SetHelp(rateText, 2036);
    SetHelp(browseButton, 2037);
    SetHelp(list, 2038);
    SetHelp(addFilesButton, 2039);
    SetHelp(addFolderButton, 2040);
    SetHelp(removeButton, 2041);
    SetHelp(removeAllButton, 2042);
    return true;
}

void CZR_FilesPane::SetData(CZR_VistrobeData* record) {
    data = record;
    ShowMovieInfo(data ? &data->swf : nullptr);
    const bool on = data != nullptr;
    // Every editing control except Remove All, which RefreshList sets from the row count, is
    // enabled only while a record is bound.
    browseButton.Enable(on);
    list.Enable(on);
    addFilesButton.Enable(on);
    addFolderButton.Enable(on);
    RefreshList();
    // The refilled list has no selection yet: nothing to remove.
    removeButton.Enable(on && list.GetSelectedItem() >= 0);
}

// Each edit is applied to the record as it is made, so nothing is pending when the pane is left.
bool CZR_FilesPane::Apply() {
    return true;
}

void CZR_FilesPane::ShowMovieInfo(const CZR_Path* path) {
    swftk::CZR_SwfFileReader reader;
    // No path, a missing file, or a file the reader cannot open as a movie all show the no-movie
    // text in the five fields.
    if (!path || !ZR_FileExists(*path) || !reader.Open(*path, true)) {
        for (CZR_ControlStaticText* text :
             {&pathText, &versionText, &widthText, &heightText, &rateText})
            text->SetTextFromStringId(kStringNone, true);
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    reader.GetFrameSize(width, height);
    pathText.SetText(ZR_PathGetAbsolute(*path, 0).c_str(), true);
    versionText.SetInt(reader.version, true);
    // Integer division drops any fraction of a pixel.
    widthText.SetInt(width / kTwipsPerPixel, true);
    heightText.SetInt(height / kTwipsPerPixel, true);
    char rate[256];
    // One decimal place, bounded by the buffer size.
    std::snprintf(rate, sizeof rate, "%.1f fps", double(reader.frameRate));
    rateText.SetText(rate, true);
}

void CZR_FilesPane::RefreshList() {
    list.DeleteAllItems();
    if (data) {
        CZR_ListViewBatch batch(list);
        for (const auto& entry : data->more_files.paths) {
            const std::string name = ZR_PathGetFileName(*entry, false);
            _ZR_LVITEM item;
            item.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
            // Rows are appended in the order of more_files.paths.
            item.row = list.GetItemCount();
            item.text = const_cast<char*>(name.c_str());
            // The row keeps the entry's raw pointer, which is valid only while the record holds
            // that entry.
            item.param = reinterpret_cast<intptr_t>(entry.get());
            const int row = list.InsertItem(&item);
            list.SetItemText(row, 1, ZR_PathIsFolder(*entry) ? "Folder" : "File");
        }
    }
    // With no record bound, the list is empty and Remove All is disabled.
    removeAllButton.Enable(list.GetItemCount() > 0);
}

void CZR_FilesPane::SelectRow(int row) {
    // A row outside the list, such as -1, clears the selection instead.
    if (row >= 0 && row < list.GetItemCount())
        list.SelectItem(row, true);
    else
        list.DeselectAll();
    removeButton.Enable(list.GetSelectedItem() >= 0);
}

bool CZR_FilesPane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case kBrowse:
        ChooseMovie();
        return true;
    case kAddFiles:
        AddFiles();
        return true;
    case kAddFolder:
        AddFolder();
        return true;
    case kRemove:
        RemoveFile();
        return true;
    case kRemoveAll:
        RemoveAllFiles();
        return true;
    case kList:
        // A list event updates Remove from the new selection.
        removeButton.Enable(list.GetSelectedItem() >= 0);
        return true;
    default:
        return false;
    }
}

void CZR_FilesPane::ChooseMovie() {
    CZR_Path path;
    // Nothing happens with no bound record or a cancelled panel.
    if (!data || !host->ChooseSwf(path, window))
        return;
    bool bound = false;
    // Binding runs inside the window edit so it becomes an undo step; a bind that changes nothing
    // leaves no step.
    ZR_RunWindowEdit(*host, data, [&] { bound = data->SetSwf(path); });
    // A file that is no movie changes nothing, and the facts shown stay.
    if (!bound)
        return;
    ShowMovieInfo(&path);
    host->AddRecentSwf(path);
    host->RefreshWindowPanes();
}

void CZR_FilesPane::AddFiles() {
    if (!data)
        return;
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.allowMultiple = true;
    CZR_FileDialogResult result;
    CZR_OpenFileDialog panel;
    if (!panel.Run(&result, window, &options))
        return;
    CZR_PathList chosen;
    chosen.Append(result.path);
    for (const CZR_Path& other : result.others)
        chosen.Append(other);
    // The chosen paths are sorted by name before they are added, so a batch is added in name
    // order.
    chosen.SortByName();
    // The selection is read before the refill, because RefreshList deletes every row.
    const int selected = list.GetSelectedItem();
    ZR_RunWindowEdit(*host, data, [&] {
        for (const auto& entry : chosen.paths)
            data->AddMoreFile(*entry);
    });
    RefreshList();
    // The same row number is selected again after the list is refilled.
    SelectRow(selected);
}

void CZR_FilesPane::AddFolder() {
    if (!data)
        return;
    CZR_Path folder;
    if (!CZR_ChooseFolderDialog::Choose(window, folder))
        return;
    const int selected = list.GetSelectedItem();
    ZR_RunWindowEdit(*host, data, [&] { data->AddMoreFile(folder); });
    RefreshList();
    SelectRow(selected);
}

void CZR_FilesPane::RemoveFile() {
    const int row = list.GetSelectedItem();
    if (!data || row < 0)
        return;
    ZR_RunWindowEdit(*host, data, [&] { data->RemoveMoreFileAt(row); });
    RefreshList();
    // The row above the removed one is selected; removing row 0 gives -1, which clears the
    // selection.
    SelectRow(row - 1);
}

void CZR_FilesPane::RemoveAllFiles() {
    if (!data)
        return;
    ZR_RunWindowEdit(*host, data, [&] { data->ClearMoreFiles(); });
    RefreshList();
    // After clearing there is no row left to remove.
    removeButton.Disable();
}
