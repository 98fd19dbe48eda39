#include "authoring/ZR_UndoList.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

unsigned TickCount() {
    using Ticks = std::chrono::duration<long long, std::ratio<1, 60>>;
    return unsigned(
        std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Tick count plus a sequence number: two snapshots taken within one tick still get their own
// files.
CZR_Path SnapshotPath(const char* prefix) {
    static std::atomic<unsigned> sequence{0};
    char name[64];
    std::snprintf(name, sizeof name, "%s%u-%u", prefix, TickCount(), sequence.fetch_add(1));
    CZR_Path path;
    ZR_PathInTempFolder(path, name, true);
    return path;
}

bool WriteCopy(CZR_VistrobeDataList& project, const CZR_Path& file) {
    CZR_XmlWriter writer;
    if (!writer.Open(file, CZR_XmlWriterOptions(), true))
        return false;
    if (!project.WriteProject(writer)) {
        (void)writer.Close();
        return false;
    }
    return writer.Close();
}

// The copy does not hold the project's name (it follows the project file), and reading resets
// it: it is kept across the re-read so names derived from it stay right.
void ReadCopy(CZR_VistrobeDataList& project, const CZR_Path& file) {
    const std::string name = project.project_name;
    CZR_XmlReader reader;
    CZR_XmlNode root;
    if (!reader.Load(file) || !reader.GetRoot(root))
        return;
    CZR_XmlNodeList children;
    if (!root.GetChildren(children))
        return;
    for (int i = 0; i < children.GetCount(); ++i) {
        CZR_XmlNode child;
        if (children.GetItem(i, child) && child.GetNameString() == "vistrobe_datalist")
            (void)project.ReadProject(child);
    }
    project.SetProjectName(name.c_str());
}

} // namespace

CZR_UndoSnapshot::CZR_UndoSnapshot(CZR_VistrobeDataList* project)
    : project(project), undoFile(SnapshotPath("_undo")), redoFile(SnapshotPath("_redo")) {}

CZR_UndoSnapshot::~CZR_UndoSnapshot() {
    (void)ZR_FileDelete(undoFile, false);
    (void)ZR_FileDelete(redoFile, false);
}

bool CZR_UndoSnapshot::SaveBefore() {
    return WriteCopy(*project, undoFile);
}
bool CZR_UndoSnapshot::SaveAfter() {
    return WriteCopy(*project, redoFile);
}
void CZR_UndoSnapshot::Undo() {
    ReadCopy(*project, undoFile);
}
void CZR_UndoSnapshot::Redo() {
    ReadCopy(*project, redoFile);
}

CZR_UndoList::~CZR_UndoList() {
    Clear();
}

void CZR_UndoList::SetCapacity(int32_t value) {
    capacity = value < 1 ? 1 : value;
}

void CZR_UndoList::MarkSaved() {
    savedCursor = cursor;
}

bool CZR_UndoList::IsModified() const {
    return cursor != savedCursor;
}

bool CZR_UndoList::CanUndo() const {
    return cursor > 0;
}

bool CZR_UndoList::CanRedo() const {
    return cursor >= 0 && cursor < int32_t(steps.size());
}

void CZR_UndoList::Clear() {
    steps.clear();
    cursor = 0;
    savedCursor = 0;
}

void CZR_UndoList::Push(std::unique_ptr<CZR_UndoCommand> step) {
    if (!step)
        return;
    steps.erase(steps.begin() + cursor, steps.end());
    if (savedCursor > cursor)
        savedCursor = -1;
    steps.push_back(std::move(step));
    while (int32_t(steps.size()) > capacity) {
        steps.erase(steps.begin());
        savedCursor = savedCursor > 0 ? savedCursor - 1 : -1;
    }
    cursor = int32_t(steps.size());
}

void CZR_UndoList::Undo() {
    if (!CanUndo())
        return;
    --cursor;
    steps[size_t(cursor)]->Undo();
}

void CZR_UndoList::Redo() {
    if (!CanRedo())
        return;
    steps[size_t(cursor)]->Redo();
    ++cursor;
}

void DeleteUndoFiles() {
    CZR_Path folder;
    ZR_PathInTempFolder(folder, "", true);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.c_str(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, 5, "_undo") == 0 || name.compare(0, 5, "_redo") == 0)
            (void)ZR_FileDelete(CZR_Path(entry.path().string()), false);
    }
}
