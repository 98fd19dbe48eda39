/*
 * Loads icon pictures from PNG files in the application bundle, named after their resource number,
 * and registers them with the toolbox under a creator and kZR_IconType. ZR_RegisterIcon makes up a
 * creator when given zero. ZR_IconHolder keeps one registration and undoes it, and CZR_Icon draws
 * the holder's icon as a square sized by its size class.
 */
#include "ui/ZR_Icon.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/media/StillImage.h"
#include "platform/toolbox/EventLoop.h"

#include <string>

namespace tb = zr::tb;

namespace {

tb::OSType g_lastTemporaryCreator = 0;

bool LoadIconImage(short resourceId, tb::IconImage* out) {
    CZR_Path path;
    // Resource 128 is looked for as 128.png.
    std::string name = std::to_string(resourceId) + ".png";
    if (!ZR_GetBundleResourcePath(path, name.c_str()))
        return false;
    zr::media::StillImage image;
    if (!zr::media::LoadStillImageFile(path.c_str(), &image))
        return false;
    out->width = image.width;
    out->height = image.height;
    out->rgba = image.Rgba();
    return true;
}

constexpr int kSizes[] = {8, 16, 24, 32, 64};

int SizeOfClass(int sizeClass) {
    // Classes 0 to 4 give 8, 16, 24, 32 and 64 pixels; any other class gives 0, and Draw then
    // draws nothing.
    return sizeClass >= 0 && sizeClass < int(std::size(kSizes)) ? kSizes[sizeClass] : 0;
}

} // namespace

tb::OSType ZR_NewIconCreator() {
    // Ticks are sixtieths of a second.
    tb::OSType tick = tb::OSType(tb::GetCurrentEventTime() * 60.0);
    // Never wait for the clock: the next value is as unique as the next tick.
    g_lastTemporaryCreator = tick > g_lastTemporaryCreator ? tick : g_lastTemporaryCreator + 1;
    return g_lastTemporaryCreator;
}

bool ZR_RegisterIcon(short resourceId, tb::OSType* creator, tb::IconRef* out) {
    if (!creator || !out)
        return false;
    tb::IconImage image;
    if (!LoadIconImage(resourceId, &image))
        return false;
    // Zero asks for a new creator; *creator is written only after registration succeeds, so a
    // failure leaves it as it was.
    tb::OSType use = *creator ? *creator : ZR_NewIconCreator();
    if (tb::RegisterIconRefFromImage(use, kZR_IconType, std::move(image), out) != tb::noErr)
        return false;
    *creator = use;
    return true;
}

bool ZR_ReleaseIcon(tb::OSType creator, tb::IconRef* icon) {
    // Unregisters the creator even when there is no icon to release, and always answers true.
    if (icon && *icon) {
        (void)tb::ReleaseIconRef(*icon);
        *icon = 0;
    }
    (void)tb::UnregisterIconRef(creator, kZR_IconType);
    return true;
}

void ZR_PlotIcon(tb::IconRef* icon, const tb::Rect* rect) {
    if (icon && rect)
        (void)tb::PlotIconRef(*rect, *icon);
}

bool ZR_IconHolder::Register(short resourceId, tb::OSType creator_) {
    tb::OSType newCreator = creator_;
    tb::IconRef newIcon = 0;
    // Registering before releasing keeps the old icon when the new one fails to load or register.
    if (!ZR_RegisterIcon(resourceId, &newCreator, &newIcon))
        return false;
    // Under the same creator the new registration has replaced ours already.
    Release();
    creator = newCreator;
    icon = newIcon;
    return true;
}

void ZR_IconHolder::Release() {
    if (!icon && !creator)
        return;
    // Only our own registration: another holder may have registered the same creator since.
    if (creator && icon && tb::GetRegisteredIconRef(creator, kZR_IconType) == icon)
        (void)tb::UnregisterIconRef(creator, kZR_IconType);
    if (icon)
        (void)tb::ReleaseIconRef(icon);
    icon = 0;
    creator = 0;
}

// Width and height are the same, so Draw always plots a square.
CZR_Icon::CZR_Icon(int sizeClass) : width(SizeOfClass(sizeClass)), height(SizeOfClass(sizeClass)) {}

CZR_Icon::~CZR_Icon() {
    Release();
}

bool CZR_Icon::Load(short resourceId, tb::OSType creator) {
    return holder.Register(resourceId, creator);
}

bool CZR_Icon::Release() {
    holder.Release();
    return true;
}

void CZR_Icon::Draw(int x, int y) {
    if (width <= 0)
        return;
    tb::Rect r = tb::MakeRect(x, y, width, height);
    (void)tb::PlotIconRef(r, holder.Get());
}

void CZR_Icon::DrawInRect(const tb::Rect* rect) {
    if (rect)
        (void)tb::PlotIconRef(*rect, holder.Get());
}
