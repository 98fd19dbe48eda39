/*
 * Wraps toolbox resource-file reference numbers. CZR_ResourceFile holds one refNum, 0 meaning
 * none. Each lookup makes that file current through CurrentFileScope and restores the previous
 * current file afterwards. Every lookup result passes through Store, which fills the optional
 * handle and size pointers. A lazily made shared instance holds the bundle's main.rsrc, and the
 * free functions choose between it and the current chain.
 */
#include "foundation/ZR_ResourceFile.h"

#include "foundation/ZR_SpecialFolders.h"

#include <memory>

namespace tb = zr::tb;

namespace {

// Writes the handle even when it is null, so callers see a miss in *out. The size is written only
// for a found resource.
bool Store(ZR_ResourceHandle found, ZR_ResourceHandle* out, long* size) {
    if (out)
        *out = found;
    if (!found)
        return false;
    if (size)
        *size = tb::GetHandleSize(found);
    return true;
}

// Makes a file current for one lookup and puts the previous one back.
class CurrentFileScope {
public:
    // The current file is saved before switching, and the destructor restores it on every exit
    // path of the enclosing lookup.
    explicit CurrentFileScope(tb::ResFileRefNum file) : saved_(tb::CurResFile()) {
        tb::UseResFile(file);
    }
    ~CurrentFileScope() { tb::UseResFile(saved_); }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;

private:
    tb::ResFileRefNum saved_;
};

std::unique_ptr<CZR_ResourceFile>& SharedFile() {
    // A function-local static: it is not made until the first call and stays until the program
    // exits.
    static std::unique_ptr<CZR_ResourceFile> shared;
    return shared;
}

} // namespace

CZR_ResourceFile::~CZR_ResourceFile() {
    (void)Close();
}

bool CZR_ResourceFile::Open(const CZR_Path& path) {
    // A negative reference number means the open failed; refNum is left untouched in that case.
    const tb::ResFileRefNum opened = tb::OpenResFile(path.c_str(), tb::fsRdPerm);
    if (opened < 0)
        return false;
    // The file held before is closed rather than lost; reopening it answers the same number.
    if (refNum != 0 && refNum != opened)
        tb::CloseResFile(refNum);
    refNum = opened;
    return true;
}

bool CZR_ResourceFile::Close() {
    if (refNum == 0)
        return true;
    tb::CloseResFile(refNum);
    refNum = 0;
    return true;
}

void CZR_ResourceFile::Attach(short number) {
    // Attaching the number already held must not close it first, or the holder would keep a closed
    // number.
    if (number == refNum)
        return;
    (void)Close();
    refNum = number;
}

bool CZR_ResourceFile::GetResource(uint32_t type, short id, ZR_ResourceHandle* out,
                                   long* size) const {
    // With no file held, nothing is searched; the null handle is still stored.
    if (refNum == 0)
        return Store(nullptr, out, size);
    CurrentFileScope scope(refNum);
    return Store(tb::GetResource(type, id), out, size);
}

bool ZR_GetResource(uint32_t type, short id, ZR_ResourceHandle* out, long* size) {
    return Store(tb::GetResource(type, id), out, size);
}

CZR_ResourceFile* ZR_GetSharedAppResourceFile() {
    std::unique_ptr<CZR_ResourceFile>& shared = SharedFile();
    if (shared)
        return shared.get();
    CZR_Path path;
    auto file = std::make_unique<CZR_ResourceFile>();
    // The shared pointer is set only after a successful open, so a failed attempt leaves it empty
    // and the next call tries again.
    if (!ZR_GetBundleResourcePath(path, "main.rsrc") || !file->Open(path))
        return nullptr;
    shared = std::move(file);
    return shared.get();
}

bool ZR_GetSharedAppResource(uint32_t type, short id, ZR_ResourceHandle* out, long* size) {
    CZR_ResourceFile* file = ZR_GetSharedAppResourceFile();
    if (!file)
        return Store(nullptr, out, size);
    return file->GetResource(type, id, out, size);
}

bool ZR_GetAppResource(uint32_t type, short id, ZR_ResourceHandle* out, long* size) {
    // One open file serves every call, and a missing file leaves the current chain in use.
    CZR_ResourceFile* file = ZR_GetSharedAppResourceFile();
    if (!file)
        return ZR_GetResource(type, id, out, size);
    return file->GetResource(type, id, out, size);
}

bool ZR_ReleaseResource(ZR_ResourceHandle* resource) {
    // Nulling the caller's handle keeps a second release of the same variable from reaching the
    // toolbox.
    if (resource && *resource) {
        tb::ReleaseResource(*resource);
        *resource = nullptr;
    }
    return true;
}

bool ZR_GetPicture(short id, zr::tb::PicHandle* out) {
    const zr::tb::PicHandle picture = zr::tb::GetPicture(id);
    if (out) {
        *out = picture;
    }
    return picture != nullptr;
}

void ZR_DrawPicture(const zr::tb::PicHandle* picture, int x, int y) {
    if (!picture || !*picture) {
        return;
    }
    const zr::tb::Rect frame = zr::tb::GetPictureFrame(*picture);
    // The rectangle is top, left, bottom, right. With x 10, y 20 and a frame whose bottom is 40
    // and right is 100, the destination is {20, 10, 60, 110}.
    const zr::tb::Rect destination{int16_t(y), int16_t(x), int16_t(y + frame.bottom),
                                   int16_t(x + frame.right)};
    zr::tb::DrawPicture(*picture, destination);
}
