#pragma once

// The holder of one nib (our XML description of windows and menus, read by name through the
// toolbox) and the process-wide holder of the application's nib "main".

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/Types.h"

class CZR_Nib {
public:
    CZR_Nib() = default;
    ~CZR_Nib();
    CZR_Nib(const CZR_Nib&) = delete;
    CZR_Nib& operator=(const CZR_Nib&) = delete;

    // Opens the nib "main" of the main bundle; another bundle is not supported (false).
    bool OpenMain(CFBundleRef bundle);
    bool Open(const char* nibName);
    // Disposes a set reference and clears it.
    static bool DisposeRef(zr::tb::NibRef* ref);

    zr::tb::NibRef nibRef;
};

// The shared holder of the nib "main": opened on the first call and kept for the whole run. When
// the nib cannot be opened the holder has no reference and every window made from it fails.
CZR_Nib* ZR_GetMainNib();
