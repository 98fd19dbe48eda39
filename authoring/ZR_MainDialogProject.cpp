// The project file: the pseudo-root, the root element "vintrel" and the project element inside.
#include "authoring/ZR_MainDialog.h"

#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"
#include "platform/cf/heap/FreeHeap.h"
#include "platform/cf/heap/HeapBurst.h"
#include "platform/files/FileErrors.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

constexpr int kErrorTitle = 10000;
constexpr int kMissingFile = 10503;
constexpr int kNotReadable = 10504;
constexpr int kNotReadableBecause = 10514;
constexpr int kNoProject = 10505;
constexpr int kCannotCreate = 10506;
constexpr int kCannotCreateBecause = 10513;
constexpr int kWriteFailed = 10507;
constexpr int kWriteFailedBecause = 10512;
constexpr int kTooDeep = 10508;
constexpr int kNotText = 10511;

// The last child of `parent` named exactly `name`.
std::optional<CZR_XmlNode> LastChildNamed(const CZR_XmlNode& parent, const char* name) {
    CZR_XmlNodeList children;
    if (!parent.GetChildren(children))
        return std::nullopt;
    std::optional<CZR_XmlNode> found;
    for (int i = 0; i < children.GetCount(); ++i) {
        CZR_XmlNode child;
        if (children.GetItem(i, child) && child.GetNameString() == name)
            found = child;
    }
    return found;
}

// The file read into the project; nothing when it cannot be loaded. The file's bytes and tree
// are let go on return, before the panes fill, so the two never add up.
std::optional<ZR_ProjectReadStatus> ReadProjectFile(const CZR_Path& path,
                                                    CZR_VistrobeDataList& project,
                                                    const std::function<void()>& beforeRead) {
    CZR_XmlReader reader;
    if (!reader.Load(path))
        return std::nullopt;
    return ZR_ReadProjectDocument(reader, project, beforeRead);
}

std::string FileNameWithoutExtension(const CZR_Path& path) {
    return ZR_PathGetFileName(path, true);
}

// The message with the system's reason for the last file error, or without one where the file
// layer left none.
void ShowFileError(zr::tb::WindowRef window, int plain, int withReason) {
    const std::string reason = ZR_FileErrorText(OSErr(ZR_GetLastFileError()));
    if (reason.empty())
        ZR_ErrorBoxFromIds(window, kErrorTitle, plain);
    else
        ZR_ErrorBoxFromIds(window, kErrorTitle, withReason, reason.c_str());
}

} // namespace

bool ZR_WriteProjectRoot(CZR_XmlWriter& writer, CZR_VistrobeDataList& project) {
    writer.WriteText("<vintrel version_major=\"");
    writer.WriteLong(kZR_ProjectVersionMajor);
    writer.WriteText("\" version_minor=\"");
    writer.WriteLong(kZR_ProjectVersionMinor);
    writer.WriteText("\">\n");
    const bool written = project.WriteProject(writer);
    writer.WriteText("</vintrel>\n");
    return written;
}

ZR_ProjectReadStatus ZR_ReadProjectDocument(const CZR_XmlReader& reader,
                                            CZR_VistrobeDataList& project,
                                            const std::function<void()>& beforeRead) {
    using Status = ZR_ProjectReadStatus;
    CZR_XmlNode root;
    if (!reader.GetRoot(root))
        return Status::kNoProject;
    CZR_XmlNodeList roots;
    if (!root.GetChildren(roots))
        return Status::kNoProject;
    // Every "vintrel" element is searched; the last project element of them all wins, as if
    // each had been read in turn.
    std::optional<CZR_XmlNode> element;
    for (int i = 0; i < roots.GetCount(); ++i) {
        CZR_XmlNode child;
        if (!roots.GetItem(i, child) || child.GetNameString() != "vintrel")
            continue;
        if (std::optional<CZR_XmlNode> inner = LastChildNamed(child, "vistrobe_datalist"))
            element = inner;
    }
    if (!element)
        return Status::kNoProject;
    // A tree the reader refuses is found before the read, so the open project stays whole.
    if (!CZR_VistrobeDataList::ProjectFits(*element))
        return Status::kTooDeep;
    if (!CZR_VistrobeDataList::ProjectHoldsText(*element))
        return Status::kNotText;
    if (beforeRead)
        beforeRead();
    return project.ReadProject(*element) ? Status::kRead : Status::kTooDeep;
}

bool CZR_MainDialog::WriteProjectRoot(CZR_XmlWriter& writer) {
    return ZR_WriteProjectRoot(writer, project);
}

bool CZR_MainDialog::SaveProject(const CZR_Path& path) {
    CZR_WaitCursor busy;
    // The writer saves through a temporary file renamed over the old one: a failure keeps it,
    // and leaves its status in the last file error.
    ZR_SetLastFileError(noErr);
    CZR_XmlWriter writer;
    if (!writer.Open(path, CZR_XmlWriterOptions(), true)) {
        ShowFileError(window, kCannotCreate, kCannotCreateBecause);
        return false;
    }
    // The file carries the output names its own name derives, as reopening it gives; a failed
    // write gives the old name back.
    const std::string previousName = project.project_name;
    project.SetProjectName(FileNameWithoutExtension(path).c_str());
    const bool written = WriteProjectRoot(writer);
    if (!writer.Close() || !written) {
        project.SetProjectName(previousName.c_str());
        ShowFileError(window, kWriteFailed, kWriteFailedBecause);
        return false;
    }
    undoList.MarkSaved();
    dirty = false;
    NoteProjectPath(path);
    ZR_PathMakeAbsolute(projectPath, path);
    outputPane.RefreshFileNames();
    return true;
}

bool CZR_MainDialog::OpenProject(const CZR_Path& path) {
    if (!ZR_FileExists(path)) {
        ZR_ErrorBoxFromIds(window, kErrorTitle, kMissingFile);
        return false;
    }
    CZR_WaitCursor busy;
    // The open project's rows are made again from it should the file not be read; dropped and
    // given back first, their memory is not held beside the new file's bytes and tree.
    windowListPane.DropRows();
    zr::cf::ReturnFreeHeap();
    // What the open project leaves free is given back once the new one is in.
    const zr::cf::HeapGiveBack giveBack;
    // The windows and their rows in the panes take about twice the file's size of small blocks.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path.c_str(), error);
    const zr::cf::HeapBurst burst(
        error ? 0 : std::size_t(std::min<std::uintmax_t>(bytes, SIZE_MAX / 2)) * 2);
    // Once the file is known to hold a whole project, the open one's undo steps and rows go before
    // the new one is read, so that the two never add up.
    const auto dropOpenProject = [this] {
        undoList.Clear();
        project.Reset();
        RefreshPanes();
    };
    ZR_SetLastFileError(noErr);
    const std::optional<ZR_ProjectReadStatus> status =
        ReadProjectFile(path, project, dropOpenProject);
    // A file that is not read leaves the open project as it was, its rows shown again.
    if (status != ZR_ProjectReadStatus::kRead)
        RefreshPanes();
    if (!status) {
        ShowFileError(window, kNotReadable, kNotReadableBecause);
        return false;
    }
    // A file without a whole project is refused before anything of the open project changes.
    switch (*status) {
    case ZR_ProjectReadStatus::kRead:
        break;
    case ZR_ProjectReadStatus::kNoProject:
        ZR_ErrorBoxFromIds(window, kErrorTitle, kNoProject);
        return false;
    case ZR_ProjectReadStatus::kTooDeep:
        ZR_ErrorBoxFromIds(window, kErrorTitle, kTooDeep);
        return false;
    case ZR_ProjectReadStatus::kNotText:
        ZR_ErrorBoxFromIds(window, kErrorTitle, kNotText);
        return false;
    }
    ZR_PathMakeAbsolute(projectPath, path);
    undoList.Clear();
    dirty = false;
    UpdateUndoItems();
    NoteProjectPath(path);
    project.SetProjectName(FileNameWithoutExtension(path).c_str());
    // A file that selects no window opens with the main window selected, as a new project
    // does, so the settings show it.
    if (!project.current_data)
        (void)project.SetCurrentData(project.main_data.get());
    RefreshPanes();
    return true;
}
