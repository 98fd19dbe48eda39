#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_UndoList.h"
#include "projector_model/ZR_VistrobeData.h"

namespace {

// The step is made before the edit, so that it holds what the edit changes as it was.
template <class Step> bool RunStep(CZR_EditHost& host, const std::function<void()>& apply) {
    CZR_VistrobeData::ResetChangeCount();
    auto step = std::make_unique<Step>(&host.GetProject());
    apply();
    if (CZR_VistrobeData::GetChangeCount(true) == 0)
        return false;
    host.PushUndoStep(std::move(step));
    return true;
}

} // namespace

bool ZR_RunEdit(CZR_EditHost& host, const std::function<void()>& apply) {
    return RunStep<CZR_UndoSnapshot>(host, apply);
}

bool ZR_RunOutputsEdit(CZR_EditHost& host, const std::function<void()>& apply) {
    return RunStep<CZR_OutputsUndo>(host, apply);
}
