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
    bool CanUndo() const;
    bool CanRedo() const;
    void Clear();
    void Push(std::unique_ptr<CZR_UndoCommand> step);
    void Undo();
    void Redo();

private:
    std::vector<std::unique_ptr<CZR_UndoCommand>> steps;
    int32_t capacity = 5;
    int32_t cursor = 0;
    bool savedMark = false;
};

// Deletes every "_undo*" and "_redo*" file of the work folder.
void DeleteUndoFiles();
