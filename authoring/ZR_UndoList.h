#pragma once

// The undo history: each step keeps two copies of the whole project, before and after the edit,
// as files in the private work folder.

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZR_VistrobeDataList;

class CZR_UndoCommand {
public:
    virtual ~CZR_UndoCommand() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
};

class CZR_UndoSnapshot : public CZR_UndoCommand {
public:
    explicit CZR_UndoSnapshot(CZR_VistrobeDataList* project);
    ~CZR_UndoSnapshot() override;
    CZR_UndoSnapshot(const CZR_UndoSnapshot&) = delete;
    CZR_UndoSnapshot& operator=(const CZR_UndoSnapshot&) = delete;

    // Copy the project before and after the edit; false when the copy was not written.
    [[nodiscard]] bool SaveBefore();
    [[nodiscard]] bool SaveAfter();
    void Undo() override;
    void Redo() override;

private:
    CZR_VistrobeDataList* project;
    CZR_Path undoFile;
    CZR_Path redoFile;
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

// Deletes every "_undo*" and "_redo*" file of the work folder.
void DeleteUndoFiles();
