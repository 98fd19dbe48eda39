#pragma once

// Value types of the file layer: scalar types, status codes, file references (FSRef), file
// specifications (FSSpec), catalog information and Finder information. UniChar and Str255 come
// from platform/cf. See FileManager.h for the functions and for how references behave.

#include "platform/cf/CFBase.h"

#include <cstddef>
#include <cstdint>

using Boolean = unsigned char;
using UInt8 = uint8_t;
using SInt8 = int8_t;
using UInt16 = uint16_t;
using SInt16 = int16_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using UInt64 = uint64_t;
using SInt64 = int64_t;
using OSErr = int16_t;
using OSStatus = int32_t;
using OSType = uint32_t;
using UniCharCount = size_t;
using ItemCount = size_t;
using ByteCount = size_t;
using TextEncoding = uint32_t;
using FSVolumeRefNum = int16_t;
using FSCatalogInfoBitmap = uint32_t;
using Str63 = unsigned char[64];

// Status codes. ZR_OSErrFromErrno (FileErrors.h) is the one mapping from errno.
constexpr OSErr noErr = 0;
constexpr OSErr dskFulErr = -34;
constexpr OSErr nsvErr = -35;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr fnOpnErr = -38;
constexpr OSErr eofErr = -39;
constexpr OSErr posErr = -40;
constexpr OSErr tmfoErr = -42;
constexpr OSErr fnfErr = -43;
constexpr OSErr wPrErr = -44;
constexpr OSErr fLckdErr = -45;
constexpr OSErr afpRangeNotLocked = -5020;
constexpr OSErr afpRangeOverlap = -5021;
constexpr OSErr fBsyErr = -47;
constexpr OSErr dupFNErr = -48;
constexpr OSErr opWrErr = -49;
constexpr OSErr paramErr = -50;
constexpr OSErr rfNumErr = -51;
constexpr OSErr permErr = -54;
constexpr OSErr wrPermErr = -61;
constexpr OSErr memFullErr = -108;
constexpr OSErr dirNFErr = -120;
constexpr OSErr badMovErr = -122;
constexpr OSErr afpAccessDenied = -5000;
constexpr OSErr errFSNotAFolder = -1407;
constexpr OSErr errFSNoMoreItems = -1417;
constexpr OSErr errFSForkNotFound = -1409;
constexpr OSErr errFSForkExists = -1421;
constexpr OSErr errFSRefsDifferent = -1420;
constexpr OSErr errFSBadFSRef = -1401;
constexpr OSErr errFSBadItemCount = -1408;
constexpr OSErr errFSBadIteratorFlags = -1413;
constexpr OSErr errFSNameTooLong = -1411;
constexpr OSErr notAFileErr = -1302;
constexpr OSErr diffVolErr = -1303;
// The copy engine's own code: the destination lies inside the source.
constexpr OSErr kZRDestinationInsideSourceErr = -1234;

constexpr OSType ZR_FourCC(char a, char b, char c, char d) {
    return (static_cast<OSType>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(c)) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(d));
}

constexpr OSType kZRUnknownType = ZR_FourCC('?', '?', '?', '?');
constexpr TextEncoding kTextEncodingUnknown = 0xFFFF;

// A file reference: names one existing file-system object. Opaque; compare with
// FSCompareFSRefs. An all-zero reference names nothing.
struct FSRef {
    UInt8 hidden[80];
};

// A file specification: volume, parent folder id and name; it may name an item that does not
// exist yet. `name` is the UTF-8 name as a length-prefixed string, cut at 63 bytes; `pathId`
// keeps the whole name so that long names survive (0 when unknown).
struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    Str63 name;
    UInt32 pathId;
};

// A file, fork or volume name as 16-bit Unicode units.
struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// Seconds since 1 January 1904 00:00 UTC (48 bits) and a 1/65536 fraction.
struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};

struct Point {
    SInt16 v;
    SInt16 h;
};

// Finder information of a file (for a folder the first eight bytes are unused here).
struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};

struct ExtendedFileInfo {
    UInt8 bytes[16];
};

struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt8 reserved1;
    UInt8 userAccess;
    UInt16 mode;
    UInt32 reserved2;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UInt8 sharingFlags;
    UInt8 userPrivileges;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;
    FSPermissionInfo permissions;
    FileInfo finderInfo;
    ExtendedFileInfo extFinderInfo;
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;
    UInt64 rsrcPhysicalSize;
    UInt32 valence;
    TextEncoding textEncodingHint;
};

constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;
constexpr FSCatalogInfoBitmap kFSCatInfoTextEncoding = 0x00000001;
constexpr FSCatalogInfoBitmap kFSCatInfoNodeFlags = 0x00000002;
constexpr FSCatalogInfoBitmap kFSCatInfoVolume = 0x00000004;
constexpr FSCatalogInfoBitmap kFSCatInfoParentDirID = 0x00000008;
constexpr FSCatalogInfoBitmap kFSCatInfoNodeID = 0x00000010;
constexpr FSCatalogInfoBitmap kFSCatInfoCreateDate = 0x00000020;
constexpr FSCatalogInfoBitmap kFSCatInfoContentMod = 0x00000040;
constexpr FSCatalogInfoBitmap kFSCatInfoAttrMod = 0x00000080;
constexpr FSCatalogInfoBitmap kFSCatInfoAccessDate = 0x00000100;
constexpr FSCatalogInfoBitmap kFSCatInfoBackupDate = 0x00000200;
constexpr FSCatalogInfoBitmap kFSCatInfoPermissions = 0x00000400;
constexpr FSCatalogInfoBitmap kFSCatInfoFinderInfo = 0x00000800;
constexpr FSCatalogInfoBitmap kFSCatInfoFinderXInfo = 0x00001000;
constexpr FSCatalogInfoBitmap kFSCatInfoValence = 0x00002000;
constexpr FSCatalogInfoBitmap kFSCatInfoDataSizes = 0x00004000;
constexpr FSCatalogInfoBitmap kFSCatInfoRsrcSizes = 0x00008000;
constexpr FSCatalogInfoBitmap kFSCatInfoSharingFlags = 0x00010000;
constexpr FSCatalogInfoBitmap kFSCatInfoUserPrivs = 0x00020000;
constexpr FSCatalogInfoBitmap kFSCatInfoSettableInfo = 0x00001FE3;
constexpr FSCatalogInfoBitmap kFSCatInfoGettableInfo = 0x0003FFFF;

constexpr UInt16 kFSNodeLockedMask = 0x0001;
constexpr UInt16 kFSNodeResOpenMask = 0x0004;
constexpr UInt16 kFSNodeDataOpenMask = 0x0008;
constexpr UInt16 kFSNodeIsDirectoryMask = 0x0010;

// Finder flags.
constexpr UInt16 kHasBeenInited = 0x0100;
constexpr UInt16 kHasCustomIcon = 0x0400;
constexpr UInt16 kIsStationery = 0x0800;
constexpr UInt16 kNameLocked = 0x1000;
constexpr UInt16 kHasBundle = 0x2000;
constexpr UInt16 kIsInvisible = 0x4000;
constexpr UInt16 kIsAlias = 0x8000;

// The file kind bits of FSPermissionInfo.mode.
constexpr UInt16 kZRModeKindMask = 0xF000;
constexpr UInt16 kZRModeSymbolicLink = 0xA000;
constexpr UInt16 kZRModeRegularFile = 0x8000;

// Folder ids of the root: its parent, and the root folder itself.
constexpr SInt32 fsRtParID = 1;
constexpr SInt32 fsRtDirID = 2;

// Fork access and positioning.
constexpr SInt8 fsCurPerm = 0;
constexpr SInt8 fsRdPerm = 1;
constexpr SInt8 fsWrPerm = 2;
constexpr SInt8 fsRdWrPerm = 3;

constexpr UInt16 fsAtMark = 0;
constexpr UInt16 fsFromStart = 1;
constexpr UInt16 fsFromLEOF = 2;
constexpr UInt16 fsFromMark = 3;
constexpr UInt16 noCacheMask = 0x0020;

// FSAllocateFork flags.
constexpr UInt16 kFSAllocDefaultFlags = 0;
constexpr UInt16 kFSAllocAllOrNothingMask = 1;
constexpr UInt16 kFSAllocContiguousMask = 2;
constexpr UInt16 kFSAllocNoRoundUpMask = 4;

constexpr UInt32 kFSIterateFlat = 0;

// A running process: its process id in the low word (the high word is 0); {0, 0} is none.
struct ProcessSerialNumber {
    UInt32 highLongOfPSN = 0;
    UInt32 lowLongOfPSN = 0;
};
