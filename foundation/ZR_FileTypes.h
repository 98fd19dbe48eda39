#pragma once

// The file type table: Mac type codes mapped to file-name extensions (lower case, no dot; a list
// joins several with ";") and to descriptions, which the file panels use to name and match their
// filters; and CZR_FileType, a type record with its own list of extensions.
//
// The lookups write into a caller's buffer of `size` bytes, NUL included, and answer false (the
// buffer untouched) for a code without the asked-for text or a buffer too small for it.

#include "foundation/ZR_Path.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Longest texts of the table, NUL included.
constexpr size_t kZR_FileTypeExtensionSize = 7;
constexpr size_t kZR_FileTypeExtensionListSize = 13;
constexpr size_t kZR_FileTypeDescriptionSize = 36;

[[nodiscard]] bool ZR_FileTypeGetExtension(OSType type, char* buffer, size_t size);
[[nodiscard]] bool ZR_FileTypeGetExtensionList(OSType type, char* buffer, size_t size);
[[nodiscard]] bool ZR_FileTypeGetDescription(OSType type, char* buffer, size_t size);

class CZR_FileType {
public:
    CZR_FileType() = default;
    explicit CZR_FileType(OSType type) : type(type) {}
    explicit CZR_FileType(const char* name) : name(name ? name : "") {}
    // Copies the other record's extensions only: name empty, type code unknown.
    CZR_FileType(const CZR_FileType& other);
    CZR_FileType& operator=(const CZR_FileType&) = delete;

    void AddExtension(const char* text);
    void ClearExtensions() { extensions.clear(); }
    bool SetExtensionFromPath(const CZR_Path& path);
    CZR_FileType& CopyExtensions(const CZR_FileType& other);
    bool HasExtension(const char* text) const;
    bool SharesExtension(const CZR_FileType& other) const;

    OSType GetType() const { return type; }
    const std::string& GetName() const { return name; }
    size_t GetExtensionCount() const { return extensions.size(); }
    const char* GetExtension(size_t index) const;

private:
    OSType type = kZRUnknownType;
    std::string name;
    std::vector<std::unique_ptr<std::string>> extensions;
};
