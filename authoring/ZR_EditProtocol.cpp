/*
 * Implements the edit protocol of CZR_EditHost by wrapping each edit in an undo step pushed on the
 * host. RunStep builds the step from the project before apply runs and pushes it only when the
 * change counter of CZR_VistrobeData moved. The sub-window helpers instead give a
 * CZR_SubWindowsUndo a place in sub_data, a count to replace and the new records, and push it
 * without applying anything themselves.
 */
#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_UndoList.h"
#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"

namespace {

// The step is made before the edit, so that it holds what the edit changes as it was.
template <class Step, class... Where>
bool RunStep(CZR_EditHost& host, const std::function<void()>& apply, Where... where) {
    // The counter is reset first, so only changes made inside apply are counted.
    CZR_VistrobeData::ResetChangeCount();
    auto step = std::make_unique<Step>(&host.GetProject(), where...);
    apply();
    // A step for an edit that changed nothing is destroyed here and never reaches the undo
    // history.
    if (CZR_VistrobeData::GetChangeCount(true) == 0)
        return false;
    host.PushUndoStep(std::move(step));
    return true;
}

// The step makes the edit itself: the sub-windows at the place exchanged for the records.
void PushSubWindowsStep(CZR_EditHost& host, size_t at, size_t count, CZR_WindowRecords records) {
    host.PushUndoStep(
        std::make_unique<CZR_SubWindowsUndo>(&host.GetProject(), at, count, std::move(records)));
}

} // namespace

bool ZR_RunEdit(CZR_EditHost& host, const std::function<void()>& apply) {
    return RunStep<CZR_UndoSnapshot>(host, apply);
}

bool ZR_RunOutputsEdit(CZR_EditHost& host, const std::function<void()>& apply) {
    return RunStep<CZR_OutputsUndo>(host, apply);
}

bool ZR_RunWindowEdit(CZR_EditHost& host, CZR_VistrobeData* window,
                      const std::function<void()>& apply) {
    const int32_t index = host.GetProject().IndexOfData(window);
    // A window the project does not find falls back to a whole-project snapshot.
    if (index < 0)
        return ZR_RunEdit(host, apply);
    return RunStep<CZR_WindowUndo>(host, apply, index);
}

CZR_VistrobeData* ZR_AddSubWindow(CZR_EditHost& host, const char* name) {
    CZR_VistrobeDataList& project = host.GetProject();
    CZR_WindowRecords records;
    // The new record is owned by records until the step takes it; the raw pointer below stays
    // valid as long as that object lives.
    records.push_back(std::make_unique<CZR_VistrobeData>(project.main_data.get()));
    CZR_VistrobeData* added = records.back().get();
    added->SetWindowName(name);
    // At the current size with a count of zero, the step inserts after the last sub-window and
    // replaces nothing.
    PushSubWindowsStep(host, project.main_data->sub_data.size(), 0, std::move(records));
    return added;
}

bool ZR_RemoveSubWindow(CZR_EditHost& host, CZR_VistrobeData* window) {
    CZR_VistrobeDataList& project = host.GetProject();
    const int32_t index = project.IndexOfData(window);
    // Index 0 is the main window and a negative index is unknown; both are refused. Index k names
    // sub_data position k - 1, so index 2 removes position 1.
    if (index < 1)
        return false;
    PushSubWindowsStep(host, size_t(index) - 1, 1, {});
    return true;
}

bool ZR_RemoveAllSubWindows(CZR_EditHost& host) {
    const size_t count = host.GetProject().main_data->sub_data.size();
    if (count == 0)
        return false;
    // Empty records in place of all of them: every sub-window is removed in one step.
    PushSubWindowsStep(host, 0, count, {});
    return true;
}
