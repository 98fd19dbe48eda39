#include "authoring/ZR_UndoList.h"

#include "platform/cf/heap/HeapBurst.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<int64_t> gCopiesTaken{0};

// A copy makes a block for every window and for each of its longer texts: a large project's are
// cut from free heap on huge pages.
CZR_ProjectCopy CopyProject(const CZR_VistrobeDataList& project) {
    const std::size_t windows = project.main_data->sub_data.size() + 1;
    const zr::cf::HeapBurst burst(windows * (sizeof(CZR_VistrobeData) + 64));
    return project.Copy();
}

// Runs a step's exchange with the current window's place exchanged around it, as a whole copy
// exchanges it: undone, the step selects the window that was current when it was made, redone
// the one that was current when it was undone.
template <class Change>
void ExchangeCurrent(CZR_VistrobeDataList& project, int32_t& current, const Change& change) {
    const int32_t now = project.IndexOfData(project.current_data);
    change();
    project.SetCurrentDataIndex(current);
    current = now;
}

CZR_VistrobeData* WindowAt(CZR_VistrobeDataList& project, int32_t index) {
    return index == 0 ? project.main_data.get()
                      : project.main_data->sub_data[size_t(index) - 1].get();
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

CZR_WindowUndo::CZR_WindowUndo(CZR_VistrobeDataList* project, int32_t window)
    : project(project), window(window), other(*WindowAt(*project, window)),
      current(project->IndexOfData(project->current_data)) {}

void CZR_WindowUndo::Undo() {
    Exchange();
}
void CZR_WindowUndo::Redo() {
    Exchange();
}

void CZR_WindowUndo::Exchange() {
    ExchangeCurrent(*project, current, [this] {
        std::swap(static_cast<CZR_VistrobeSettings&>(*WindowAt(*project, window)), other);
    });
}

CZR_SubWindowsUndo::CZR_SubWindowsUndo(CZR_VistrobeDataList* project, size_t at, size_t count,
                                       CZR_WindowRecords records)
    : project(project), at(at), count(count), held(std::move(records)),
      current(project->IndexOfData(project->current_data)) {
    ExchangeRecords();
}

void CZR_SubWindowsUndo::Undo() {
    Exchange();
}
void CZR_SubWindowsUndo::Redo() {
    Exchange();
}

void CZR_SubWindowsUndo::Exchange() {
    ExchangeCurrent(*project, current, [this] { ExchangeRecords(); });
}

void CZR_SubWindowsUndo::ExchangeRecords() {
    const size_t added = held.size();
    held = project->ExchangeSubWindows(at, count, std::move(held));
    count = added;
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
