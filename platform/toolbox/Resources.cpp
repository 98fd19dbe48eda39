/*
 * Keeps one process-wide resource state: the chain of open resource folders, the current file's
 * number, the last status and the loaded resources. OpenResFile appends a folder and makes it
 * current, while UseResFile and CloseResFile move the current number. GetCursor and GetResource
 * walk the chain from the current file back toward the first one opened, reading each candidate
 * file from disk. Each loaded cursor or data block is owned by a map keyed by its own address,
 * which is the handle given out, so ReleaseResource frees it by erasing that key.
 */
#include "platform/toolbox/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace zr::tb {

namespace {

struct OpenResourceFile {
    ResFileRefNum number;
    std::string folder;
};

struct ResourceState {
    std::vector<OpenResourceFile> chain; // in the order opened
    ResFileRefNum current = 0;
    // Taken only when a new folder is added; reopening a folder already in the chain takes no
    // number.
    ResFileRefNum nextNumber = 1;
    OSStatus lastError = noErr;
    // Owners of loaded resources, keyed by the handle (the owned object's address) the caller
    // holds.
    std::map<CursHandle, std::unique_ptr<Cursor>> cursors;
    std::map<DataHandle, std::unique_ptr<ResourceData>> data;
};

ResourceState& R() {
    static ResourceState state;
    return state;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// High byte first: bytes 0x12, 0x34 give 0x1234.
uint16_t BigEndian16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

std::unique_ptr<Cursor> ReadCursor(const std::string& folder, int16_t id) {
    constexpr size_t kSize = 68;
    std::ifstream in(folder + "/CURS/" + std::to_string(id), std::ios::binary);
    if (!in)
        return nullptr;
    // One byte more than a cursor is asked for, so a longer file reads 69 bytes and is refused
    // like a shorter one; only exactly 68 pass.
    std::vector<unsigned char> bytes(kSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (size_t(in.gcount()) != kSize)
        return nullptr;
    auto cursor = std::make_unique<Cursor>();
    for (int row = 0; row < 16; ++row) {
        // Two bytes per row: for example, row 3 comes from bytes 6–7 for the image and bytes 38–39
        // for the mask.
        cursor->data[row] = BigEndian16(&bytes[size_t(2 * row)]);
        cursor->mask[row] = BigEndian16(&bytes[size_t(32 + 2 * row)]);
    }
    cursor->hotSpot.v = int16_t(BigEndian16(&bytes[64]));
    cursor->hotSpot.h = int16_t(BigEndian16(&bytes[66]));
    return cursor;
}

// Resource files are at most 16 MB.
constexpr std::uintmax_t kMaxResourceSize = 16u << 20;

bool IsSafeTypeName(const std::string& name) {
    // The two-character literal keeps the NUL in the search set; a plain "/\0" would end at the
    // NUL.
    return name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::unique_ptr<ResourceData> ReadData(const std::string& folder, const std::string& type,
                                       int16_t id) {
    const std::filesystem::path file = std::filesystem::path(folder) / type / std::to_string(id);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The size is checked before reading, so at most kMaxResourceSize bytes are ever loaded; a
    // folder or other non-regular file is refused.
    if (ec || size > kMaxResourceSize || !std::filesystem::is_regular_file(file, ec))
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    auto data = std::make_unique<ResourceData>();
    data->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // bad() marks a read error; reaching the end of the file only sets eof and fail, which are
    // expected here.
    if (in.bad())
        return nullptr;
    return data;
}

} // namespace

ResFileRefNum OpenResFile(const std::string& path, int8_t permission) {
    ResourceState& r = R();
    if (permission != fsRdPerm || !IsFolder(path)) {
        r.lastError = permission != fsRdPerm ? paramErr : fnfErr;
        return -1;
    }
    r.lastError = noErr;
    // A folder already in the chain is made current again under its old number rather than added
    // twice; the match is on the path string as given.
    auto open = std::find_if(r.chain.begin(), r.chain.end(),
                             [&path](const OpenResourceFile& f) { return f.folder == path; });
    if (open != r.chain.end()) {
        r.current = open->number;
        return open->number;
    }
    r.chain.push_back({r.nextNumber++, path});
    r.current = r.chain.back().number;
    return r.current;
}

void CloseResFile(ResFileRefNum file) {
    ResourceState& r = R();
    std::erase_if(r.chain, [file](const OpenResourceFile& f) { return f.number == file; });
    // Closing the current file makes the most recently opened remaining file current, or 0 when
    // none remain.
    if (r.current == file)
        r.current = r.chain.empty() ? 0 : r.chain.back().number;
}

ResFileRefNum CurResFile() {
    return R().current;
}

void UseResFile(ResFileRefNum file) {
    ResourceState& r = R();
    // 0 is accepted and leaves no current file, so lookups then search nothing.
    const bool known =
        file == 0 || std::any_of(r.chain.begin(), r.chain.end(),
                                 [file](const OpenResourceFile& f) { return f.number == file; });
    r.lastError = known ? noErr : resFNotFound;
    if (known)
        r.current = file;
}

OSStatus ResError() {
    return R().lastError;
}

CursHandle GetCursor(int16_t id) {
    ResourceState& r = R();
    // The search starts at the current file and runs toward the first one opened, so files opened
    // after it are skipped; with no open file numbered current, it is empty.
    auto current = std::find_if(r.chain.rbegin(), r.chain.rend(),
                                [&r](const OpenResourceFile& f) { return f.number == r.current; });
    for (auto it = current; it != r.chain.rend(); ++it) {
        std::unique_ptr<Cursor> cursor = ReadCursor(it->folder, id);
        if (!cursor)
            continue;
        // Each successful call reads the file again and gives a new handle, which must be released
        // on its own.
        CursHandle handle = cursor.get();
        r.cursors.emplace(handle, std::move(cursor));
        r.lastError = noErr;
        return handle;
    }
    r.lastError = resNotFound;
    return nullptr;
}

DataHandle GetResource(OSType type, int16_t id) {
    ResourceState& r = R();
    // Set first so the early return for an unsafe type name also reports resNotFound.
    r.lastError = resNotFound;
    const std::string name = FourCCString(type);
    if (!IsSafeTypeName(name))
        return nullptr;
    auto current = std::find_if(r.chain.rbegin(), r.chain.rend(),
                                [&r](const OpenResourceFile& f) { return f.number == r.current; });
    for (auto it = current; it != r.chain.rend(); ++it) {
        std::unique_ptr<ResourceData> data = ReadData(it->folder, name, id);
        if (!data)
            continue;
        DataHandle handle = data.get();
        r.data.emplace(handle, std::move(data));
        r.lastError = noErr;
        return handle;
    }
    return nullptr;
}

int32_t GetHandleSize(DataHandle resource) {
    return resource ? int32_t(resource->bytes.size()) : 0;
}

void ReleaseResource(DataHandle resource) {
    ResourceState& r = R();
    r.lastError = r.data.erase(resource) ? noErr : resNotFound;
}

void ReleaseResource(CursHandle resource) {
    ResourceState& r = R();
    r.lastError = r.cursors.erase(resource) ? noErr : resNotFound;
}

} // namespace zr::tb
