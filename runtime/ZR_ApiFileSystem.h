#pragma once

// The "FileSystem." family: file and folder operations, saving texts and hexadecimal data to
// new files, listings, sizes, type and creator codes, dates and special folders; and its
// "File." objects, numbered streams through which the movie reads and writes a file.

#include "runtime/ZR_ApiFamily.h"

#include <cstdio>
#include <memory>

// One numbered file object: a stream, closed until the movie opens it. Every call on a closed
// object answers failure, and writes are checked.
class CZR_ApiFile : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* Open(const ZR_ApiArgs& args);
    char* Close(const ZR_ApiArgs& args);
    char* Getc(const ZR_ApiArgs& args);
    char* Puts(const ZR_ApiArgs& args);
    char* Gets(const ZR_ApiArgs& args);
    char* Seek(const ZR_ApiArgs& args);
    char* Tell(const ZR_ApiArgs& args);
    char* Eof(const ZR_ApiArgs& args);

private:
    struct Closer {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, Closer> stream;
};

class CZR_ApiFileSystem : public CZR_ApiFamily {
public:
    explicit CZR_ApiFileSystem(CZR_Vistrobe* owner);
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* CopyFile(const ZR_ApiArgs& args);
    char* MoveFile(const ZR_ApiArgs& args);
    char* RenameFile(const ZR_ApiArgs& args);
    char* CreateShortcut(const ZR_ApiArgs& args);
    char* DeleteFile(const ZR_ApiArgs& args);
    char* DeleteFolder(const ZR_ApiArgs& args);
    char* CreateFolder(const ZR_ApiArgs& args);
    char* SaveFile(const ZR_ApiArgs& args);
    char* SaveFileHEX(const ZR_ApiArgs& args);
    char* FileExists(const ZR_ApiArgs& args);
    char* ListFiles(const ZR_ApiArgs& args);
    char* ListFolders(const ZR_ApiArgs& args);
    char* GetFileExtension(const ZR_ApiArgs& args);
    char* SetFileExtension(const ZR_ApiArgs& args);
    char* GetFileSizeBytes(const ZR_ApiArgs& args);
    char* GetFileSizeKBytes(const ZR_ApiArgs& args);
    char* GetFileSizeMBytes(const ZR_ApiArgs& args);
    char* GetFileSizeGBytes(const ZR_ApiArgs& args);
    char* GetFileCreator(const ZR_ApiArgs& args);
    char* GetFileType(const ZR_ApiArgs& args);
    char* GetFileCreateDate(const ZR_ApiArgs& args);
    char* GetFileModifiedDate(const ZR_ApiArgs& args);
    char* GetSpecialFolder(const ZR_ApiArgs& args);

private:
    char* HandleFile(std::string_view method, const ZR_ApiArgs& args);
    char* List(const ZR_ApiArgs& args, bool foldersOnly);

    CZR_ApiObjectTable<CZR_ApiFile> files;
};

// The digits of a hexadecimal text as bytes: an odd first digit stands alone; characters that
// are not digits count as 0.
std::string ZR_ApiHexBytes(std::string_view digits);
