#pragma once

// Window regions as rectangle lists in the Windows region-data layout (RGNDATA, little-endian):
// a 32-byte header {dwSize 32, iType 1, nCount, nRgnSize = nCount x 16, rcBound}, then nCount
// rectangles {left, top, right, bottom}, right and bottom exclusive. A mask picture gives the list
// of its pixels that differ from a key colour; beside it, a small library of banded regions
// (sorted by top, then left; one band's rectangles share top and bottom and neither overlap nor
// touch) with copy, union, subtraction and exclusive-or.

#include "media/ZR_Image.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ZR_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const ZR_RECT&, const ZR_RECT&) = default;
};

constexpr int32_t kRegionDataHeaderBytes = 32;

class CZR_RectList {
public:
    // The RGNDATA of the list into `out` (at least Count() x 16 + 32 bytes); the bounds start
    // from (65535, 65535, 0, 0), so an empty list gives those.
    void GetRegionData(unsigned char* out) const;
    int32_t GetRegionDataSize() const {
        return int32_t(rects.size()) * 16 + kRegionDataHeaderBytes;
    }
    // From the end to the front: a rectangle with the same left and right as the one before it
    // in the list gives that one its bottom and goes.
    void MergeVertical();
    void DeleteAll() { rects.clear(); }
    size_t Count() const { return rects.size(); }

    std::vector<ZR_RECT> rects;
};

// The rectangles of every pixel of a 24-bit image that differs from the key colour in any byte,
// row by row; a run extends the last rectangle when it has the same left and right and ends right
// above it. The RGNDATA of the list and its length; null for an image that is not 24-bit.
std::unique_ptr<unsigned char[]> BuildMaskRegion(CZR_RectList& list, const CZR_Image& image,
                                                 uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue,
                                                 int32_t* length);

struct ZR_REGION {
    int32_t capacity = 0;
    int32_t count = 0;
    std::unique_ptr<ZR_RECT[]> rects;
    ZR_RECT extents;
};

// The region object that a region handle owns.
class CZR_Region {
public:
    std::unique_ptr<ZR_REGION> region;
};

// A region handle owns its object; there is no relocation, so no locking is needed.
struct ZR_RegionHandleRecord {
    std::unique_ptr<CZR_Region> object;
};
using ZR_HRGN = ZR_RegionHandleRecord*;

constexpr int kRegionError = 0;
constexpr int kRegionEmpty = 1;  // NULLREGION
constexpr int kRegionSimple = 2; // SIMPLEREGION
constexpr int kCombineXor = 3;   // RGN_XOR
constexpr int kCombineCopy = 5;  // RGN_COPY

ZR_REGION* ZR_AllocRegion(int32_t capacity);
void ZR_FreeRegion(ZR_REGION* region);
ZR_HRGN ZR_NewRegionHandle(int32_t capacity);
void ZR_DisposeRegionHandle(ZR_HRGN handle);
void ZR_CopyRegion(ZR_REGION* destination, const ZR_REGION* source);
[[nodiscard]] bool ZR_RegionEnsureRoom(ZR_REGION* region);
int ZR_GetRegionType(const CZR_Region* object);
bool ZR_SetRectRgn(ZR_HRGN handle, int32_t left, int32_t top, int32_t right, int32_t bottom);
ZR_HRGN ZR_CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The RGNDATA with the extents as bounds; with a null buffer the size needed; 0 when the buffer
// is smaller or the handle holds no object.
int32_t ZR_GetRegionData(ZR_HRGN handle, int32_t bufferSize, unsigned char* buffer);
void ZR_RegionSetExtents(ZR_REGION* region);
void ZR_UnionRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b);
void ZR_SubtractRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b);
void ZR_XorRegion(ZR_REGION* destination, const ZR_REGION* a, const ZR_REGION* b);
int ZR_CombineRgn(ZR_HRGN destination, ZR_HRGN source1, ZR_HRGN source2, int mode);
