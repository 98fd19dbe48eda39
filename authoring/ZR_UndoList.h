#pragma once

// The undo history. A step keeps the project as it was on the other side of the edit, in
// memory: its windows, outputs and current window, or for an edit of the outputs alone only
// them. Undo and redo exchange that copy with the project, so a step holds one copy and neither
// costs more than a copy.

#include "projector_model/ZR_VistrobeDataList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZR_UndoCommand {
public:
    virtual ~CZR_UndoCommand() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
};

class CZR_UndoSnapshot : public CZR_UndoCommand {
public:
    // Copies the project as it is before the edit.
    explicit CZR_UndoSnapshot(CZR_VistrobeDataList* project);

    void Undo() override;
    void Redo() override;
    // How many copies of a project were taken in this process: an edit that changes nothing is
    // to take none.
    static int64_t CopiesTaken();

private:
    CZR_VistrobeDataList* project;
    // Before the edit while the step is done, after it while undone.
    CZR_ProjectCopy other;
};

// The step of an edit of the build outputs alone: it keeps the outputs and not the windows, so a
// target's check box costs no copy of a project of many windows.
class CZR_OutputsUndo : public CZR_UndoCommand {
public:
    // Keeps the outputs as they are before the edit.
    explicit CZR_OutputsUndo(CZR_VistrobeDataList* project);

    void Undo() override;
    void Redo() override;

private:
    CZR_VistrobeDataList* project;
    // Before the edit while the step is done, after it while undone.
    CZR_ProjectOutputs other;
};

class CZR_UndoList {
public:
    CZR_UndoList() = default;
    ~CZR_UndoList();
    CZR_UndoList(const CZR_UndoList&) = delete;
    CZR_UndoList& operator=(const CZR_UndoList&) = delete;

    void SetCapacity(int32_t capacity);
    void MarkSaved();
    // Whether the project differs from its last saved (or new, or opened) state: undoing back to
    // a save is unmodified, undoing past it modified again.
    bool IsModified() const;
    bool CanUndo() const;
    bool CanRedo() const;
    void Clear();
    // Drops the steps that were undone, then appends the step (the oldest steps go beyond the
    // capacity).
    void Push(std::unique_ptr<CZR_UndoCommand> step);
    void Undo();
    void Redo();

private:
    std::vector<std::unique_ptr<CZR_UndoCommand>> steps;
    int32_t capacity = 5;
    int32_t cursor = 0;
    // The cursor at the last save; -1 when that state can no longer be reached.
    int32_t savedCursor = 0;
};
