#pragma once

// A file addressed by a URL with at most one open fork: creating, deleting and renaming the
// item, moving it, reading, writing and seeking in its data or resource fork, and its type,
// creator, Finder information, size and dates. Positions and sizes are 64-bit.

#include "foundation/ZR_DateTime.h"
#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_Path.h"
#include "platform/files/FileManager.h"

#include <cstdio>
#include <fstream>

// The reference of the item a URL names; false when the item does not exist.
[[nodiscard]] bool ZR_FSRefFromURL(FSRef* out, CFURLRef url);

// Access bits of the fork openers: the first one set of read, write, read-write is used.
constexpr int kZRFileRead = 2;
constexpr int kZRFileWrite = 4;
constexpr int kZRFileReadWrite = 8;

// Finder information in the folder layout; `mask` selects the fields a set operation changes.
struct ZR_FOLDERINFO {
    struct Bounds {
        SInt16 top = 0;
        SInt16 left = 0;
        SInt16 bottom = 0;
        SInt16 right = 0;
    };
    UInt32 mask = 0;
    UInt16 flags = 0;
    Bounds bounds{};
    Point location{};
    UInt16 reserved = 0;
};

constexpr UInt32 kZRFolderInfoBounds = 0x01;
constexpr UInt32 kZRFolderInfoFlags = 0x02;
constexpr UInt32 kZRFolderInfoLocation = 0x04;

class CZR_File {
public:
    CZR_File() = default;
    // Closes a fork still open.
    ~CZR_File();
    CZR_File(const CZR_File&) = delete;
    CZR_File& operator=(const CZR_File&) = delete;

    bool SetPath(const CZR_Path& path);
    // Takes the URL over (the caller's reference).
    bool SetURL(CFURLRef newURL);

    [[nodiscard]] bool Create();
    [[nodiscard]] bool Delete();
    // `name` in the string encoding; on success the file's URL follows the item.
    [[nodiscard]] bool Rename(const char* name);

    // A fork already open is closed first, so its number is never lost.
    [[nodiscard]] bool OpenDataFork(int access);
    [[nodiscard]] bool OpenResourceFork(int access);
    // False when no fork is open.
    bool Close();
    // Origin 0 the start, 1 the mark, 2 the end; the status.
    OSErr Seek(SInt64 offset, int origin);
    // -1 when no fork is open or the position cannot be read.
    SInt64 Tell();
    // The number of bytes read or written; 0 without an open fork. A short count leaves the
    // reason in GetLastError.
    long Read(void* buffer, long count);
    long Write(const void* buffer, long count);
    // The open fork's size, else the data fork's; -1 when it cannot be had.
    SInt64 GetSize();

    // 0 when the catalog cannot be read.
    OSType GetType();
    OSType GetCreator();
    bool GetCreationDate(CZR_DateTime& date);
    bool GetModificationDate(CZR_DateTime& date);

    // Finder information of the item, in the file or the folder layout (the folder layout's
    // window bounds take the place of the type and creator). The setters change the fields the
    // mask selects and keep the others.
    [[nodiscard]] bool GetFinderInfo(ZR_FINDERINFO* info);
    [[nodiscard]] bool SetFinderInfo(const ZR_FINDERINFO* info);
    [[nodiscard]] bool GetFolderInfo(ZR_FOLDERINFO* info);
    [[nodiscard]] bool SetFolderInfo(const ZR_FOLDERINFO* info);
    [[nodiscard]] bool SetHasBundle();

    // Moves the item into the folder; the object keeps the old location.
    [[nodiscard]] bool MoveTo(const FSRef* folder);
    [[nodiscard]] bool MoveTo(CFURLRef folder);

    // A stream on the item; null (or false) when it cannot be opened.
    FILE* OpenFile(const char* mode);
    [[nodiscard]] bool OpenStream(std::fstream& stream, std::ios::openmode mode);

    int GetLastError() const { return lastError; }
    bool IsOpen() const { return forkRefNum != 0; }

private:
    bool OpenFork(bool resource, int access);
    bool ReadCatalog(FSCatalogInfoBitmap which, FSCatalogInfo& info);
    bool ReadDate(FSCatalogInfoBitmap which, CZR_DateTime& date);
    bool ItemRef(FSRef* ref);

    int lastError = 0;
    SInt16 forkRefNum = 0;
    zr::cf::URLHolder url;
};
