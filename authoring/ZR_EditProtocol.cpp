#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_UndoList.h"
#include "projector_model/ZR_VistrobeData.h"

bool ZR_RunEdit(CZR_EditHost& host, const std::function<void()>& apply) {
    CZR_VistrobeData::ResetChangeCount();
    auto step = std::make_unique<CZR_UndoSnapshot>(&host.GetProject());
    apply();
    if (CZR_VistrobeData::GetChangeCount(true) == 0)
        return false;
    host.PushUndoStep(std::move(step));
    return true;
}
