// Stub, replaced by the update check's implementation.
#include "authoring/ZR_UpdateCheck.h"

bool CZR_UpdateCheck::Check(int, int, int) { return false; }
bool CZR_UpdateCheck::IsNewer() const { return false; }
