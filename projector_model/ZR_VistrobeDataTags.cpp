/*
 * Packs settings, files, folder trees and mask regions into a block appended to an existing file,
 * and unpacks them from the file's end. The writer collects bytes in memory, each field followed
 * by its length and each tag by its size and type, so a reader moving from the end toward the
 * start meets every length before its data. Close adds the trailer and saves the file with the
 * block after it. The reader checks the trailer, reads tags until an unknown type and extracts
 * each one's bytes into the extraction folder. A failure in either class is sticky and fails the
 * whole block.
 */
#include "projector_model/ZR_VistrobeDataTags.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_FolderEnum.h"
#include "foundation/ZR_SpecialFolders.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// WriteTrailer appends these four bytes last; ReadAll reads them back from the end in reverse
// order.
constexpr unsigned char kTrailer[4] = {0xFF, 0xEE, 'Q', 'N'};

bool ReadWholeFile(const CZR_Path& path, std::vector<unsigned char>* out) {
    FILE* f = ZR_FileOpen(path, "rb");
    if (!f) {
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> holder(f, std::fclose);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Sizes beyond INT32_MAX are refused because blob lengths are stored as int32.
        if (bytes.size() + got > size_t(INT32_MAX)) {
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A zero fread also ends the loop on error; ferror keeps a cut read from passing as a whole
    // file.
    if (std::ferror(f)) {
        return false;
    }
    *out = std::move(bytes);
    return true;
}

CZR_Path Child(const CZR_Path& folder, const std::string& name) {
    CZR_Path out = folder;
    // The separator is ensured so that joining a folder with no trailing slash still yields
    // folder/name.
    ZR_PathEnsureTrailingSlash(out);
    out.text += name;
    return out;
}

// Writes an extracted file; false (and the reader marked damaged) when that fails.
bool Extract(CZR_VistrobeDataReader& reader, const CZR_Path& target,
             const std::vector<unsigned char>& bytes, bool replace) {
    if (ZR_FileSaveAtomically(target, bytes.data(), bytes.size(), nullptr, replace)) {
        return true;
    }
    // With replace off, a failed save is no failure when the target already exists; with replace
    // on, or no target present, the reader is marked failed.
    if (replace || !ZR_PathExists(target)) {
        reader.Fail();
    }
    return false;
}

} // namespace

bool ZR_IsPlainDataTagName(const std::string& name) {
    // Rejects empty, over-long, "." and ".." names and any holding a slash, backslash or NUL; the
    // explicit length 3 keeps the NUL, which a plain C string would drop.
    return !name.empty() && name.size() <= kMaxDataTagName && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// --- Tags ---------------------------------------------------------------------------------------

int32_t CZR_VistrobeDataTag::Write(CZR_VistrobeDataWriter& writer) {
    // The base tag writes only a header with size 0; this is the End tag that opens a folder.
    size = 0;
    writer.WriteTagHeader(0, type);
    return 0;
}

int32_t CZR_VistrobeDataTag::Read(CZR_VistrobeDataReader&) {
    return 0;
}

int32_t CZR_VistrobeDataTagVsData::Write(CZR_VistrobeDataWriter& writer) {
    // Contents go before the header so the header lies nearest the file's end, where the backward
    // reader meets it first; the return includes the 8 header bytes.
    size = writer.WriteFileContents(path);
    writer.WriteTagHeader(size, type);
    return size + 8;
}

int32_t CZR_VistrobeDataTagVsData::Read(CZR_VistrobeDataReader& reader) {
    // The settings bytes always go to the extraction folder under the fixed name, replacing an
    // earlier copy.
    const std::vector<unsigned char> blob = reader.ReadBlobBack();
    if (reader.Failed()) {
        return 0;
    }
    const CZR_Path target = Child(reader.ExtractionFolder(), "vs.dat");
    if (!Extract(reader, target, blob, true)) {
        return 0;
    }
    path = target;
    return int32_t(blob.size());
}

int32_t CZR_VistrobeDataTagFile::Write(CZR_VistrobeDataWriter& writer) {
    const int32_t contents = writer.WriteFileContents(path);
    // The name is written after the contents, so Read gets it first.
    const int32_t stored = writer.WriteString(ZR_PathGetFileName(path, false));
    size = contents + stored;
    writer.WriteTagHeader(size, type);
    return size + 8;
}

int32_t CZR_VistrobeDataTagFile::Read(CZR_VistrobeDataReader& reader) {
    name = reader.ReadStringBack();
    if (reader.Failed() || !ZR_IsPlainDataTagName(name)) {
        reader.Fail();
        return 0;
    }
    const std::vector<unsigned char> blob = reader.ReadBlobBack();
    if (reader.Failed()) {
        return 0;
    }
    // A destination set by an enclosing folder tag wins over the extraction folder.
    const CZR_Path target =
        Child(destination.IsEmpty() ? reader.ExtractionFolder() : destination, name);
    if (!Extract(reader, target, blob, true)) {
        return 0;
    }
    path = target;
    return int32_t(blob.size());
}

void CZR_VistrobeDataTagMask::SetRegionData(std::unique_ptr<unsigned char[]> data, int32_t length) {
    region_data = std::move(data);
    // A null buffer forces length 0 and a negative length is clamped to 0, so Write never passes
    // WriteBlob more bytes than exist.
    region_length = region_data ? std::max(length, 0) : 0;
}

int32_t CZR_VistrobeDataTagMask::Write(CZR_VistrobeDataWriter& writer) {
    size = writer.WriteBlob(region_data.get(), region_length);
    size += writer.WriteString(name);
    // The window index is written last so Read takes it first, then the name, then the region
    // bytes.
    size += writer.WriteInt32(window_index);
    writer.WriteTagHeader(size, type);
    return size + 8;
}

int32_t CZR_VistrobeDataTagMask::Read(CZR_VistrobeDataReader& reader) {
    window_index = reader.ReadInt32Back();
    name = reader.ReadStringBack();
    if (reader.Failed() || !ZR_IsPlainDataTagName(name)) {
        reader.Fail();
        return 0;
    }
    std::vector<unsigned char> blob = reader.ReadBlobBack();
    if (reader.Failed()) {
        return 0;
    }
    path = Child(reader.ExtractionFolder(), name);
    // An existing file of that name is kept as it is.
    if (!ZR_PathExists(path)) {
        // Saved without replace and only when missing; the region bytes are loaded into memory
        // either way.
        Extract(reader, path, blob, false);
    }
    region_length = int32_t(blob.size());
    region_data = std::make_unique<unsigned char[]>(blob.size());
    std::copy(blob.begin(), blob.end(), region_data.get());
    return region_length;
}

int32_t CZR_VistrobeDataTagFolder::Write(CZR_VistrobeDataWriter& writer) {
    // Depth bounds the recursion; a tree deeper than kMaxFolderDepth fails the whole block.
    if (depth >= kMaxFolderDepth) {
        writer.Fail();
        return 0;
    }
    // The End tag goes first, so read backwards it comes after all of this folder's items and
    // stops Read's loop.
    writer.AddTag(std::make_unique<CZR_VistrobeDataTagEnd>());
    CZR_Path folder = path;
    ZR_PathRemoveTrailingSeparator(folder);
    // The folder's own name follows its contents, so Read learns it and creates the folder before
    // extracting any item.
    const int32_t contents = WriteContents(writer, path, depth);
    const int32_t stored = writer.WriteString(ZR_PathGetFileName(folder, false));
    size = contents + stored;
    writer.WriteTagHeader(size, type);
    // Every byte appended, the opening End tag included, so a parent's size counts it too.
    return size + 16;
}

int32_t CZR_VistrobeDataTagFolder::WriteContents(CZR_VistrobeDataWriter& writer,
                                                 const CZR_Path& folder, int depth) {
    // The listing is process-wide: finish it before descending.
    std::vector<CZR_Path> folders;
    std::vector<CZR_Path> files;
    CZR_Path item;
    bool isFolder = false;
    for (bool found = ZR_FindFirstFile(folder, item, &isFolder, "*"); found;
         found = ZR_FindNextFile(item, &isFolder)) {
        const std::string name = ZR_PathGetLastComponent(item);
        // Self and parent entries are skipped in both forms so the walk never descends into itself
        // or upward.
        if (name == "." || name == ".." || name == "./" || name == "../") {
            continue;
        }
        (isFolder ? folders : files).push_back(item);
    }
    ZR_FindClose();
    int32_t written = 0;
    // Subfolders go before files; each AddTag returns the bytes it appended, summed into this
    // folder's size.
    for (const CZR_Path& sub : folders) {
        auto tag = std::make_unique<CZR_VistrobeDataTagFolder>();
        tag->SetPath(sub);
        tag->depth = depth + 1;
        written += writer.AddTag(std::move(tag));
    }
    for (const CZR_Path& file : files) {
        auto tag = std::make_unique<CZR_VistrobeDataTagFile>();
        tag->SetPath(file);
        written += writer.AddTag(std::move(tag));
    }
    return written;
}

int32_t CZR_VistrobeDataTagFolder::Read(CZR_VistrobeDataReader& reader) {
    name = reader.ReadStringBack();
    // Every failure marks the reader failed, so ReadAll reports the block as damaged.
    if (reader.Failed() || !ZR_IsPlainDataTagName(name) || depth >= kMaxFolderDepth) {
        reader.Fail();
        return 0;
    }
    CZR_Path folder = Child(destination.IsEmpty() ? reader.ExtractionFolder() : destination, name);
    // The create call and the folder check must both succeed before anything is extracted into it.
    if (!ZR_FolderCreate(folder) || !ZR_PathIsFolder(folder)) {
        reader.Fail();
        return 0;
    }
    path = folder;
    // Each pass reads one item header; nested items get this folder as destination and one more
    // level of depth.
    for (;;) {
        const int32_t itemType = reader.ReadInt32Back();
        reader.ReadInt32Back(); // size, not needed
        if (reader.Failed()) {
            return 0;
        }
        std::unique_ptr<CZR_VistrobeDataTag> item;
        if (itemType == kDataTagFile) {
            auto file = std::make_unique<CZR_VistrobeDataTagFile>();
            file->SetDestinationFolder(folder);
            item = std::move(file);
        } else if (itemType == kDataTagFolder) {
            auto sub = std::make_unique<CZR_VistrobeDataTagFolder>();
            sub->SetDestinationFolder(folder);
            sub->depth = depth + 1;
            item = std::move(sub);
        } else {
            return 0; // the End tag that opens this folder
        }
        item->Read(reader);
        if (reader.Failed()) {
            return 0;
        }
    }
}

// --- Writer -------------------------------------------------------------------------------------

CZR_VistrobeDataWriter::~CZR_VistrobeDataWriter() {
    // A writer destroyed while open still appends its block; the outcome is dropped.
    if (open_) {
        (void)Close();
    }
}

bool CZR_VistrobeDataWriter::Open(const CZR_Path& path) {
    if (open_) {
        return false;
    }
    // Opening for append creates the target if absent and shows it can be written without changing
    // its bytes; the real write happens in Close.
    FILE* f = ZR_FileOpen(path, "ab");
    if (!f) {
        return false;
    }
    std::fclose(f);
    path_ = path;
    block_.clear();
    failed_ = false;
    open_ = true;
    return true;
}

int32_t CZR_VistrobeDataWriter::AddTag(CZR_VistrobeDataTag& tag) {
    return tag.Write(*this);
}

int32_t CZR_VistrobeDataWriter::AddTag(std::unique_ptr<CZR_VistrobeDataTag> tag) {
    return tag ? tag->Write(*this) : 0;
}

bool CZR_VistrobeDataWriter::Close() {
    if (!open_) {
        return true;
    }
    open_ = false;
    WriteTrailer();
    std::vector<unsigned char> bytes;
    // The whole existing file is read and saved again with the block after it, so a failure leaves
    // the original file as it was.
    if (failed_ || !ReadWholeFile(path_, &bytes)) {
        return false;
    }
    bytes.insert(bytes.end(), block_.begin(), block_.end());
    block_.clear();
    return ZR_FileSaveAtomically(path_, bytes.data(), bytes.size(), nullptr, true);
}

int32_t CZR_VistrobeDataWriter::WriteTagHeader(int32_t size, int32_t type) {
    return WriteInt32(size) + WriteInt32(type);
}

int32_t CZR_VistrobeDataWriter::WriteInt32(int32_t value) {
    // Little-endian on any host: 0x01020304 is stored as 04 03 02 01.
    const uint32_t v = uint32_t(value);
    const unsigned char bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                    uint8_t(v >> 24)};
    block_.insert(block_.end(), bytes, bytes + 4);
    return 4;
}

int32_t CZR_VistrobeDataWriter::WriteFileContents(const CZR_Path& path) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, &bytes) || bytes.size() > size_t(INT32_MAX) - block_.size()) {
        // The file would be lost silently: the whole block fails instead.
        failed_ = true;
        bytes.clear();
    }
    // An empty blob is still written on failure so the returned count matches what was appended.
    return WriteBlob(bytes.data(), int32_t(bytes.size()));
}

int32_t CZR_VistrobeDataWriter::WriteBlob(const unsigned char* bytes, int32_t length) {
    // A negative length, or a null buffer with bytes to copy, marks the block failed and writes an
    // empty blob.
    if (length < 0 || (length > 0 && !bytes)) {
        failed_ = true;
        length = 0;
    }
    block_.insert(block_.end(), bytes, bytes + length);
    // Bytes come first and the length after, so a backward reader meets the length first; a 5-byte
    // blob adds 9 bytes.
    return length + WriteInt32(length);
}

int32_t CZR_VistrobeDataWriter::WriteString(const std::string& text) {
    if (text.size() > kMaxDataTagName) {
        failed_ = true;
        // The empty blob keeps the layout intact for the failed block.
        return WriteBlob(nullptr, 0);
    }
    return WriteBlob(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size()));
}

int32_t CZR_VistrobeDataWriter::WriteTrailer() {
    block_.insert(block_.end(), kTrailer, kTrailer + 4);
    return 4;
}

// --- Reader -------------------------------------------------------------------------------------

CZR_VistrobeDataReader::~CZR_VistrobeDataReader() {
    Close();
}

bool CZR_VistrobeDataReader::Open(const CZR_Path& path) {
    Close();
    // A missing file and one that cannot be opened or sized get separate error codes.
    if (!ZR_FileExists(path)) {
        error_ = kDataErrorNoFile;
        return false;
    }
    file_.reset(ZR_FileOpen(path, "rb"));
    if (!file_ || fseeko(file_.get(), 0, SEEK_END) != 0 || (size_ = ftello(file_.get())) < 0) {
        file_.reset();
        error_ = kDataErrorCannotOpen;
        return false;
    }
    // Reading starts at the end of the file and moves toward its start.
    position_ = size_;
    failed_ = false;
    return true;
}

// Without an assigned folder, the temporary folder from ZR_PathInTempFolder is used, computed on
// each call.
CZR_Path CZR_VistrobeDataReader::ExtractionFolder() const {
    if (!extractionFolder_.IsEmpty()) {
        return extractionFolder_;
    }
    CZR_Path work;
    ZR_PathInTempFolder(work, "", true);
    return work;
}

bool CZR_VistrobeDataReader::ReadAll() {
    ClearEntries();
    if (!file_) {
        error_ = kDataErrorCannotOpen;
        return false;
    }
    position_ = size_;
    failed_ = false;
    const uint8_t n = ReadUInt8Back();
    const uint8_t q = ReadUInt8Back();
    const uint8_t ee = ReadUInt8Back();
    const uint8_t ff = ReadUInt8Back();
    if (failed_ || n != 'N' || q != 'Q' || ee != 0xEE || ff != 0xFF) {
        error_ = kDataErrorNoTrailer;
        return false;
    }
    for (;;) {
        const int32_t type = ReadInt32Back();
        ReadInt32Back(); // size, not needed
        if (failed_) {
            error_ = kDataErrorDamaged;
            return false;
        }
        std::unique_ptr<CZR_VistrobeDataTag> tag;
        switch (type) {
        case kDataTagVsData:
            tag = std::make_unique<CZR_VistrobeDataTagVsData>();
            break;
        case kDataTagFile:
            tag = std::make_unique<CZR_VistrobeDataTagFile>();
            break;
        case kDataTagMask:
            tag = std::make_unique<CZR_VistrobeDataTagMask>();
            break;
        case kDataTagFolder:
            tag = std::make_unique<CZR_VistrobeDataTagFolder>();
            break;
        // Any type other than the four known ones ends the scan and answers true with the entries
        // collected so far.
        default:
            return true;
        }
        auto entry = std::make_unique<CZR_VistrobeDataEntry>();
        // The position marks where the tag's body ends, just below its header.
        entry->position = position_;
        tag->Read(*this);
        if (failed_) {
            error_ = kDataErrorDamaged;
            return false;
        }
        entry->tag = std::move(tag);
        // A later settings tag replaces an earlier entry; top-level folder tags are extracted but
        // not kept as entries.
        if (type == kDataTagVsData) {
            settings_ = std::move(entry);
        } else if (type == kDataTagFile) {
            files_.push_back(std::move(entry));
        } else if (type == kDataTagMask) {
            masks_.push_back(std::move(entry));
        }
    }
}

bool CZR_VistrobeDataReader::GetSettingsPath(CZR_Path& out) const {
    if (!settings_) {
        return false;
    }
    const auto* tag = static_cast<const CZR_VistrobeDataTagVsData*>(settings_->tag.get());
    // The path counts only while the extracted file still exists on disk.
    if (!ZR_FileExists(tag->path)) {
        return false;
    }
    out = tag->path;
    return true;
}

const CZR_VistrobeDataEntry* CZR_VistrobeDataReader::FindFileByName(const char* name) const {
    for (const auto& entry : files_) {
        // Only top-level file tags are searched, since files inside folder tags are not entries; a
        // null name matches nothing.
        if (name && static_cast<const CZR_VistrobeDataTagFile*>(entry->tag.get())->name == name) {
            return entry.get();
        }
    }
    return nullptr;
}

const CZR_VistrobeDataEntry* CZR_VistrobeDataReader::FindMaskByWindow(int32_t index) const {
    for (const auto& entry : masks_) {
        // The first mask with that window index wins.
        if (static_cast<const CZR_VistrobeDataTagMask*>(entry->tag.get())->window_index == index) {
            return entry.get();
        }
    }
    return nullptr;
}

// Best effort: a file the runtime already removed is no failure.
void CZR_VistrobeDataReader::DeleteExtractedFiles() {
    for (const auto& entry : files_) {
        const auto* tag = static_cast<const CZR_VistrobeDataTagFile*>(entry->tag.get());
        if (!tag->path.IsEmpty()) {
            (void)ZR_FileDelete(tag->path, false);
        }
    }
    for (const auto& entry : masks_) {
        const auto* tag = static_cast<const CZR_VistrobeDataTagMask*>(entry->tag.get());
        if (!tag->path.IsEmpty()) {
            (void)ZR_FileDelete(tag->path, false);
        }
    }
}

void CZR_VistrobeDataReader::ClearEntries() {
    files_.clear();
    masks_.clear();
    settings_.reset();
}

bool CZR_VistrobeDataReader::Close() {
    file_.reset();
    ClearEntries();
    return true;
}

bool CZR_VistrobeDataReader::ReadBytesBack(void* out, int64_t count) {
    // Reading past the start, a negative count or an earlier failure marks the reader failed; the
    // flag stays, so callers can check once after several reads.
    if (failed_ || !file_ || count < 0 || count > position_) {
        failed_ = true;
        return false;
    }
    // The position moves before reading, so position_ ends at the start of the bytes just read.
    position_ -= count;
    if (count == 0) {
        return true;
    }
    if (fseeko(file_.get(), position_, SEEK_SET) != 0 ||
        std::fread(out, 1, size_t(count), file_.get()) != size_t(count)) {
        failed_ = true;
        return false;
    }
    return true;
}

int32_t CZR_VistrobeDataReader::ReadInt32Back() {
    unsigned char b[4] = {};
    if (!ReadBytesBack(b, 4)) {
        return 0;
    }
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}

uint8_t CZR_VistrobeDataReader::ReadUInt8Back() {
    uint8_t b = 0;
    return ReadBytesBack(&b, 1) ? b : 0;
}

int8_t CZR_VistrobeDataReader::ReadInt8Back() {
    return int8_t(ReadUInt8Back());
}

int16_t CZR_VistrobeDataReader::ReadInt16Back() {
    unsigned char b[2] = {};
    if (!ReadBytesBack(b, 2)) {
        return 0;
    }
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

std::vector<unsigned char> CZR_VistrobeDataReader::ReadBlobBack() {
    const int32_t length = ReadInt32Back();
    std::vector<unsigned char> bytes;
    // A length larger than the bytes left before the position is refused before allocation, so a
    // damaged length cannot request a huge buffer.
    if (failed_ || length < 0 || length > position_) {
        failed_ = true;
        return bytes;
    }
    bytes.resize(size_t(length));
    if (!ReadBytesBack(bytes.data(), length)) {
        bytes.clear();
    }
    return bytes;
}

std::string CZR_VistrobeDataReader::ReadStringBack() {
    const std::vector<unsigned char> bytes = ReadBlobBack();
    return std::string(bytes.begin(), bytes.end());
}

void CZR_VistrobeDataReader::SeekBack(int64_t count) {
    // Moves back without reading, under the same bounds and sticky failure as ReadBytesBack.
    if (failed_ || count < 0 || count > position_) {
        failed_ = true;
        return;
    }
    position_ -= count;
}
