#include "runtime/ZR_VistrobeWindowBuddy.h"

bool CZR_VistrobeWindowBuddy::Create(CZR_VistrobeData*, CZR_VistrobeWindow* transparentWindow) {
    transparent = transparentWindow;
    return false;
}

bool CZR_VistrobeWindowBuddy::OnZoomed() {
    return false;
}

bool CZR_VistrobeWindowBuddy::OnCollapsed() {
    return false;
}

bool CZR_VistrobeWindowBuddy::OnExpanded() {
    return false;
}
