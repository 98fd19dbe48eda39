#pragma once

// Resource files: a resource file is a folder holding one file per resource, named by type and id
// ("CURS/128"). Files open read-only into a chain; lookups search the current file, then the files
// opened before it. Opening a file that is already open answers its open reference. A loaded
// resource lives until ReleaseResource.
//
// A cursor ('CURS') is 68 bytes: 16 rows of image bits, 16 rows of mask bits (16-bit big-endian
// rows, the leftmost pixel in the high bit) and the hot spot (v, h, big-endian); a file of
// another size is not a cursor. Any other resource is its file's bytes ("xDAS/128"); a type whose
// name could leave the folder ("/", NUL, "." or "..") names none.

#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

namespace zr::tb {

using ResFileRefNum = int16_t;
constexpr int8_t fsRdPerm = 1;
constexpr OSStatus fnfErr = -43;
constexpr OSStatus resNotFound = -192;
constexpr OSStatus resFNotFound = -193;

struct Cursor {
    uint16_t data[16] = {};
    uint16_t mask[16] = {};
    Point hotSpot;
};
using CursHandle = const Cursor*;

struct ResourceData {
    std::vector<unsigned char> bytes;
};
using DataHandle = const ResourceData*;

// −1 when the folder is missing or the permission is not read-only (ResError says why).
ResFileRefNum OpenResFile(const std::string& path, int8_t permission);
void CloseResFile(ResFileRefNum file);
// 0 when no file is current.
ResFileRefNum CurResFile();
// Makes an open file current; ResError answers resFNotFound for another number.
void UseResFile(ResFileRefNum file);
OSStatus ResError();

// Null when no file of the chain holds a valid cursor of the id.
CursHandle GetCursor(int16_t id);
// Null when no file of the chain holds the resource (ResError says resNotFound).
DataHandle GetResource(OSType type, int16_t id);
// The size in bytes, 0 for null.
int32_t GetHandleSize(DataHandle resource);
// Frees a loaded resource; resNotFound for a handle that is not one.
void ReleaseResource(CursHandle resource);
void ReleaseResource(DataHandle resource);

} // namespace zr::tb
