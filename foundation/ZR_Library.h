#pragma once

// Code bundles loaded at run time and their functions found by name. Opening a bundle only
// reads its folder; the executable is loaded (and its initialisers run) when the first function
// is asked for.

#include "foundation/ZR_Path.h"

#include <memory>

namespace zr::npapi {
class Bundle;
}

class CZR_Library {
public:
    CZR_Library();
    ~CZR_Library();
    CZR_Library(const CZR_Library&) = delete;
    CZR_Library& operator=(const CZR_Library&) = delete;

    // False (and nothing held) when the path does not name a bundle folder.
    [[nodiscard]] bool Load(const CZR_Path& path);
    // Drops the bundle and unloads its executable; always true.
    bool Unload();
    bool IsLoaded() const { return bundle != nullptr; }

    // The function's address, loading the executable first; null when no bundle is held, the
    // executable cannot be loaded or it lacks the function.
    void* GetProcAddress(const char* name);
    void* GetProcAddressW(const wchar_t* name);

private:
    std::unique_ptr<zr::npapi::Bundle> bundle;
};
