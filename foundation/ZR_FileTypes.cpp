/*
 * Maps Mac four-character type codes to extensions, extension lists and descriptions through one
 * fixed table that is searched in order, and keeps a separate extension list in each CZR_FileType.
 * The three lookups share Find and CopyOut, so they fail in the same cases: an unknown code,
 * missing text or a buffer too small. CZR_FileType owns each extension as a separately allocated
 * string and compares extensions without regard to case.
 */
#include "foundation/ZR_FileTypes.h"

#include <cstring>
#include <strings.h>

namespace {

struct FileTypeRow {
    OSType type;
    const char* extension; // null: none
    const char* list;      // null: the extension alone
    const char* description;
};

// Takes the literal together with its NUL, so only exactly four characters compile; the first
// character becomes the first argument of ZR_FourCC.
constexpr OSType Code(const char (&s)[5]) {
    return ZR_FourCC(s[0], s[1], s[2], s[3]);
}

// Find returns the first row with a matching code, so order matters only if a code is repeated.
constexpr FileTypeRow kRows[] = {
    {Code("8BPS"), "psd", nullptr, "Photoshop"},
    {Code("AIFC"), "aiff", "aiff;aif", "AIFF"},
    {Code("APPL"), "prj", nullptr, "Vistrobe"},
    {Code("ASF_"), "wmv", nullptr, "Windows Media Video"},
    {Code("BMPf"), "bmp", nullptr, "Bitmap"},
    {Code("FLC "), nullptr, nullptr, "FLC"},
    {Code("FLV2"), "flv", nullptr, "FLV"},
    {Code("GIFf"), "gif", nullptr, "GIF"},
    {Code("ICNS"), "icns", nullptr, "Icon"},
    {Code("ICO "), "ico", nullptr, "Windows Icon"},
    {Code("JPEG"), "jpg", "jpg;jpeg", "JPEG"},
    {Code("MPG "), "mpg", "mpg;mpeg;mpe", "MPEG"},
    {Code("Midi"), nullptr, nullptr, "Midi"},
    {Code("MooV"), "mov", nullptr, "MOV"},
    {Code("Mp3 "), "mp3", nullptr, "MP3"},
    {Code("PDF "), "pdf", nullptr, "PDF"},
    {Code("PICT"), "pct", "pct;pict", "PICT"},
    {Code("PNGf"), "png", nullptr, "PNG"},
    {Code("SPA "), "fla", nullptr, "Flash Movie"},
    {Code("SWFL"), "swf", nullptr, "Flash Animation"},
    {Code("TEXT"), "txt", nullptr, "Text"},
    {Code("TIFF"), "tiff", "tif;tiff", "TIFF"},
    {Code("TPIC"), "tga", "tga;targa", "Targa"},
    {Code("VfW "), "avi", nullptr, "AVI"},
    {Code("WAVE"), "wav", nullptr, "Wave"},
    {Code("WDBN"), "doc", nullptr, "Microsoft Word Document"},
    {Code("bina"), "bin", nullptr, "Binary"},
    {Code("dvc!"), nullptr, nullptr, "DVC"},
    {Code("mpg4"), "mp4", nullptr, "MPEG-4"},
    {Code("osas"), "script", nullptr, "Apple Script"},
    {Code("pVtl"), "vntl", nullptr, "Vintrel Project"},
    {Code("svg "), "svg", nullptr, "Scalable Vector Graphics"},
    {Code("svgz"), "svgz", nullptr, "Compressed Scalable Vector Graphics"},
};

const FileTypeRow* Find(OSType type) {
    for (const FileTypeRow& row : kRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

bool CopyOut(const char* text, char* buffer, size_t size) {
    if (!text || !buffer)
        return false;
    size_t length = std::strlen(text);
    // Room is needed for the NUL as well: "jpg;jpeg" has length 8 and fits only a size of 9 or
    // more; a buffer too small is left untouched.
    if (length >= size)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

} // namespace

bool ZR_FileTypeGetExtension(OSType type, char* buffer, size_t size) {
    const FileTypeRow* row = Find(type);
    // Rows with a null extension, such as the "FLC " and "Midi" codes, answer false here.
    return row && CopyOut(row->extension, buffer, size);
}

bool ZR_FileTypeGetExtensionList(OSType type, char* buffer, size_t size) {
    const FileTypeRow* row = Find(type);
    if (!row)
        return false;
    // A row without a list falls back to its single extension, and a row with neither answers
    // false.
    return CopyOut(row->list ? row->list : row->extension, buffer, size);
}

bool ZR_FileTypeGetDescription(OSType type, char* buffer, size_t size) {
    const FileTypeRow* row = Find(type);
    return row && CopyOut(row->description, buffer, size);
}

CZR_FileType::CZR_FileType(const CZR_FileType& other) {
    CopyExtensions(other);
}

void CZR_FileType::AddExtension(const char* text) {
    // Null and empty texts are ignored, so the list never holds an empty extension.
    if (text && *text)
        extensions.push_back(std::make_unique<std::string>(text));
}

bool CZR_FileType::SetExtensionFromPath(const CZR_Path& path) {
    ClearExtensions();
    // Clears first, so a path without an extension leaves the list empty while still returning
    // true.
    AddExtension(ZR_PathGetExtension(path, false).c_str());
    return true;
}

CZR_FileType& CZR_FileType::CopyExtensions(const CZR_FileType& other) {
    // Without this check, clearing this list would also empty the source, since both are the same
    // object.
    if (&other == this)
        return *this;
    ClearExtensions();
    for (const auto& extension : other.extensions)
        AddExtension(extension->c_str());
    return *this;
}

bool CZR_FileType::HasExtension(const char* text) const {
    if (!text)
        return false;
    for (const auto& extension : extensions) {
        // strcasecmp makes a query of "JPG" match a stored "jpg".
        if (strcasecmp(extension->c_str(), text) == 0)
            return true;
    }
    return false;
}

bool CZR_FileType::SharesExtension(const CZR_FileType& other) const {
    // False when the other record has no extensions.
    for (const auto& extension : other.extensions) {
        if (HasExtension(extension->c_str()))
            return true;
    }
    return false;
}

const char* CZR_FileType::GetExtension(size_t index) const {
    // The pointer stays valid while that extension remains, even as more are added, because each
    // string has its own allocation and the vector only holds pointers to them.
    return index < extensions.size() ? extensions[index]->c_str() : nullptr;
}
