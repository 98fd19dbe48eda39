#pragma once

// The undo history. A step keeps, in memory, what its edit changed as it was on the other side of
// the edit: the outputs, one window's settings, the sub-windows added or removed, or for an edit
// that may reach anything the whole project (its windows, outputs and current window). The steps
// of windows keep the current window's place too, as a whole copy does. Undo and redo exchange
// what the step holds with the project, so neither costs more than what the edit changed.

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

// The step of an edit of one window's settings: it keeps them and not the other windows.
class CZR_WindowUndo : public CZR_UndoCommand {
public:
    // Keeps the settings of the window at that index (0: the main window) as they are before
    // the edit.
    CZR_WindowUndo(CZR_VistrobeDataList* project, int32_t window);

    void Undo() override;
    void Redo() override;

private:
    void Exchange();

    CZR_VistrobeDataList* project;
    int32_t window;
    // Before the edit while the step is done, after it while undone.
    CZR_VistrobeSettings other;
    int32_t current;
};

// The step of adding or removing sub-windows: it holds the records that are out of the project
// on one side of the edit (those removed while done, those added while undone) and their place,
// so the other windows are neither copied nor moved.
class CZR_SubWindowsUndo : public CZR_UndoCommand {
public:
    // Makes the edit: takes `count` sub-windows of the main window out from place `at` (0: the
    // first) and puts `records` in their place.
    CZR_SubWindowsUndo(CZR_VistrobeDataList* project, size_t at, size_t count,
                       CZR_WindowRecords records);

    void Undo() override;
    void Redo() override;

private:
    void Exchange();
    // The records alone, the current window left as the project's exchange leaves it.
    void ExchangeRecords();

    CZR_VistrobeDataList* project;
    size_t at;
    // How many of the project's sub-windows at that place the next exchange takes out.
    size_t count;
    CZR_WindowRecords held;
    int32_t current;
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
