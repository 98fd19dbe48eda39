/*
 * Wraps one loaded bundle. Load opens it and replaces any bundle held before, GetProcAddress loads
 * the executable on demand and looks up names, and the wide variant converts the name first.
 */
#include "foundation/ZR_Library.h"

#include "foundation/ZR_String.h"
#include "platform/npapi/PluginBundle.h"

CZR_Library::CZR_Library() = default;

CZR_Library::~CZR_Library() = default;

bool CZR_Library::Load(const CZR_Path& path) {
    // A failed Load also drops the bundle held before, since null is assigned over it.
    bundle = zr::npapi::Bundle::Create(path.c_str());
    return bundle != nullptr;
}

bool CZR_Library::Unload() {
    bundle.reset();
    return true;
}

void* CZR_Library::GetProcAddress(const char* name) {
    if (!bundle || !name || !bundle->LoadExecutable()) {
        return nullptr;
    }
    return bundle->FunctionPointer(name);
}

void* CZR_Library::GetProcAddressW(const wchar_t* name) {
    if (!name) {
        return nullptr;
    }
    return GetProcAddress(ZR_WideToString(name).c_str());
}
