#include "authoring/ZR_UndoList.h"

#include "platform/cf/heap/HeapBurst.h"

#include <atomic>

namespace {
std::atomic<int64_t> gCopiesTaken{0};

// A copy makes a block for every window and for each of its longer texts: a large project's are
// cut from free heap on huge pages.
CZR_ProjectCopy CopyProject(const CZR_VistrobeDataList& project) {
    const std::size_t windows = project.main_data->sub_data.size() + 1;
    const zr::cf::HeapBurst burst(windows * (sizeof(CZR_VistrobeData) + 64));
    return project.Copy();
}
} // namespace

CZR_UndoSnapshot::CZR_UndoSnapshot(CZR_VistrobeDataList* project)
    : project(project), other(CopyProject(*project)) {
    ++gCopiesTaken;
}

int64_t CZR_UndoSnapshot::CopiesTaken() {
    return gCopiesTaken;
}

// The history is a line: the project is the step's after state when it is undone, and its
// before state when it is redone, so one exchange does each.
void CZR_UndoSnapshot::Undo() {
    project->Exchange(other);
}
void CZR_UndoSnapshot::Redo() {
    project->Exchange(other);
}

CZR_OutputsUndo::CZR_OutputsUndo(CZR_VistrobeDataList* project)
    : project(project), other(*project) {}

void CZR_OutputsUndo::Undo() {
    project->ExchangeOutputs(other);
}
void CZR_OutputsUndo::Redo() {
    project->ExchangeOutputs(other);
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
