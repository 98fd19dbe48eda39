#pragma once

// Resource files (folders of resources, see platform/toolbox/Resources.h) and resources loaded
// from the current chain or from the bundle's "main.rsrc". The bundle file is opened once, on
// first use, and kept open for the rest of the process. Loaded resources live until
// ZR_ReleaseResource. Main thread only: the current resource file is process-wide.

#include "foundation/ZR_Path.h"
#include "platform/media/Pictures.h"
#include "platform/toolbox/Resources.h"

#include <cstdint>

using ZR_ResourceHandle = zr::tb::DataHandle;

class CZR_ResourceFile {
public:
    CZR_ResourceFile() = default;
    ~CZR_ResourceFile();
    CZR_ResourceFile(const CZR_ResourceFile&) = delete;
    CZR_ResourceFile& operator=(const CZR_ResourceFile&) = delete;

    // Read-only; the file becomes the current one. A file already held is closed once the new
    // one is open; on failure the holder keeps what it had.
    [[nodiscard]] bool Open(const CZR_Path& path);
    // Always true; does nothing when no file is held.
    bool Close();
    // Takes over an open reference number; Close and the destructor close it.
    void Attach(short refNum);
    // Searches this file, then the files opened before it; the current file is kept. The
    // handle (null on a miss) is stored in both cases, the size only when found.
    [[nodiscard]] bool GetResource(uint32_t type, short id, ZR_ResourceHandle* out,
                                   long* size) const;

    short refNum = 0;
};

// The current chain, left as it was.
[[nodiscard]] bool ZR_GetResource(uint32_t type, short id, ZR_ResourceHandle* out, long* size);
// The bundle's "main.rsrc" and the files opened before it; without that file, the current chain.
[[nodiscard]] bool ZR_GetAppResource(uint32_t type, short id, ZR_ResourceHandle* out, long* size);
// The bundle's "main.rsrc" only; false while it cannot be opened (each call tries again).
[[nodiscard]] bool ZR_GetSharedAppResource(uint32_t type, short id, ZR_ResourceHandle* out,
                                           long* size);
// Null while "main.rsrc" cannot be opened.
CZR_ResourceFile* ZR_GetSharedAppResourceFile();
// Frees a loaded resource and nulls the handle; always true.
bool ZR_ReleaseResource(ZR_ResourceHandle* resource);

// The picture 'PICT' of the id from the current resource chain; false and null when missing.
[[nodiscard]] bool ZR_GetPicture(short id, zr::tb::PicHandle* out);
// Draws the picture into the current port at its own size from (x, y) (the frame's bottom-right
// added to the point).
void ZR_DrawPicture(const zr::tb::PicHandle* picture, int x, int y);
