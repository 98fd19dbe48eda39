#pragma once

// Icons of the toolkit's buttons: PNG files among the program's resources, named by their id
// ("1000.png"), decoded by the still-image loader and registered with the toolbox's icon layer
// under a creator code and the type 'TEMP' while in use. Creator 0 asks for a temporary creator,
// unique in the process.

#include "platform/toolbox/Icons.h"

constexpr zr::tb::OSType kZR_IconType = zr::tb::FourCC("TEMP");

// A temporary creator: the tick count, or one past the last one handed out when the clock has
// not moved on since.
zr::tb::OSType ZR_NewIconCreator();

// Registers the icon `resourceId` under `*creator` (0: a temporary one, stored back), so the
// caller can release what it registered.
bool ZR_RegisterIcon(short resourceId, zr::tb::OSType* creator, zr::tb::IconRef* out);
// Releases the caller's reference and the registration; true.
bool ZR_ReleaseIcon(zr::tb::OSType creator, zr::tb::IconRef* icon);
void ZR_PlotIcon(zr::tb::IconRef* icon, const zr::tb::Rect* rect);

// One registered icon of a control, released with its holder.
class ZR_IconHolder {
public:
    ZR_IconHolder() = default;
    ~ZR_IconHolder() { Release(); }
    ZR_IconHolder(const ZR_IconHolder&) = delete;
    ZR_IconHolder& operator=(const ZR_IconHolder&) = delete;

    // Registers a new icon; the old one is released once the new one is in place.
    [[nodiscard]] bool Register(short resourceId, zr::tb::OSType creator);
    void Release();
    zr::tb::IconRef Get() const { return icon; }
    zr::tb::OSType Creator() const { return creator; }

private:
    zr::tb::OSType creator = 0;
    zr::tb::IconRef icon = 0;
};

class CZR_Icon {
public:
    // Size class 0 to 4: 8, 16, 24, 32 or 64 pixels square; any other class draws nothing.
    explicit CZR_Icon(int sizeClass);
    ~CZR_Icon();
    CZR_Icon(const CZR_Icon&) = delete;
    CZR_Icon& operator=(const CZR_Icon&) = delete;

    bool Load(short resourceId, zr::tb::OSType creator);
    bool Release();
    void Draw(int x, int y);
    void DrawInRect(const zr::tb::Rect* rect);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    zr::tb::IconRef GetIcon() const { return holder.Get(); }
    zr::tb::OSType GetCreator() const { return holder.Creator(); }

private:
    int width = 0;
    int height = 0;
    ZR_IconHolder holder;
};
