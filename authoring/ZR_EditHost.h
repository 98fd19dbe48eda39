#pragma once

// What the panes, the settings editor and the project selector need of the main window: the
// project, the undo history and the refreshes. The main window implements it; tests give a
// small host of their own, so each pane can be driven alone.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Windows.h"

#include <functional>
#include <memory>

class CZR_UndoCommand;
class CZR_VistrobeData;
class CZR_VistrobeDataList;

class CZR_EditHost {
public:
    virtual ~CZR_EditHost() = default;

    virtual CZR_VistrobeDataList& GetProject() = 0;
    // Pushes the step onto the undo history and updates the Undo and Redo items.
    virtual void PushUndoStep(std::unique_ptr<CZR_UndoCommand> step) = 0;
    // For a change that makes no undo step: the project still counts as modified until saved.
    virtual void MarkModified() = 0;
    virtual void SelectWindowData(CZR_VistrobeData* data) = 0;
    virtual void RefreshWindowPanes() = 0;
    virtual void RefreshPanes() = 0;
    [[nodiscard]] virtual bool CommitPaneEdits() = 0;
    virtual bool AddRecentSwf(const CZR_Path& path) = 0;
    // An open panel for one movie; true and the path when the panel returned one.
    [[nodiscard]] virtual bool ChooseSwf(CZR_Path& path, zr::tb::WindowRef parent) = 0;
    [[nodiscard]] virtual bool OpenProject(const CZR_Path& path) = 0;
};

// Runs one edit as an undo step: the change counter reset, the project copied in memory before,
// the edit applied, and when it changed anything the step pushed on the host. Answers whether a
// step was pushed. An edit that changes nothing leaves no trace.
bool ZR_RunEdit(CZR_EditHost& host, const std::function<void()>& apply);
// The same for an edit that changes the build outputs and nothing else: the step keeps only them.
bool ZR_RunOutputsEdit(CZR_EditHost& host, const std::function<void()>& apply);
// The same for an edit of one window's settings and nothing else: the step keeps only them. A
// window that is not the project's main window or one of its sub-windows is kept with the whole
// project.
bool ZR_RunWindowEdit(CZR_EditHost& host, CZR_VistrobeData* window,
                      const std::function<void()>& apply);
// Adds a last sub-window of that name as one undo step, which keeps the new window alone; answers
// it.
CZR_VistrobeData* ZR_AddSubWindow(CZR_EditHost& host, const char* name);
// Removes the sub-window as one undo step, which keeps the window and its place; false, with no
// step, when it is not a sub-window of the main window.
bool ZR_RemoveSubWindow(CZR_EditHost& host, CZR_VistrobeData* window);
// Removes every sub-window as one undo step, which keeps them; false, with no step, when there
// are none.
bool ZR_RemoveAllSubWindows(CZR_EditHost& host);
